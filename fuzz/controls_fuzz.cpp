// Blocks of save files of the script-built controls (buttons, menus, sliders, scroll bars,
// gauges) with the glyph cache (the box font) and an image cache attached: any bytes either load
// or raise EKisoError; what loads is pointed at, pressed, keyed, opened and closed, updated and
// drawn, and its block, once loaded again, reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "component_blocks.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "expr/values.h"
#include "platform/boxfont.h"
#include "render/brimwriter.h"
#include "text/fontpixels.h"
#include "text/kswords.h"

namespace {

using namespace kiso;

constexpr uint8_t kKinds[] = {LT_BUTTON, LT_MENU, LT_SLIDER, LT_SCROLLBAR, LT_GAUGE};

// Every picture a control names: a strip of seven 4 x 6 cells, two frames, an alpha channel.
std::string StripPicture() {
    TBrimFrameList list;
    for (int n = 0; n < 2; ++n) {
        auto frame = std::make_unique<TBrimFrame>();
        frame->delay = 20;
        frame->picture = std::make_unique<TDIBX>(28, 6, 32);
        frame->picture->Fill(0x102030u * static_cast<uint32_t>(n + 1));
        frame->alpha = std::make_unique<TDIBX>(28, 6, 8);
        frame->alpha->Fill(n == 0 ? 200 : 90);
        list.AddFrame(std::move(frame));
    }
    return WriteBrim(list);
}

struct Engine {
    platform::TBoxFont font;
    TFontPixelManager glyphs{&font};
    TTextContext text;
    TBrimMan cache{[](std::string_view) { return StripPicture(); }, 0};
    TImageContext context;
    TKisoBaseList list;

    Engine() {
        text.glyphs = &glyphs;
        context.cache = &cache;
        context.text = &text;
        context.frame_elapsed_ms = 15;
        TImageContext::Attach(&list, &context);
        list.SetSize(64, 48);
    }
    // A control of the kind read from bytes into the active base; nullptr when they do not load.
    TKisoControl* Load(uint8_t kind, const std::string& bytes, int32_t version) {
        TKisoObject* object = fuzz::LoadComponent(list, kind, bytes, version, true);
        return object ? object->AsControl() : nullptr;
    }
    void Frame() {
        context.tick_count += context.frame_elapsed_ms;
        list.ProcessInput(context.frame_elapsed_ms);
        list.Events().Clear();
        list.Update();
    }
};

using fuzz::SaveOf;

// Pointer, buttons and keys over a few frames, drawing after each.
void Exercise(Engine& engine, const uint8_t* data, size_t size) {
    TKisoBaseList& list = engine.list;
    for (size_t i = 0; i < 6; ++i) {
        const uint8_t b = i < size ? data[i] : 0;
        list.MouseMoveTo(b % 64, (b * 7) % 48);
        if (i == 1) list.MouseDown(b & 1);
        if (i == 3) list.MouseUp();
        const int32_t key = (b & 3) == 0 ? 13 : (b & 3) == 1 ? 40 : (b & 3) == 2 ? 34 : 27;
        list.SetKeyState(key, true);
        list.SetKeyPushed(key);
        engine.Frame();
        list.SetKeyState(key, false);
        list.ActiveBase().InvalidateAll();
        list.Draw();
        list.ClearDirty();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    // The first byte picks the save version, so every gate is reached; the second the kind.
    const int32_t version = 100 + data[0] % 40;
    const uint8_t kind = kKinds[data[1] % 5];
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    Engine engine;
    TKisoControl* control = engine.Load(kind, bytes, version);
    if (!control) return 0;
    const int32_t handle = control->Handle();
    TDIBX frame(64, 48, 32);
    engine.list.SetFrameSurface(&frame);
    TParamInt focus;
    focus.SetInt(1);
    SetPropertyById(*control, PR_HANDLEKEY, focus);
    Exercise(engine, data + 2, size - 2);
    for (int32_t state : {1, 3}) {
        if (TKisoObject* object = engine.list.Resolve(handle)) object->SetPlayState(state);
        for (int i = 0; i < 4; ++i)
            engine.Frame();
    }
    TDIBX other(64, 48, 16);
    engine.list.ActiveBase().Draw(other);
    TKisoObject* object = engine.list.Resolve(handle);
    if (!object) return 0;
    // A reload lays a menu out again and rests an animation, so the block is stable from the
    // first reload on.
    TKisoControl* first = engine.Load(kind, SaveOf(*object->AsControl()), 138);
    if (!first) std::abort();
    const std::string saved = SaveOf(*first);
    TKisoControl* again = engine.Load(kind, saved, 138);
    if (!again || SaveOf(*again) != saved) std::abort();
    return 0;
}
