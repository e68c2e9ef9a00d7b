/*
 * Holds a snapshot of a run of elements taken in one kind. Read pulls them through the source's
 * typed getters into the vector for that kind. Write pushes them back through the typed setters of
 * any destination. Because reading finishes before any write, the destination may be the source
 * itself.
 */
#include "expr/elementcopy.h"

namespace kiso {

void TElementCopy::Read(const TCustomParam& src, int32_t first, int32_t count,
                        TArrayTextBudget& budget) {
    for (int32_t i = first; i < first + count; ++i) {
        switch (kind_) {
            case PT_INT:
                ints_.push_back(src.GetIntAt(i));
                break;
            case PT_FLOAT:
                floats_.push_back(src.GetFloatAt(i));
                break;
            case PT_BOOL:
                flags_.push_back(src.GetFlagAt(i));
                break;
            case PT_STR:
                strs_.push_back(src.GetStrAt(i));
                budget.AddElement(strs_.back());
                break;
            // An unsupported kind stops at once without counting, so Count() stays 0 and Write
            // writes nothing.
            default:
                return;
        }
        ++count_;
    }
}

void TElementCopy::Write(TCustomParam& dest, int32_t at) const {
    for (int32_t i = 0; i < count_; ++i) {
        const auto k = static_cast<size_t>(i);
        switch (kind_) {
            case PT_INT:
                dest.SetIntAt(at + i, ints_[k]);
                break;
            case PT_FLOAT:
                dest.SetFloatAt(at + i, floats_[k]);
                break;
            case PT_BOOL:
                dest.SetFlagAt(at + i, flags_[k]);
                break;
            // Kind 4 reaches this default. Any other kind has count_ 0, so the loop never runs for
            // it.
            default:
                dest.SetStrAt(at + i, strs_[k]);
                break;
        }
    }
}

}  // namespace kiso
