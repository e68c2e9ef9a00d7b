// Caption blocks of save files with the glyph cache (the box font) and an image cache attached,
// so that what loads is measured, rendered and drawn: any bytes either load or raise EKisoError;
// what loads is drawn plain, turned and at another depth, animated, and writes back a block that
// reads again to the same bytes.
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

// Every picture a caption names: three 8 x 8 cells in a row, two frames.
std::string CellPicture() {
    TBrimFrameList list;
    for (int n = 0; n < 2; ++n) {
        auto frame = std::make_unique<TBrimFrame>();
        frame->delay = 20;
        frame->picture = std::make_unique<TDIBX>(24, 8, 32);
        frame->picture->Fill(0x102030u * static_cast<uint32_t>(n + 1));
        list.AddFrame(std::move(frame));
    }
    return WriteBrim(list);
}

struct Engine {
    platform::TBoxFont font;
    TFontPixelManager glyphs{&font};
    TTextContext text;
    TBrimMan cache{[](std::string_view) { return CellPicture(); }, 0};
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
    // A caption of the kind read from bytes into the active base; nullptr when they do not load.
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
    const uint8_t kind = data[1] & 1 ? LT_CGLABEL : LT_LABEL;
    const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    Engine engine;
    TKisoControl* caption = engine.Load(kind, bytes, version);
    if (!caption) return 0;
    TDIBX frame(64, 48, 32);
    engine.list.SetFrameSurface(&frame);
    engine.list.ActiveBase().InvalidateAll();
    engine.list.Update();
    engine.list.Draw();
    TDIBX other(64, 48, 16);
    caption->Draw(other);
    TParamInt angle;
    angle.SetInt(40);
    SetPropertyById(*caption, PR_ANGLE, angle);
    caption->Draw(frame);
    caption->HitTest(20, 20, {IM_NONE});
    const std::string saved = SaveOf(*caption);
    TKisoControl* again = engine.Load(kind, saved, 138);
    if (!again || SaveOf(*again) != saved) std::abort();
    return 0;
}
