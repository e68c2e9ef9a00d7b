// kisotool wipe --kind K [--p0 N] [--p1 N] [--reverse] --duration T --time t [--rule FILE.brm]
//               [--base DIR] [--seed N] OLD.png NEW.png OUT.png
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

#include "app/frameshot.h"
#include "base/cp932.h"
#include "base/rands.h"
#include "command.h"
#include "platform/files.h"
#include "platform/media_roots.h"
#include "render/pngcodec.h"
#include "vfs/vrmanager.h"
#include "wipes/wipes.h"

namespace kiso::tool {
namespace {

constexpr size_t kMaxImageFile = size_t{1} << 30;
// The frame period of the player, at whose times the steps before the asked one run.
constexpr int32_t kStepMs = 15;

struct TWipeArgs {
    std::optional<int32_t> kind, duration, time, p0, p1;
    bool reverse = false;
    std::optional<std::string> rule, base;
    uint32_t seed = 0;
    std::vector<std::string> paths;
};

int Run(const Args& args);

const Command kCommand{
    "wipe",
    "--kind K [--p0 N] [--p1 N] [--reverse] --duration T --time t [--rule FILE.brm] [--base DIR] "
    "[--seed N] OLD.png NEW.png OUT.png",
    "one step of transition K from OLD to NEW at elapsed time t as the player composes it; "
    "prints done (OUT = NEW) once t reaches T",
    &Run};

// The options as given; a message when they do not parse.
std::optional<std::string> Parse(const Args& args, TWipeArgs& out) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--reverse") {
            out.reverse = true;
            continue;
        }
        std::optional<int32_t>* number = a == "--kind"       ? &out.kind
                                         : a == "--duration" ? &out.duration
                                         : a == "--time"     ? &out.time
                                         : a == "--p0"       ? &out.p0
                                         : a == "--p1"       ? &out.p1
                                                             : nullptr;
        if (number || a == "--rule" || a == "--base" || a == "--seed") {
            if (i + 1 >= args.size()) return a + " needs a value";
            const std::string& value = args[++i];
            if (a == "--rule") {
                out.rule = value;
            } else if (a == "--base") {
                out.base = value;
            } else if (a == "--seed") {
                if (!ParseNumber(value, out.seed)) return "--seed needs a number 0 to 4294967295";
            } else {
                int32_t n = 0;
                if (!ParseNumber(value, n)) return a + " needs a whole number";
                *number = n;
            }
            continue;
        }
        out.paths.push_back(a);
    }
    if (!out.kind || !out.duration || !out.time) return "--kind, --duration and --time are needed";
    if (out.paths.size() != 3) return "needs OLD.png, NEW.png and OUT.png";
    return std::nullopt;
}

// A PNG as a 32-bit picture, its alpha dropped.
std::unique_ptr<TDIBX> LoadPicture(const std::string& path, std::string& error) {
    const auto bytes = platform::ReadWholeFile(path, kMaxImageFile);
    const auto image =
        bytes ? DecodePng({reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()})
              : std::nullopt;
    if (!image) {
        error = path + (bytes ? ": not a PNG image, or a damaged one" : ": no such file");
        return nullptr;
    }
    auto picture = std::make_unique<TDIBX>(image->width, image->height, 32);
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x)
            picture->SetPixel(x, y, image->At(x, y) & 0xFFFFFF);
    }
    return picture;
}

// The rule image is a game file: a name inside DIR with --base, else the file named, found in
// its own folder.
void SetRule(const TWipeArgs& a, TVrFileManager& files, TCustomWipe& wipe) {
    if (!a.rule) return;
    std::string name = *a.rule;
    if (a.base) {
        files.SetBaseFolder(*a.base);
    } else {
        files.SetBaseFolder(platform::FolderOf(name));
        name = name.substr(name.find_last_of('/') + 1);
    }
    for (char& c : name) {
        if (c == '/') c = '\\';
    }
    wipe.SetRuleName(Utf8ToCp932(name));
}

int Run(const Args& args) {
    TWipeArgs a;
    if (const auto problem = Parse(args, a)) return UsageError(kCommand, *problem);
    std::string error;
    const std::unique_ptr<TDIBX> old_picture = LoadPicture(a.paths[0], error);
    if (!old_picture) return Fail(error);
    const std::unique_ptr<TDIBX> new_picture = LoadPicture(a.paths[1], error);
    if (!new_picture) return Fail(error);
    if (old_picture->Width() != new_picture->Width() ||
        old_picture->Height() != new_picture->Height())
        return Fail(a.paths[1] + ": not the size of " + a.paths[0]);

    // Before the transition the frame shows the old picture.
    TDIBX frame(old_picture->Width(), old_picture->Height(), 32);
    frame.Assign(*old_picture);
    TVrFileManager files(std::make_unique<platform::TFixedMediaRoots>());
    TScriptRandom random;
    random.SetSeed(a.seed);
    TWipeEnvironment environment;
    environment.read_file = [&files](std::string_view name) { return files.ReadFile(name); };
    environment.random = &random;
    const std::unique_ptr<TCustomWipe> wipe =
        CreateWipe(*a.kind, frame, *old_picture, *new_picture, environment);
    if (!wipe) return UsageError(kCommand, "--kind must be 1 to 38");

    // The order the player sets a transition up in: the catalogue's parameters, the duration,
    // reverse, then the flip's parameters and rule image, then Prepare.
    wipe->SetDuration(*a.duration);
    wipe->SetReverse(a.reverse);
    if (a.p0) wipe->SetParam(0, *a.p0);
    if (a.p1) wipe->SetParam(1, *a.p1);
    SetRule(a, files, *wipe);
    wipe->Prepare();
    // Steps from the duration on are done and draw nothing.
    for (int64_t t = 0; t < std::min(*a.time, *a.duration); t += kStepMs) {
        wipe->SetElapsed(static_cast<int32_t>(t));
        wipe->Step();
    }
    wipe->SetElapsed(*a.time);
    const bool done = wipe->Step();
    if (done) std::puts("done");
    platform::WriteFileAtomic(a.paths[2], EncodePng(FrameImage(done ? *new_picture : frame)));
    return 0;
}

}  // namespace

KISOTOOL_COMMAND(kCommand);

}  // namespace kiso::tool
