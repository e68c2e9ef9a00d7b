// Selecting records: each criterion is resolved to its field and its value once, before the
// records are walked, so the walk itself only reads slots.
#include <algorithm>
#include <numeric>

#include "base/jconvert.h"
#include "base/sjis.h"
#include "db/dbs.h"
#include "db/dbslots.h"
#include "expr/values.h"

namespace kiso {
namespace {

struct TCriterion {
    const TDBField* field = nullptr;
    int32_t offset = 0;
    int32_t int_value = 0;
    Extended float_value = 0;
    bool flag_value = false;
    std::string text;  // upper-cased for a partial match that ignores case
};

class TMatcher {
  public:
    TMatcher(uint8_t kind, bool ignore_case, bool partial)
        : kind_(kind), ignore_case_(ignore_case), partial_(partial) {}

    // False when the field is not there: then nothing can match.
    bool Add(const TDBFieldList& fields, std::string_view name, const TCustomParam& values,
             int32_t i) {
        const int field = fields.IndexOf(name);
        if (field < 0) return false;
        TCriterion criterion;
        criterion.field = &fields[field];
        criterion.offset = fields.Offset(field);
        switch (kind_) {
            case PT_INT:
                criterion.int_value = values.GetIntAt(i);
                break;
            case PT_FLOAT:
                criterion.float_value = values.GetFloatAt(i);
                break;
            case PT_BOOL:
                criterion.flag_value = values.GetFlagAt(i) != 0;
                break;
            default:
                criterion.text = values.GetStrAt(i);
                if (partial_ && ignore_case_) criterion.text = AnsiUpperCase(criterion.text);
                break;
        }
        criteria_.push_back(std::move(criterion));
        return true;
    }

    bool Matches(const uint8_t* record) const {
        return std::all_of(criteria_.begin(), criteria_.end(),
                           [&](const TCriterion& c) { return Matches(c, record + c.offset); });
    }

  private:
    bool Matches(const TCriterion& c, const uint8_t* slot) const {
        switch (kind_) {
            case PT_INT:
                return SlotInt(*c.field, slot) == c.int_value;
            case PT_FLOAT:
                return SlotFloat(*c.field, slot) == c.float_value;
            case PT_BOOL:
                return SlotBool(*c.field, slot) == c.flag_value;
            default:
                if (c.field->FieldType == ftString) return TextMatches(SlotText(slot), c.text);
                return TextMatches(SlotStr(*c.field, slot), c.text);
        }
    }

    // A partial match finds the field's text inside the value, not the reverse; an empty text is
    // found nowhere, and a match never starts on the second byte of a double-byte character.
    bool TextMatches(std::string_view field, const std::string& value) const {
        if (partial_) {
            if (ignore_case_) return JPos(AnsiUpperCase(field), value) > 0;
            return JPos(field, value) > 0;
        }
        return ignore_case_ ? SameText(field, value) : field == value;
    }

    uint8_t kind_;
    bool ignore_case_;
    bool partial_;
    std::vector<TCriterion> criteria_;
};

}  // namespace

std::vector<int32_t> TDBTable::Select(const TCustomParam* names, const TCustomParam* values,
                                      bool ignore_case, bool partial) const {
    std::vector<int32_t> list;
    if (!names || !values) {
        list.resize(static_cast<size_t>(record_count_));
        std::iota(list.begin(), list.end(), 0);
        return list;
    }
    TMatcher matcher(values->GetKind(), ignore_case, partial);
    const int32_t criteria = std::min(names->GetCount(), values->GetCount());
    for (int32_t i = 0; i < criteria; ++i) {
        if (!matcher.Add(fields_, names->GetStrAt(i), *values, i)) return list;
    }
    for (int32_t i = 0; i < record_count_; ++i) {
        if (matcher.Matches(RecordAt(i))) list.push_back(i);
    }
    return list;
}

}  // namespace kiso
