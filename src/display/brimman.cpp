/*
 * Caches decoded pictures by key so that components showing the same file share one decode.
 * Acquire builds the key from the name and the alpha-map wish, decodes through Load on a miss and
 * counts users; Release counts down and destroys the item at zero. Decode strips the key's
 * suffixes, reads the bytes through the reader and turns each usable decoded frame into a cache
 * frame. When nothing usable decodes it falls back to a blank placeholder, so every item has at
 * least one frame. RestoreAll decodes every item again and copies the pixels into the surfaces
 * that already exist.
 */
#include "display/brimman.h"

#include <span>
#include <utility>

#include "base/errors.h"
#include "render/brims.h"

namespace kiso {

namespace {

// The file name of a key and the options its suffixes ask for.
struct TKeyParts {
    std::string file;
    bool alpha_maps = false;
    bool offsets = false;
};

// Suffixes are stripped from the end in a loop, in any order and any number of times. "a.brm?t?m"
// gives file "a.brm" with both flags set, and a repeated "?m" only sets the flag again.
TKeyParts SplitKey(std::string_view key) {
    TKeyParts parts;
    for (;;) {
        if (key.ends_with("?m")) {
            parts.alpha_maps = true;
        } else if (key.ends_with("?t")) {
            parts.offsets = true;
        } else {
            break;
        }
        key.remove_suffix(2);
    }
    parts.file = std::string(key);
    return parts;
}

// Opaque wherever the picture is not its key colour.
std::unique_ptr<TDIBX> MapFromKey(const TDIBX& picture, int32_t transparent_color) {
    // An 8-bit map the size of the picture: 0 where the pixel equals the key colour, 255
    // elsewhere. With no key colour (negative), every pixel is opaque.
    auto map = std::make_unique<TDIBX>(picture.Width(), picture.Height(), 8);
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            const bool clear = transparent_color >= 0 &&
                               picture.GetPixel(x, y) == static_cast<uint32_t>(transparent_color);
            map->SetPixel(x, y, clear ? 0 : 255);
        }
    }
    return map;
}

}  // namespace

TBrimMan::TBrimMan(TFileReader reader, int32_t image_param, int bit_count)
    : reader_(std::move(reader)), image_param_(image_param), bit_count_(bit_count) {}

TBrimMan::~TBrimMan() = default;

// items_ uses a transparent comparator, so a string_view key is looked up without building a
// string.
TBrimItem* TBrimMan::Find(std::string_view key) const {
    const auto it = items_.find(key);
    return it != items_.end() ? it->second.get() : nullptr;
}

// "name" and "name?m" are separate entries with separate decodes. A first acquisition decodes
// before the item is stored. Every call, hit or miss, adds one user, so every call needs its own
// Release.
TBrimItem* TBrimMan::Acquire(std::string_view name, bool want_alpha_maps) {
    std::string key(name);
    if (want_alpha_maps) key += "?m";
    TBrimItem* item = Find(key);
    if (!item) {
        auto created = std::make_unique<TBrimItem>();
        created->key_ = key;
        Load(*created);
        item = created.get();
        items_.emplace(std::move(key), std::move(created));
    }
    ++item->users_;
    return item;
}

// The pointer must still be the item stored under its own key; any other pointer is ignored. At
// zero users the item is erased and destroyed, so the pointer must not be used after its last
// release.
void TBrimMan::Release(TBrimItem* item) {
    if (!item) return;
    const auto it = items_.find(item->key_);
    if (it == items_.end() || it->second.get() != item) return;
    if (--item->users_ <= 0) items_.erase(it);
}

std::vector<TBrimItemFrame> TBrimMan::Decode(std::string_view key) {
    const TKeyParts parts = SplitKey(key);
    std::vector<TBrimItemFrame> frames;
    TBrimFrameList list(image_param_, bit_count_);
    try {
        // An empty reader gives no bytes. Only EKisoError is swallowed here; other exceptions pass
        // on to the caller.
        const std::string bytes = reader_ ? reader_(parts.file) : std::string();
        list.LoadFromBytes(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()),
                           {}, parts.file);
    } catch (const EKisoError&) {
        // A missing or broken picture shows nothing rather than stopping the game.
    }
    for (int i = 0; i < list.Count(); ++i) {
        TBrimFrame& source = list.Frame(i);
        // Frames without a picture are dropped, so the frame count can be lower than the decoded
        // list's.
        if (!source.picture) continue;
        TBrimItemFrame frame;
        frame.transparent_color = source.transparent_color;
        frame.picture = std::move(source.picture);
        frame.picture->SetTransparentColor(frame.transparent_color);
        // A decoded alpha channel wins. A map built from the key colour is made only when "?m"
        // asked for maps.
        if (source.alpha)
            frame.alpha_map = std::move(source.alpha);
        else if (parts.alpha_maps)
            frame.alpha_map = MapFromKey(*frame.picture, frame.transparent_color);
        // A delay of 0 or less becomes 1 ms, so every frame adds to the duration.
        frame.delay = source.delay > 0 ? source.delay : 1;
        frame.regions = std::move(source.region_list);
        frames.push_back(std::move(frame));
    }
    // When nothing usable decoded, the placeholder is 8 x 8 at the display's depth, all pixel 0
    // and keyed on 0. Its alpha map is fully clear when maps were asked for.
    if (frames.empty()) {
        TBrimItemFrame frame;
        frame.picture = std::make_unique<TDIBX>(8, 8, bit_count_);
        frame.picture->Fill(0);
        frame.transparent_color = 0;
        frame.picture->SetTransparentColor(0);
        if (parts.alpha_maps) {
            frame.alpha_map = std::make_unique<TDIBX>(8, 8, 8);
            frame.alpha_map->Fill(0);
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

void TBrimMan::Load(TBrimItem& item) {
    // front() below is safe because Decode never returns an empty list. Example: delays 100, 50
    // and 0 give a duration of 100 + 50 + 1 = 151.
    item.frames_ = Decode(item.key_);
    item.duration_ = 0;
    for (const TBrimItemFrame& frame : item.frames_)
        item.duration_ += frame.delay;
    item.width_ = item.frames_.front().picture->Width();
    item.height_ = item.frames_.front().picture->Height();
}

// Holders point at the frames and their surfaces: the pixels are copied into the surfaces they
// know, and a file that now decodes to other frames leaves the old ones in place.
void TBrimMan::Reload(TBrimItem& item) {
    // Only pixels are copied; delays, regions, size and duration keep their old values. Each
    // surface is checked on its own, so a size or depth mismatch keeps the old pixels of that
    // surface only.
    std::vector<TBrimItemFrame> fresh = Decode(item.key_);
    if (fresh.size() != item.frames_.size()) return;
    for (size_t i = 0; i < fresh.size(); ++i) {
        TBrimItemFrame& old = item.frames_[i];
        TBrimItemFrame& now = fresh[i];
        auto copy = [](std::unique_ptr<TDIBX>& into, std::unique_ptr<TDIBX>& from) {
            if (!into || !from) return;
            if (into->Width() == from->Width() && into->Height() == from->Height() &&
                into->GetBitCount() == from->GetBitCount())
                into->Assign(*from);
        };
        copy(old.picture, now.picture);
        copy(old.alpha_map, now.alpha_map);
    }
}

// Setting the same value again decodes nothing.
void TBrimMan::SetDither(bool dither) {
    if (dither == dither_) return;
    dither_ = dither;
    RestoreAll();
}

void TBrimMan::RestoreAll() {
    for (auto& [key, item] : items_)
        Reload(*item);
}

void TBrimMan::SaveToStream(TByteWriter& out) const {
    out.WriteBool(dither_);
}

// Streams of version 100 or lower carry no dither flag, and the current setting stays.
void TBrimMan::LoadFromStream(TByteReader& in, int32_t version) {
    if (version > 100) SetDither(in.ReadBool());
}

}  // namespace kiso
