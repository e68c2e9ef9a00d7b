// Blocks of save files of the effect kinds (particle emitters, fires, waves) with an image cache,
// the scripts' generator and an expression runner attached: any bytes either load or raise
// EKisoError; what loads runs its pre-run, emits, steps, is drawn into surfaces of two depths, and
// its block, once loaded again, reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/rands.h"
#include "component_blocks.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "expr/parser.h"
#include "render/brimwriter.h"

namespace {

using namespace kiso;

constexpr uint8_t kKinds[] = {LT_PARTICLE, LT_FIRE, LT_WAVE};

// Every picture a particle names: a 3 x 5 flake, two frames.
std::string FlakePicture() {
    TBrimFrameList list;
    for (int n = 0; n < 2; ++n) {
        auto frame = std::make_unique<TBrimFrame>();
        frame->delay = 30;
        frame->picture = std::make_unique<TDIBX>(3, 5, 32);
        frame->picture->Fill(0x808080u + static_cast<uint32_t>(n));
        list.AddFrame(std::move(frame));
    }
    return WriteBrim(list);
}

struct Engine {
    TBrimMan cache{[](std::string_view) { return FlakePicture(); }, 0};
    TScriptRandom random;
    TImageContext context;
    TKisoBaseList list;
    int32_t answer = 0;

    Engine() {
        context.cache = &cache;
        context.random = &random;
        context.frame_elapsed_ms = 15;
        // Expressions answer a walk over the screen instead of being run.
        context.evaluate = [this](TKisoParser& parser) -> std::optional<int32_t> {
            if (parser.Ops().empty()) return std::nullopt;
            answer = (answer + 37) % 80;
            return answer - 8;
        };
        TImageContext::Attach(&list, &context);
        list.SetSize(64, 48);
    }
    TKisoControl* Load(uint8_t kind, const std::string& bytes, int32_t version) {
        TKisoObject* object = fuzz::LoadComponent(list, kind, bytes, version, true);
        return object ? object->AsControl() : nullptr;
    }
};

using fuzz::SaveOf;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the save version, so every gate is reached; the second the kind.
    const int32_t version = 100 + data[0] % 40;
    const uint8_t kind = kKinds[data[1] % 3];
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    Engine engine;
    TKisoControl* control = engine.Load(kind, bytes, version);
    if (!control) return 0;
    const int32_t handle = control->Handle();
    // A wave holds a child to shift.
    if (kind == LT_WAVE) {
        TKisoControl* child = engine.list.CreateComponent(LT_BOX)->AsControl();
        child->SetParent(control);
        child->SetWidth(20);
        child->SetHeight(20);
        child->SetColor(0x4080C0);
    }
    TDIBX frame(64, 48, 32);
    engine.list.SetFrameSurface(&frame);
    for (int i = 0; i < 6; ++i) {
        engine.context.frame_elapsed_ms = 15 + 10 * i;
        engine.list.Update();
        engine.list.ActiveBase().InvalidateAll();
        engine.list.Draw();
        engine.list.ClearDirty();
    }
    TDIBX other(64, 48, 16);
    engine.list.ActiveBase().Draw(other);
    TKisoObject* object = engine.list.Resolve(handle);
    if (!object) return 0;
    // Sizes and lengths a setter mends read back mended, so the block is stable from the first
    // reload on.
    TKisoControl* first = engine.Load(kind, SaveOf(*object->AsControl()), 138);
    if (!first) std::abort();
    const std::string saved = SaveOf(*first);
    TKisoControl* again = engine.Load(kind, saved, 138);
    if (!again || SaveOf(*again) != saved) std::abort();
    return 0;
}
