// Game-file and display-mode functions. The project and the screen manager they reach come and go
// while the dispatcher lives, so each call asks for them afresh instead of keeping them.
#include "app/enginefuncs.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "expr/store.h"
#include "expr/sysfunc_args.h"

namespace kiso {
namespace {

void FileExists(TVrFileManager& files, TParamCollectionItem& dest, TCallArgs& a) {
    const std::string name = a.Str(0);
    dest.SetFlag(!name.empty() && files.VfmExists(name) ? 1 : 0);
}

// A file without lines leaves the variable as it was.
void LoadTextFile(TVrFileManager& files, const TFileCheck& ensure_file, TParamCollectionItem& dest,
                  TCallArgs& a) {
    const std::string name = a.Str(1);
    if (!ensure_file(name)) return;
    TArrayTextBudget budget;
    const std::vector<std::string> lines = ArrayLines(files.ReadFile(name), budget);
    if (lines.empty()) return;
    TCustomParam& target = a.Out(0);
    const std::array<int32_t, 1> sizes = {static_cast<int32_t>(lines.size())};
    target.SetDims(sizes);
    for (size_t i = 0; i < lines.size(); ++i)
        target.SetStrAt(static_cast<int32_t>(i), lines[i]);
    dest.SetFlag(1);
}

// The mode's fields are unsigned as the display reports them; scripts see their 32 bits as
// integers.
void GetDisplayMode(const TScreenAccess& screen, TParamCollectionItem& dest, TCallArgs& a) {
    const TScreenManager* manager = screen();
    const int32_t index = a.Int(0);
    if (!manager || index < 0 || index >= manager->ModeCount()) return;
    const platform::TDisplayMode mode = manager->GetMode(index);
    a.Out(1).SetInt(static_cast<int32_t>(mode.Width));
    a.Out(2).SetInt(static_cast<int32_t>(mode.Height));
    a.Out(3).SetInt(static_cast<int32_t>(mode.BitCount));
    a.Out(4).SetInt(static_cast<int32_t>(mode.RefreshRate));
    dest.SetFlag(1);
}

}  // namespace

void RegisterEngineFunctions(TSysFuncMan& funcs, TVrFileManager& files, TFileCheck ensure_file,
                             TScreenAccess screen) {
    RegisterFunctions(
        funcs,
        {
            {"FileExists",
             [&files](TParamCollectionItem& dest, TCallArgs& a) { FileExists(files, dest, a); }},
            {"LoadTextFile", [&files, ensure_file = std::move(ensure_file)](
                                 TParamCollectionItem& dest,
                                 TCallArgs& a) { LoadTextFile(files, ensure_file, dest, a); }},
            {"GetDisplayMode",
             [screen = std::move(screen)](TParamCollectionItem& dest, TCallArgs& a) {
                 GetDisplayMode(screen, dest, a);
             }},
        });
}

}  // namespace kiso
