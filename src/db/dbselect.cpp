// Selecting records: each criterion is resolved once, before the records are walked, to its
// field, its value and the one test that compares them, so the walk itself only reads slots.
#include <algorithm>
#include <cstring>
#include <numeric>

#include "base/jconvert.h"
#include "base/sjis.h"
#include "db/dbs.h"
#include "db/dbslots.h"
#include "expr/values.h"

namespace kiso {
namespace {

struct TCriterion;
using TSlotTest = bool (*)(const TCriterion& c, const uint8_t* slot);

struct TCriterion {
    const TDBField* field = nullptr;
    int32_t offset = 0;
    TSlotTest test = nullptr;
    int32_t int_value = 0;
    Extended float_value = 0;
    bool flag_value = false;
    std::string text;  // upper-cased for a partial match that ignores case
    bool ignore_case = false;
    bool partial = false;
};

// A partial match finds the field's text inside the value, not the reverse; an empty text is
// found nowhere, and a match never starts on the second byte of a double-byte character.
bool TextMatches(const TCriterion& c, std::string_view field) {
    if (c.partial) {
        if (c.ignore_case) return JPos(AnsiUpperCase(field), c.text) > 0;
        return JPos(field, c.text) > 0;
    }
    return c.ignore_case ? SameText(field, c.text) : field == c.text;
}

bool SameInt(const TCriterion& c, const uint8_t* slot) {
    return LoadInt32(slot) == c.int_value;
}
bool SameIntConverted(const TCriterion& c, const uint8_t* slot) {
    return SlotInt(*c.field, slot) == c.int_value;
}
bool SameFloat(const TCriterion& c, const uint8_t* slot) {
    return SlotFloat(*c.field, slot) == c.float_value;
}
bool SameFlag(const TCriterion& c, const uint8_t* slot) {
    return SlotBool(*c.field, slot) == c.flag_value;
}
// The text's bytes, then the zero that ends the field; a text that does not fit the slot is no
// field's text. Only for texts without a zero byte.
bool SameTextExactly(const TCriterion& c, const uint8_t* slot) {
    const size_t size = c.text.size();
    if (size >= static_cast<size_t>(c.field->Size) || slot[size] != 0) return false;
    // Most fields differ in their first byte: no call for those.
    return size == 0 || (slot[0] == static_cast<uint8_t>(c.text[0]) &&
                         std::memcmp(slot, c.text.data(), size) == 0);
}
bool TextOfStringField(const TCriterion& c, const uint8_t* slot) {
    return TextMatches(c, SlotText(slot));
}
bool TextOfOtherField(const TCriterion& c, const uint8_t* slot) {
    return TextMatches(c, SlotStr(*c.field, slot));
}

TSlotTest TestFor(uint8_t kind, const TCriterion& c) {
    const uint8_t type = c.field->FieldType;
    switch (kind) {
        case PT_INT:
            return type == ftInteger ? SameInt : SameIntConverted;
        case PT_FLOAT:
            return SameFloat;
        case PT_BOOL:
            return SameFlag;
        default:
            if (type != ftString) return TextOfOtherField;
            if (c.partial || c.ignore_case || c.text.find('\0') != std::string::npos)
                return TextOfStringField;
            return SameTextExactly;
    }
}

// Criterion i: the field named by element i of names and element i of values, compared in the
// kind of values. False when the field is not there.
bool MakeCriterion(const TDBFieldList& fields, const TCustomParam& names,
                   const TCustomParam& values, int32_t i, bool ignore_case, bool partial,
                   TCriterion& c) {
    const int field = fields.IndexOf(names.GetStrAt(i));
    if (field < 0) return false;
    c.field = &fields[field];
    c.offset = fields.Offset(field);
    c.ignore_case = ignore_case;
    c.partial = partial;
    const uint8_t kind = values.GetKind();
    switch (kind) {
        case PT_INT:
            c.int_value = values.GetIntAt(i);
            break;
        case PT_FLOAT:
            c.float_value = values.GetFloatAt(i);
            break;
        case PT_BOOL:
            c.flag_value = values.GetFlagAt(i) != 0;
            break;
        default:
            c.text = values.GetStrAt(i);
            if (partial && ignore_case) c.text = AnsiUpperCase(c.text);
            break;
    }
    c.test = TestFor(kind, c);
    return true;
}

}  // namespace

std::vector<int32_t> TDBTable::Select(const TCustomParam* names, const TCustomParam* values,
                                      bool ignore_case, bool partial) const {
    std::vector<int32_t> list;
    if (!names || !values) {
        list.resize(static_cast<size_t>(record_count_));
        std::iota(list.begin(), list.end(), 0);
        return list;
    }
    std::vector<TCriterion> criteria(
        static_cast<size_t>(std::min(names->GetCount(), values->GetCount())));
    for (size_t i = 0; i < criteria.size(); ++i) {
        if (!MakeCriterion(fields_, *names, *values, static_cast<int32_t>(i), ignore_case, partial,
                           criteria[i]))
            return list;
    }
    const size_t size = static_cast<size_t>(fields_.RecordSize());
    const uint8_t* record = records_.data();
    for (int32_t i = 0; i < record_count_; ++i, record += size) {
        const auto holds = [record](const TCriterion& c) { return c.test(c, record + c.offset); };
        if (std::all_of(criteria.begin(), criteria.end(), holds)) list.push_back(i);
    }
    return list;
}

}  // namespace kiso
