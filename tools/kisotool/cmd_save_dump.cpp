// kisotool save-dump SAVE.dat [--slot N] [--base DIR]: the save file in words. A line per game
// slot (its number, TAB, its caption), then for each game save a "slot N" line, a "resume PAGE
// TARGET" line and its variables as JSON. The begun command of a saved flow keeps its state
// inside the block, so the game's pages are read from DIR (default: the save file's folder), its
// loose files and its game.dat.
#include <cstdio>
#include <optional>

#include "app/datasources.h"
#include "base/cp932.h"
#include "base/errors.h"
#include "command.h"
#include "expr/varjson.h"
#include "history/histories.h"
#include "platform/files.h"
#include "script/callman.h"
#include "script/gameblock.h"
#include "script/savefile.h"
#include "script_vars.h"
#include "text/kswords.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {
    "save-dump", "SAVE.dat [--slot N] [--base DIR]",
    "list the game slots of a save file, then each save's resume page and variables as JSON; "
    "the game's pages are read from DIR (default: the save file's folder)",
    &Run};
KISOTOOL_COMMAND(kCommand);

// The engine around an interpreter that only reads a save: no clock, no window, no messages.
class TDumpHost : public IScriptHost {
  public:
    explicit TDumpHost(TKisoBaseList& bases) : bases_(bases) {}
    int32_t TickCount() override { return 0; }
    int32_t FrameDelta() override { return 0; }
    bool Terminating() override { return false; }
    void SetTerminating(bool) override {}
    void PostClose() override {}
    void SetTitle(std::string_view) override {}
    platform::ITraceSink* TraceSink() override { return nullptr; }
    TMsgAnswer ShowMessage(std::string_view, std::string_view, TMsgIcon, TMsgButtons) override {
        return TMsgAnswer::Cancel;
    }
    TTimerList& Events() override { return bases_.Events(); }
    std::string SaveFilePath() override { return {}; }
    std::string ComponentName(int32_t handle) override {
        const TKisoObject* object = bases_.Resolve(handle);
        return object ? object->Name() : std::string();
    }
    int32_t FindComponent(std::string_view name) override {
        const TKisoObject* object = bases_.FindComponent(name);
        return object ? object->Handle() : 0;
    }
    TKisoBaseList* Bases() override { return &bases_; }

  private:
    TKisoBaseList& bases_;
};

class TDumpPages : public IPageSource {
  public:
    explicit TDumpPages(TVrFileManager& files) : files_(files) {}
    bool EnsureFile(std::string_view name) override { return files_.VfmExists(name); }
    std::string ReadFile(std::string_view name) override { return files_.ReadFile(name); }
    void RequestSave(TSaveRequest) override {}
    void RequestLoad(int32_t) override {}

  private:
    TVrFileManager& files_;
};

// The slot's resume page and variables; raises for a block that cannot be read whole.
void DumpSlot(int32_t slot, const std::string& name, const std::string& block,
              const std::string& base) {
    TToolScript script(base);
    // The game's files as the player finds them there: loose files and game.dat.
    RegisterDataSources(script.files, "", {base});
    TTextContext text;
    TKisoHistoryFormatManager histories(&text);
    TDumpHost host(script.bases);
    TDumpPages pages(script.files);
    TCallMan call_man(TScriptEnv{script.params, script.funcs, host, pages});
    TByteReader in(block, name);
    const TGameBlockHead head = ReadGameBlockHead(in);
    ReadGameBlockBody(in, head.version,
                      {script.bases, histories, call_man, script.params, script.db});
    std::printf("slot %d\nresume %s %d\n%s", slot, Cp932ToUtf8(head.resume_page).c_str(),
                head.resume_target, VariablesJson(script.params).c_str());
}

int Run(const Args& args) {
    std::string path, base;
    std::optional<int32_t> only;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--slot") {
            int32_t slot = 0;
            if (++i == args.size() || !ParseNumber(args[i], slot))
                return UsageError(kCommand, "--slot needs a number");
            only = slot;
        } else if (args[i] == "--base") {
            if (++i == args.size()) return UsageError(kCommand, "--base needs a folder");
            base = args[i];
        } else if (path.empty()) {
            path = args[i];
        } else {
            return UsageError(kCommand, "expected one save file");
        }
    }
    if (path.empty()) return UsageError(kCommand, "expected one save file");
    if (base.empty()) base = platform::FolderOf(path);
    if (!platform::FileExists(path)) return Fail(path + ": no such save file");
    TVrFileCollection archive;
    try {
        archive.Open(path);
    } catch (const EKisoError& e) {
        return Fail(Cp932ToUtf8(e.what()));
    }
    struct TSlot {
        int32_t number;
        std::string name, block;
    };
    std::vector<TSlot> slots;
    bool damaged = false;
    auto report = [&damaged](const std::string& name, const EKisoError& e) {
        std::fprintf(stderr, "kisotool: %s: %s\n", Cp932ToUtf8(name).c_str(),
                     Cp932ToUtf8(e.what()).c_str());
        damaged = true;
    };
    for (int i = 0; i < archive.Count(); ++i) {
        const TVrFile& entry = archive.Entry(i);
        const int32_t number = SlotOfEntryName(entry.Name());
        if (number < 0 || (only && number != *only)) continue;
        try {
            std::string block = archive.ReadEntryData(entry);
            TByteReader in(block, entry.Name());
            in.Skip(4);
            std::printf("%d\t%s\n", number, Cp932ToUtf8(in.ReadString()).c_str());
            slots.push_back({number, entry.Name(), std::move(block)});
        } catch (const EKisoError& e) {
            std::printf("%d\t\n", number);
            report(entry.Name(), e);
        }
    }
    for (const TSlot& slot : slots) {
        try {
            DumpSlot(slot.number, slot.name, slot.block, base);
        } catch (const EKisoError& e) {
            std::printf("slot %d\ndamaged\n", slot.number);
            report(slot.name, e);
        }
    }
    std::fflush(stdout);
    return damaged ? kExitFailure : 0;
}

}  // namespace
}  // namespace kiso::tool
