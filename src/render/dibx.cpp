/*
 * Implements TCustomDIBX and TDIBX. TCustomDIBX's default methods hold clipping, colour conversion
 * through the pixel format, and an Assign done by Draw. TDIBX is an in-memory picture over a
 * TDIBSurface held by shared_ptr. ShareFrom lets two TDIBX objects use one surface. The writes
 * shown here reach the surface through MutableSurface, which first copies a surface that is
 * shared, so a change does not show in the other object. SetSize and SetBitCount replace the
 * surface with a new one and keep the palette.
 */
#include "render/dibx.h"

#include <algorithm>
#include <cstring>

namespace kiso {

// TCustomDIBX

void TCustomDIBX::SetSize(int width, int height, int /*bits*/) {
    SetDimensions(width, height);
}

TPixelFormat TCustomDIBX::PixelFormat() const {
    return {GetBitCount(), RedMask(), GreenMask(), BlueMask()};
}

TRect TCustomDIBX::EffectiveClip() const {
    // A clip rectangle whose Right is 0 stands for no clip, so the whole picture is used.
    return clip_rect_.Right != 0 ? clip_rect_ : Bounds();
}

void TCustomDIBX::AddClipRect(const TRect& r) {
    const TRect b = Bounds();
    // The rectangle is clamped to the picture first; an empty result leaves the clip unchanged,
    // otherwise it is merged by union with the earlier clip.
    const TRect clamped{std::max(r.Left, b.Left), std::max(r.Top, b.Top),
                        std::min(r.Right, b.Right), std::min(r.Bottom, b.Bottom)};
    if (kiso::IsEmpty(clamped)) return;
    clip_rect_ = clip_rect_.Right == 0 ? clamped : Union(clip_rect_, clamped);
}

uint32_t TCustomDIBX::ColorToPixel(int32_t /*color*/) const {
    return 0;
}

int32_t TCustomDIBX::PixelToColor(uint32_t pixel) const {
    const TPixelFormat f = PixelFormat();
    if (!f.IsPaletted()) return PixelToColorIn(f, pixel);
    TPaletteEntry entry;
    // A paletted pixel uses its low byte as the index and is returned as 0x00BBGGRR.
    GetPaletteEntries({&entry, 1}, static_cast<int>(pixel & 0xFF));
    return entry.red | entry.green << 8 | entry.blue << 16;
}

void TCustomDIBX::Assign(const TCustomDIBX& source) {
    Draw(0, 0, source, {0, 0, source.Width(), source.Height()}, false, false, false);
}

void TCustomDIBX::Clear() {
    SetDimensions(0, 0);
}

void TCustomDIBX::GetPaletteEntries(std::span<TPaletteEntry> out, int /*first*/) const {
    std::fill(out.begin(), out.end(), TPaletteEntry{});
}

void TCustomDIBX::SetPaletteEntries(std::span<const TPaletteEntry> /*entries*/, int /*first*/) {}

// TDIBX

namespace {

// The pixel as a colour 0x00BBGGRR, whatever the format.
int32_t StoredColor(const TDIBSurface& s, const uint8_t* row, int x) {
    const TPixelFormat& f = s.Format();
    if (f.IsPaletted()) {
        const TPaletteEntry& e = s.Palette()[LoadIndex(row, f.bits, x)];
        return e.red | e.green << 8 | e.blue << 16;
    }
    return PixelToColorIn(
        f, LoadPixel(row + static_cast<int64_t>(x) * f.BytesPerPixel(), f.BytesPerPixel()));
}

}  // namespace

TDIBX::TDIBX() : TDIBX(1, 1, 15) {}

TDIBX::TDIBX(int width, int height, int bits) {
    SetSize(width, height, bits);
}

void TDIBX::SetSize(int width, int height, int bits) {
    // The old palette is kept across the resize; the new surface's pixels are all 0.
    const TPalette palette = surface_ ? surface_->Palette() : TPalette{};
    surface_ = std::make_shared<TDIBSurface>(width, height, TPixelFormat::ForBitCount(bits));
    surface_->Palette() = palette;
    SetDimensions(width, height);
}

void TDIBX::SetBitCount(int bits) {
    if (bits == GetBitCount()) return;
    const TDIBSurface& from = *surface_;
    auto to =
        std::make_shared<TDIBSurface>(from.Width(), from.Height(), TPixelFormat::ForBitCount(bits));
    to->Palette() = from.Palette();
    const TPixelFormat& tf = to->Format();
    // Converting to a paletted depth matches each colour against the first 2^bits entries of the
    // copied palette, for example the first 16 entries for 4 bits; the palette itself is not
    // recomputed.
    const int entries = tf.IsPaletted() ? 1 << tf.bits : 0;
    for (int y = 0; y < from.Height(); ++y) {
        const uint8_t* src = from.Row(y);
        uint8_t* dst = to->Row(y);
        for (int x = 0; x < from.Width(); ++x) {
            // Each pixel passes through a 0x00BBGGRR colour, so any depth can be converted to any
            // other.
            const int32_t color = StoredColor(from, src, x);
            if (tf.IsPaletted()) {
                StoreIndex(dst, tf.bits, x, NearestPaletteIndex(to->Palette(), entries, color));
            } else {
                StorePixel(dst + static_cast<int64_t>(x) * tf.BytesPerPixel(), tf.BytesPerPixel(),
                           ColorToPixelIn(tf, color));
            }
        }
    }
    surface_ = std::move(to);
}

uint32_t TDIBX::GetPixel(int x, int y) const {
    const uint8_t* row = LockPixels(0, y);
    // Coordinates off the picture read as 0, and SetPixel ignores them.
    if (!row || x < 0 || x >= Width()) return 0;
    const TPixelFormat& f = surface_->Format();
    if (f.IsPaletted()) return LoadIndex(row, f.bits, x);
    return LoadPixel(row + static_cast<int64_t>(x) * f.BytesPerPixel(), f.BytesPerPixel());
}

void TDIBX::SetPixel(int x, int y, uint32_t pixel) {
    uint8_t* row = LockPixels(0, y);
    if (!row || x < 0 || x >= Width()) return;
    const TPixelFormat& f = surface_->Format();
    if (f.IsPaletted()) {
        StoreIndex(row, f.bits, x, pixel);
    } else {
        StorePixel(row + static_cast<int64_t>(x) * f.BytesPerPixel(), f.BytesPerPixel(), pixel);
    }
}

const uint8_t* TDIBX::LockPixels(int x, int y) const {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return nullptr;
    // The const version reads the shared surface without copying it.
    return surface_->Row(y) + static_cast<int64_t>(x) * surface_->Format().StorageBits() / 8;
}

uint8_t* TDIBX::LockPixels(int x, int y) {
    if (x < 0 || y < 0 || x >= Width() || y >= Height()) return nullptr;
    // Writable access detaches a shared surface before handing out the pointer.
    return MutableSurface().Row(y) + static_cast<int64_t>(x) * surface_->Format().StorageBits() / 8;
}

uint32_t TDIBX::ColorToPixel(int32_t color) const {
    return ColorToPixelIn(surface_->Format(), color);
}

void TDIBX::Assign(const TCustomDIBX& source) {
    const auto* memory = dynamic_cast<const TDIBX*>(&source);
    // The byte copy is used only when both pictures have the same size, row pitch and storage
    // depth; anything else is drawn through the base class.
    if (memory && memory->Width() == Width() && memory->Height() == Height() &&
        memory->Pitch() == Pitch() && memory->StorageBitCount() == StorageBitCount()) {
        if (surface_->ByteSize() > 0)
            std::memcpy(MutableSurface().Bits(), memory->surface_->Bits(), surface_->ByteSize());
        return;
    }
    TCustomDIBX::Assign(source);
}

void TDIBX::Clear() {
    // The surface keeps an 8 x 8 buffer while the reported size becomes 0 x 0.
    SetSize(8, 8, GetBitCount());
    SetDimensions(0, 0);
}

void TDIBX::GetPaletteEntries(std::span<TPaletteEntry> out, int first) const {
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t index = static_cast<size_t>(first) + i;
        // Indices outside 0..255 read as zeroed entries.
        out[i] = first >= 0 && index < 256 ? surface_->Palette()[index] : TPaletteEntry{};
    }
}

void TDIBX::SetPaletteEntries(std::span<const TPaletteEntry> entries, int first) {
    if (first < 0) return;
    TDIBSurface& s = MutableSurface();
    // Entries past index 255 are dropped.
    for (size_t i = 0; i < entries.size() && static_cast<size_t>(first) + i < 256; ++i)
        s.Palette()[static_cast<size_t>(first) + i] = entries[i];
}

void TDIBX::Detach() {
    // Copying only when shared avoids a copy for a sole owner.
    if (surface_.use_count() > 1) surface_ = std::make_shared<TDIBSurface>(*surface_);
}

void TDIBX::ShareFrom(const TDIBX& other) {
    surface_ = other.surface_;
    SetDimensions(other.Width(), other.Height());
}

TDIBSurface& TDIBX::MutableSurface() {
    Detach();
    return *surface_;
}

}  // namespace kiso
