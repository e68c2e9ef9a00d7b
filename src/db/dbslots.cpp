/*
 * Reads and writes one field's slot inside a record in each value kind, converting between the
 * field's stored type and the kind asked for. Integer slots hold four raw bytes, float slots the
 * extended encoding, boolean slots one byte, and any other type zero-ended text. Every reader and
 * writer switches on the field type. Writing to a text slot always goes through StoreStr, the one
 * place that cuts text to the slot and clears the rest of it.
 */
#include "db/dbslots.h"

#include <cmath>
#include <span>

#include "base/sjis.h"
#include "expr/convert.h"

namespace kiso {
namespace {

// The span has a fixed extent, so the slot must hold at least kExtendedSize bytes from its start.
Extended LoadExtended(const uint8_t* slot) {
    return DecodeExtended(std::span<const uint8_t, kExtendedSize>(slot, kExtendedSize));
}

void StoreExtended(uint8_t* slot, Extended value) {
    const ExtendedBytes bytes = EncodeExtended(value);
    std::memcpy(slot, bytes.data(), bytes.size());
}

void StoreInt32(uint8_t* slot, int32_t value) {
    std::memcpy(slot, &value, sizeof value);
}

// The longest start of text that fits in limit bytes and ends at a character boundary.
size_t CutLength(std::string_view text, size_t limit) {
    // Text that already fits is kept whole without walking its characters.
    if (text.size() <= limit) return text.size();
    size_t end = 0;
    while (end < text.size()) {
        // CharLength steps over a whole character. With limit 2 and text "a" followed by a
        // double-byte character, next becomes 3, which is more than 2, so 1 is returned and the
        // lead byte is never kept alone.
        const size_t next = end + CharLength(text, end);
        if (next > limit) break;
        end = next;
    }
    return end;
}

}  // namespace

int32_t RoundToInt(Extended value) {
    // nearbyint uses the current rounding mode, which by default rounds to nearest with ties to
    // even: 2.5 gives 2 and 3.5 gives 4.
    return FloatToInt(std::nearbyint(value));
}

int32_t SlotInt(const TDBField& field, const uint8_t* slot) {
    switch (field.FieldType) {
        case ftInteger:
            return LoadInt32(slot);
        case ftFloat:
            return RoundToInt(LoadExtended(slot));
        case ftBoolean:
            return *slot != 0 ? 1 : 0;
        default:
            // Text that does not parse as an integer reads as 0.
            return StrToIntDef(SlotText(slot), 0);
    }
}

Extended SlotFloat(const TDBField& field, const uint8_t* slot) {
    switch (field.FieldType) {
        case ftInteger:
            return LoadInt32(slot);
        case ftFloat:
            return LoadExtended(slot);
        case ftBoolean:
            return *slot != 0 ? 1 : 0;
        default:
            return StrToFloatDef(SlotText(slot), 0);
    }
}

bool SlotBool(const TDBField& field, const uint8_t* slot) {
    switch (field.FieldType) {
        case ftInteger:
            return LoadInt32(slot) != 0;
        case ftFloat:
            return LoadExtended(slot) != 0;
        case ftBoolean:
            return *slot != 0;
        default:
            return StrToFlag(SlotText(slot)) != 0;
    }
}

std::string SlotStr(const TDBField& field, const uint8_t* slot) {
    switch (field.FieldType) {
        case ftInteger:
            return IntToStr(LoadInt32(slot));
        case ftFloat:
            return FloatToStr(LoadExtended(slot));
        case ftBoolean:
            // The raw byte is passed on, so a stored value other than 0 or 1 reaches FlagToStr
            // unchanged.
            return FlagToStr(*slot);
        default:
            return std::string(SlotText(slot));
    }
}

void StoreInt(const TDBField& field, uint8_t* slot, int32_t value) {
    switch (field.FieldType) {
        case ftInteger:
            return StoreInt32(slot, value);
        case ftFloat:
            return StoreExtended(slot, value);
        case ftBoolean:
            *slot = value != 0 ? 1 : 0;
            return;
        default:
            return StoreStr(field, slot, IntToStr(value));
    }
}

void StoreFloat(const TDBField& field, uint8_t* slot, Extended value) {
    switch (field.FieldType) {
        case ftInteger:
            // Goes through RoundToInt, so storing 2.5 in an integer field keeps 2.
            return StoreInt32(slot, RoundToInt(value));
        case ftFloat:
            return StoreExtended(slot, value);
        case ftBoolean:
            *slot = value != 0 ? 1 : 0;
            return;
        default:
            return StoreStr(field, slot, FloatToStr(value));
    }
}

void StoreBool(const TDBField& field, uint8_t* slot, bool value) {
    switch (field.FieldType) {
        case ftInteger:
            return StoreInt32(slot, value ? 1 : 0);
        case ftFloat:
            return StoreExtended(slot, value ? 1 : 0);
        case ftBoolean:
            *slot = value ? 1 : 0;
            return;
        default:
            return StoreStr(field, slot, FlagToStr(value));
    }
}

void StoreStr(const TDBField& field, uint8_t* slot, std::string_view value) {
    switch (field.FieldType) {
        case ftInteger:
            return StoreInt32(slot, StrToIntDef(value, 0));
        case ftFloat:
            return StoreExtended(slot, StrToFloatDef(value, 0));
        case ftBoolean:
            *slot = StrToFlag(value);
            return;
        default: {
            // The slot's text ends at its first zero byte, so nothing after one is kept.
            value = value.substr(0, value.find('\0'));
            // Size - 1 keeps room for at least one zero byte. With Size 5 and value "abcdef",
            // length is 4, so "abcd" is copied and one zero follows.
            const size_t length = CutLength(value, static_cast<size_t>(field.Size - 1));
            std::memcpy(slot, value.data(), length);
            // The whole tail is zeroed, so the text ends at length and no bytes from an earlier,
            // longer value are left behind.
            std::memset(slot + length, 0, static_cast<size_t>(field.Size) - length);
            return;
        }
    }
}

}  // namespace kiso
