#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/engine.h"
#include "base/installset.h"
#include "script/page.h"
#include "script/pagelisting.h"
#include "script/projectsetting.h"

// save.dat as the player meets it: the archive, the status entry read at the start, the slot
// captions, every slot (up to three) loaded and run for a few frames, then saved again. Nothing
// may crash, hang or leak whatever the bytes are. The game lives on a memory file system when
// there is one, so that the flushes of a save cost nothing.
namespace {

using namespace kiso;

// The pages the seeds were saved from: with seed.txt in the folder the game saves into slot 1
// in the middle of typing a message and of a wait.
constexpr const char* kStart = R"(props MesNew name left top width height textdelay
props Timer name delay onnotify
VarNew n int
VarNew seen int scope=status
Calc seen = seen + 1
Calc DBCreateTable("t", 0)
Calc DBCreateTable("s", 1)
MesNew name="mes" left=0 top=0 width=60 height=20 textdelay=256
Timer name="clock" delay=15 onnotify="tick.ksb"
TextIns "<WAIT VALUE=100>あいうえお" window="mes" history=1 wait=0
[nocontinue] Wait 30
If FileExists("seed.txt")
  GameSave 1 resume="tick.ksb" caption="seed"
Wait 1000000
)";

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

void WritePage(const std::filesystem::path& folder, const std::string& name,
               const std::string& listing) {
    TPage page(name);
    BuildPageFromListing(listing, page);
    std::string bytes;
    TByteWriter out(bytes);
    page.Save(out);
    WriteFile(folder / name, bytes);
}

std::filesystem::path MakeGame() {
    std::string pattern =
        (std::filesystem::exists("/dev/shm") ? std::string("/dev/shm") : std::string("/tmp")) +
        "/kiso-save-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data())) std::abort();
    const std::filesystem::path folder = pattern;
    TKisoInstallSet install;
    install.installed = 1;
    WriteFile(folder / "install.dat", install.Save());
    TProjectSetting project;
    project.title = "fuzz";
    project.screen_width = project.fullscreen_width = 64;
    project.screen_height = project.fullscreen_height = 32;
    project.start_page = "start.ksb";
    project.store_status = 1;
    std::string kpb;
    TByteWriter out(kpb);
    project.Write(out);
    WriteFile(folder / "kiso.kpb", kpb);
    WritePage(folder, "start.ksb", kStart);
    WritePage(folder, "tick.ksb", "Calc n = n + 1\n");
    return folder;
}

const std::filesystem::path& Game() {
    static const std::filesystem::path folder = MakeGame();
    return folder;
}

std::unique_ptr<TEngine> Start(const std::filesystem::path& folder) {
    TEngineEnvironment environment;
    environment.media_roots = std::make_unique<platform::TFixedMediaRoots>();
    environment.paths = {folder.string()};
    environment.seed = 0;
    environment.save_file_path = [folder](std::string_view) {
        return (folder / "save.dat").string();
    };
    return std::make_unique<TEngine>(std::move(environment));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::filesystem::path& folder = Game();
    WriteFile(folder / "save.dat", std::string(reinterpret_cast<const char*>(data), size));
    {
        auto engine = Start(folder);
        engine->Advance(15);
        const auto captions = engine->Project()->SlotCaptions();
        int loads = 0;
        for (const auto& [caption, slot] : captions) {
            if (++loads > 3) break;
            engine->Project()->RequestLoad(slot);
            for (int i = 0; i < 3; ++i)
                engine->Advance(15);
            engine->Project()->RequestSave({slot, "again", "", 0});
            engine->Advance(15);
        }
    }
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("save.dat"))
            std::filesystem::remove(entry.path());
    }
    return 0;
}
