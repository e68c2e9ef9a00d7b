// Label lists over the box font: the settings record, measuring and drawing.
#include "text/labels.h"

#include <gtest/gtest.h>

#include <string>

#include "base/bytestream.h"
#include "base/errors.h"
#include "platform/boxfont.h"
#include "platform/fontbackend.h"
#include "text/fontpixels.h"

namespace kiso {
namespace {

std::string Settings(const TKsLabelList& list) {
    std::string out;
    TByteWriter writer(out);
    list.WriteSettings(writer);
    return out;
}

TEST(LabelSettings, ReadBackWritesTheSameBytes) {
    platform::TBoxFont font;
    TFontPixelManager glyphs(&font);
    TKsLabelList list(glyphs);
    list.Quality = 2;
    list.Border = 1;
    list.Alpha = 200;
    list.FontName = "Box";
    list.Color = 0x123456;
    list.BorderColor = 0x654321;
    list.Style = kStyleBold | kStyleUnderline;
    list.Shadow = 2;
    list.ShadowColor = 0x0A0B0C;
    list.SetFontSize(24);
    list.MeasureLabels();
    EXPECT_EQ(list.Metrics.Height(), 24);
    EXPECT_EQ(list.Metrics.Ascent(), 18);
    EXPECT_EQ(list.Metrics.UnderscoreSize(), 2);
    const std::string record = Settings(list);
    // 4 int32, the name, 2 int32, the style, 212 metric bytes, 2 int32.
    ASSERT_EQ(record.size(), 16 + 4 + 3 + 8 + 1 + 212 + 8);
    EXPECT_EQ(record.substr(32, 4), std::string("\xD4\0\0\0", 4));  // the metrics' own size

    // Metric bytes from elsewhere (another program's fonts) are kept as they are.
    std::string foreign = record;
    for (size_t i = 32; i < 32 + 212; ++i)
        foreign[i] = static_cast<char>(i * 7);
    TKsLabelList copy(glyphs);
    TByteReader reader(foreign, "labels");
    copy.ReadSettings(reader, 138);
    EXPECT_EQ(reader.Remaining(), 0u);
    EXPECT_EQ(Settings(copy), foreign);
    EXPECT_EQ(copy.ShadowColor, 0x0A0B0C);
}

TEST(LabelSettings, OlderVersionsLackTheShadowAndStoredQualityLevels) {
    platform::TBoxFont font;
    TFontPixelManager glyphs(&font);
    struct Case {
        int32_t version;
        int32_t stored, read;
    };
    const Case cases[] = {{108, 2, 3}, {108, 1, 0}, {108, 0, 0}, {108, 7, 3},
                          {109, 2, 2}, {121, 1, 1}, {122, 3, 3}};
    for (const Case& c : cases) {
        TKsLabelList source(glyphs);
        source.Quality = c.stored;
        source.Shadow = 4;
        std::string record = Settings(source);
        if (c.version < 122) record.resize(record.size() - 8);
        TKsLabelList list(glyphs);
        TByteReader reader(record, "labels");
        list.ReadSettings(reader, c.version);
        EXPECT_EQ(reader.Remaining(), 0u) << c.version;
        EXPECT_EQ(list.Quality, c.read) << c.version << " " << c.stored;
        EXPECT_EQ(list.Shadow, c.version < 122 ? 0 : 4) << c.version;
    }
}

TEST(LabelSettings, ARecordCutShortChangesNothing) {
    platform::TBoxFont font;
    TFontPixelManager glyphs(&font);
    TKsLabelList source(glyphs);
    source.FontSize = 30;
    const std::string record = Settings(source);
    TKsLabelList list(glyphs);
    const std::string cut = record.substr(0, record.size() - 1);
    TByteReader reader(cut, "labels");
    EXPECT_THROW(list.ReadSettings(reader, 138), EReadError);
    EXPECT_EQ(list.FontSize, 12);
}

TEST(Labels, AWidthDoesNotDependOnTheLabelsBefore) {
    platform::TBoxFont font;
    TFontPixelManager glyphs(&font);
    // 'f' reaches 1 pixel past its 12-pixel advance at size 24: as a label's last character it
    // is 13 wide, inside a label 12.
    const auto widths = [&](std::initializer_list<const char*> texts) {
        TKsLabelList list(glyphs);
        list.FontSize = 24;
        list.Border = 1;
        list.Shadow = 2;
        for (const char* text : texts)
            list.AddLabel().SetText(text);
        list.MeasureLabels();
        std::vector<int32_t> out;
        for (size_t i = 0; i < list.Count(); ++i)
            out.push_back(list.Label(i).LabelWidth);
        EXPECT_EQ(list.Label(0).LabelHeight, 24 + 2 + 2);
        return out;
    };
    EXPECT_EQ(widths({"fa"}), (std::vector<int32_t>{16 + 16}));
    EXPECT_EQ(widths({"f", "fa", "af"}), (std::vector<int32_t>{17, 16 + 16, 16 + 17}));
}

TEST(Labels, DrawnInTheirColourAndRenderedAgainForAnotherDepth) {
    platform::TBoxFont font;
    TFontPixelManager glyphs(&font);
    TDIBX target(64, 32, 32);
    TKsLabelList list(glyphs);
    list.Target = &target;
    list.FontSize = 24;
    list.Color = 0x0000FF;  // red
    TKsLabelDIB& label = list.AddLabel();
    label.SetText("\x82\xA0");  // あ
    list.MeasureLabels();
    label.DrawLabel(10, 4);
    EXPECT_EQ(label.Dirty, 0);
    // Inside the box (from x 1, y 2 of the cell) the mask is full; a coloured mask draw at alpha
    // 255 weighs it 255 * 255 >> 8 = 254: red 255 * 254 >> 8.
    EXPECT_EQ(target.GetPixel(10 + 5, 4 + 5), 0xFD0000u);
    EXPECT_EQ(target.GetPixel(10 + 30, 4 + 5), 0u);

    TDIBX target16(64, 32, 16);
    list.Target = &target16;
    list.Border = 1;
    list.InvalidateAll();
    list.MeasureLabels();
    label.DrawLabel(0, 0);
    EXPECT_EQ(label.ColorSurface.GetBitCount(), 16);
    // The box moves right and down by the border, which is drawn (black) left of it.
    EXPECT_EQ(target16.GetPixel(2 + 5, 3 + 5), 0xF800u);
    EXPECT_NE(label.MaskSurface.GetPixel(1, 8), 0u);
    EXPECT_EQ(label.ColorSurface.GetPixel(1, 8), 0u);
}

}  // namespace
}  // namespace kiso
