/*
 * Registers the GetSaveCaption and ListSaveCaption script functions, which read the slot captions
 * of the running game. Each call asks the accessor for the project, and with no project the
 * functions return an empty caption or an empty list.
 */
#include "script/savefuncs.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "expr/store.h"
#include "expr/sysfunc_args.h"
#include "script/project.h"

namespace kiso {
namespace {

// Argument 0 is the slot. With no game the result is an empty string.
void GetSaveCaption(const TProjectAccess& project, TParamCollectionItem& dest, TCallArgs& a) {
    const TProject* game = project();
    dest.SetStr(game ? game->GetSlotCaption(a.Int(0)) : std::string());
}

// The captions into a0 and their slots into a1, each when given; an empty list leaves an empty
// string and a 0.
void ListSaveCaption(const TProjectAccess& project, TParamCollectionItem& dest, TCallArgs& a) {
    // kNone is static so that the reference bound below is still valid when there is no game.
    static const std::vector<std::pair<std::string, int32_t>> kNone;
    const TProject* game = project();
    const auto& captions = game ? game->SlotCaptions() : kNone;
    const int32_t count = static_cast<int32_t>(captions.size());
    const std::array<int32_t, 1> sizes = {count};
    if (a.Has(0)) {
        TCustomParam& target = a.Out(0);
        TArrayTextBudget budget;
        for (const auto& [caption, slot] : captions)
            budget.AddElement(caption);
        // An empty list leaves a scalar rather than a zero-length array. For two captions {"A",3}
        // and {"B",7}, a0 becomes ["A","B"] and a1 becomes [3,7].
        if (count == 0) {
            target.MakeScalar();
            target.SetStr("");
        } else {
            target.SetDims(sizes);
            for (int32_t i = 0; i < count; ++i)
                target.SetStrAt(i, captions[static_cast<size_t>(i)].first);
        }
    }
    if (a.Has(1)) {
        TCustomParam& target = a.Out(1);
        if (count == 0) {
            target.MakeScalar();
            target.SetInt(0);
        } else {
            target.SetDims(sizes);
            for (int32_t i = 0; i < count; ++i)
                target.SetIntAt(i, captions[static_cast<size_t>(i)].second);
        }
    }
    // The count is returned whether or not either output was given.
    dest.SetInt(count);
}

}  // namespace

void RegisterSaveFunctions(TSysFuncMan& funcs, TProjectAccess project) {
    RegisterFunctions(
        funcs,
        {
            {"GetSaveCaption", [project](TParamCollectionItem& dest,
                                         TCallArgs& a) { GetSaveCaption(project, dest, a); }},
            {"ListSaveCaption", [project](TParamCollectionItem& dest,
                                          TCallArgs& a) { ListSaveCaption(project, dest, a); }},
        });
}

}  // namespace kiso
