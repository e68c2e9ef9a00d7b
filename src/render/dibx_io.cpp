// Loading pictures into surfaces and saving them as bitmaps.
#include <string_view>

#include "base/errors.h"
#include "platform/files.h"
#include "render/bmpcodec.h"
#include "render/brims.h"
#include "render/dibx.h"
#include "render/pngcodec.h"

namespace kiso {
namespace {

// Turns encoded picture bytes into this surface, and writes the surface out as a 24-bit bitmap.
// LoadFromBytes picks a decoder from the leading signature and builds a new picture: 32-bit for
// bitmap and PNG data, or the first composed frame for the layered format. It then brings that
// picture to this surface's current bit count and palette and copies it in. LoadFromFile accepts
// only paths ending in .bmp in any letter case, and reads them with a size cap. SaveToFile turns
// each pixel back into a colour, reorders its channels and writes the encoded result through
// WriteFileAtomic.
bool EndsWithBmp(const std::string& path) {
    // This also keeps the substr start below from wrapping, since size() is unsigned.
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // Only ASCII A to Z are lowered, by adding 32, so ".BMP" and ".Bmp" both match.
    for (char& c : tail)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return tail == ".bmp";
}

bool StartsWith(std::span<const uint8_t> bytes, size_t offset, std::string_view magic) {
    // The length test runs first, so the view never reaches past the span; a three-byte span can't
    // match "PNG" at offset 1.
    return bytes.size() >= offset + magic.size() &&
           std::string_view(reinterpret_cast<const char*>(bytes.data()) + offset, magic.size()) ==
               magic;
}

// The decoded picture as a 32-bit surface.
std::unique_ptr<TDIBX> FromRgba(const TRgbaImage& image) {
    auto out = std::make_unique<TDIBX>(image.width, image.height, 32);
    for (int y = 0; y < image.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(out->LockPixels(0, y));
        // The top byte of each decoded value is cleared; only the low 24 bits reach the surface.
        for (int x = 0; x < image.width; ++x)
            row[x] = image.At(x, y) & 0x00FFFFFF;
    }
    return out;
}

// The first frame of a layered image, composed.
std::unique_ptr<TDIBX> FirstBrimFrame(std::span<const uint8_t> bytes, int32_t code) {
    TBrimFrameList list(code, 0);
    try {
        // A read error becomes nullptr instead of escaping to the caller of LoadFromBytes.
        list.LoadFromBytes(bytes,
                           {.first_frame_only = true, .keep_layers = false, .convert = false},
                           "layered image");
    } catch (const EReadError&) {
        return nullptr;
    }
    if (list.Count() == 0) return nullptr;
    // The picture is moved out, so it outlives the list that is destroyed on return.
    return std::move(list.Frame(0).picture);
}

}  // namespace

bool TCustomDIBX::LoadFromBytes(std::span<const uint8_t> bytes, int32_t brim_code) {
    std::unique_ptr<TDIBX> picture;
    // Signatures are tried in this order; unknown bytes or a failed decode leave picture null, and
    // this surface is left untouched.
    if (StartsWith(bytes, 0, "BM")) {
        if (auto image = DecodeBmp(bytes)) picture = FromRgba(*image);
    } else if (StartsWith(bytes, 1, "PNG")) {
        if (auto image = DecodePng(bytes)) picture = FromRgba(*image);
    } else if (StartsWith(bytes, 0, "Brim")) {
        picture = FirstBrimFrame(bytes, brim_code);
    }
    if (!picture) return false;
    const int bits = GetBitCount();
    // A surface with no bit count set yet refuses any picture.
    if (bits == 0) return false;
    TPalette palette;
    GetPalette(palette);
    // A paletted target copies its own palette onto a deeper picture before the depth change on
    // the next line.
    if (bits <= 8 && picture->GetBitCount() > 8) picture->SetPalette(palette);
    picture->SetBitCount(bits);
    SetSize(picture->Width(), picture->Height(), bits);
    // The palette read before SetSize is set again on paletted surfaces before the pixels are
    // copied in.
    if (bits <= 8) SetPalette(palette);
    Assign(*picture);
    return true;
}

bool TCustomDIBX::LoadFromFile(const std::string& path) {
    if (!EndsWithBmp(path) || !platform::FileExists(path)) return false;
    // Reads at most four bytes per pixel of kMaxSurfacePixels plus 4096; a failed read returns
    // false below.
    const auto bytes =
        platform::ReadWholeFile(path, static_cast<size_t>(kMaxSurfacePixels) * 4 + 4096);
    if (!bytes) return false;
    return LoadFromBytes({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()});
}

void TCustomDIBX::SaveToFile(const std::string& path) const {
    if (!EndsWithBmp(path)) return;
    TRgbaImage image;
    image.width = Width();
    image.height = Height();
    image.pixels.resize(static_cast<size_t>(Width()) * static_cast<size_t>(Height()));
    for (int y = 0; y < Height(); ++y) {
        for (int x = 0; x < Width(); ++x) {
            // For example, red 0x11, green 0x22 and blue 0x33 give c = 0x00332211, which is stored
            // below as 0x00112233.
            const auto c = static_cast<uint32_t>(PixelToColor(GetPixel(x, y)));
            // Colour 0x00BBGGRR to the bytes blue, green, red.
            image.At(x, y) = (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
        }
    }
    platform::WriteFileAtomic(path, EncodeBmp24(image));
}

}  // namespace kiso
