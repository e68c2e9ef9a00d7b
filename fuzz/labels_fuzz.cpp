#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "base/bytestream.h"
#include "base/errors.h"
#include "platform/boxfont.h"
#include "render/dibx.h"
#include "text/fontpixels.h"
#include "text/labels.h"

namespace {

std::string Settings(const kiso::TKsLabelList& list) {
    std::string out;
    kiso::TByteWriter writer(out);
    list.WriteSettings(writer);
    return out;
}

}  // namespace

// The first byte picks the save version, the rest is a label-list settings record. Any record
// either loads or raises EReadError; what loads is rewritten at the newest version, which must read
// back to the same bytes; and labels measured and drawn with its settings (when they are small
// enough for a quick run) must not fault.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    if (size < 1) return 0;
    static constexpr int32_t kVersions[] = {107, 108, 109, 121, 122, 138};
    const int32_t version = kVersions[data[0] % 6];
    platform::TBoxFont font;
    TFontPixelManager glyphs(&font);
    TKsLabelList list(glyphs);
    TByteReader reader(std::span(data + 1, size - 1), "labels");
    try {
        list.ReadSettings(reader, version);
    } catch (const EReadError&) {
        return 0;
    }
    const std::string once = Settings(list);
    TKsLabelList again(glyphs);
    TByteReader back(once, "labels");
    again.ReadSettings(back, 138);
    if (back.Remaining() != 0 || Settings(again) != once) std::abort();

    if (list.FontSize < -4 || list.FontSize > 40 || list.Border < -4 || list.Border > 6 ||
        list.Shadow < -4 || list.Shadow > 8)
        return 0;
    TDIBX target(96, 48, list.Quality % 2 ? 16 : 32);
    list.Target = &target;
    list.AddLabel().SetText("Ab\x8A\xBF");  // Ab漢
    list.AddLabel().SetText("f");
    list.MeasureLabels();
    for (size_t i = 0; i < list.Count(); ++i)
        list.Label(i).DrawLabel(static_cast<int32_t>(i) * 7 - 3, 2);
    return 0;
}
