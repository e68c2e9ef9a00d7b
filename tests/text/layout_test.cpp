// Line layout: measuring, the line-breaking rules, rows, pages and their arrangement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/store.h"
#include "expr/sysfuncs.h"
#include "render/dibx.h"
#include "text/kswords.h"
#include "text_helpers.h"

namespace kiso {
namespace {

using testing::Lines;

// Pictures named "pic-WxH" of that size.
class FakePictures : public ITextPictures {
  public:
    std::unique_ptr<ITextPicture> Load(std::string_view source) override {
        int w = 0, h = 0;
        if (std::sscanf(std::string(source).c_str(), "pic-%dx%d", &w, &h) != 2) return nullptr;
        return std::make_unique<TFixedPicture>(w, h);
    }

  private:
    class TFixedPicture : public ITextPicture {
      public:
        TFixedPicture(int w, int h) { surface_.SetSize(w, h, 32); }
        int32_t Width() const override { return surface_.Width(); }
        int32_t Height() const override { return surface_.Height(); }
        const TCustomDIBX* Picture() const override { return &surface_; }
        const TCustomDIBX* AlphaMap() const override { return nullptr; }
        bool Animate(int32_t) override { return false; }

      private:
        TDIBX surface_;
    };
};

struct TLayoutFixture {
    TLayoutFixture() {
        context.pictures = &pictures;
        text.PageHeight = 1000;
    }

    // Lays the markup out and gives each row as "page: text" (line breaks as '|').
    std::vector<std::string> Rows(std::initializer_list<std::string_view> markup) {
        return Rows(std::vector<std::string_view>(markup));
    }
    std::vector<std::string> Rows(const std::vector<std::string_view>& markup) {
        TArrayString lines;
        for (std::string_view line : markup)
            lines.push_back(testing::Sjis(line));
        text.ParseMarkup(lines);
        pages.clear();
        text.LayoutPages(pages, 0, -1);
        std::vector<std::string> rows;
        for (size_t p = 0; p < pages.size(); ++p) {
            for (int r = 0; r < pages[p]->RowCount(); ++r) {
                std::string row = std::to_string(p) + ": ";
                for (const TWdGlyph* g : pages[p]->Row(r)->Children)
                    row += g->GlyphKind() == kGlyphReturn ? "|" : Cp932ToUtf8(g->GetCharText());
                rows.push_back(row);
            }
        }
        return rows;
    }

    FakePictures pictures;
    TTextContext context;
    TKsWord text{&context};
    TWdPages pages;
};

using Rows = std::vector<std::string>;

TEST(Layout, BreakingRules) {
    const struct {
        const char* markup;
        Rows rows;
    } cases[] = {
        // Eight 12-pixel characters fit 100 pixels; 。 may not begin a row and takes the eighth
        // along.
        {"あいうえおかきくけ", {"0: あいうえおかきく", "0: け"}},
        {"あいうえおかきく。", {"0: あいうえおかき", "0: く。"}},
        // A single-byte word moves whole, or overflows a fresh row rather than split.
        {"あ abcdefghijkl", {"0: あ ", "0: abcdefghijkl"}},
        {"abcdefghijkl", {"0: abcdefghijkl"}},
        // 「 may not end a row: it goes on with the character after it.
        {"あいうえおかき「く」", {"0: あいうえおかき", "0: 「く」"}},
        // A blank stays at the end of its word's row.
        {"abc defgh ijk", {"0: abc ", "0: defgh ", "0: ijk"}},
        // Glyphs under one ruby, and no-break runs, stay together.
        {"あいうえおかき<RUBY VALUE=x>くけ</RUBY>", {"0: あいうえおかき", "0: くけ"}},
        {"あいうえおかき<NOBR>くけ</NOBR>", {"0: あいうえおかき", "0: くけ"}},
        {"あいうえおかきくけ<BR>こ", {"0: あいうえおかきく", "0: け|", "0: こ"}},
    };
    for (const auto& c : cases) {
        TLayoutFixture f;
        f.text.PageWidth = 100;
        EXPECT_EQ(f.Rows({c.markup}), c.rows) << c.markup;
    }
}

// The opening of a novel at two widths, with rows worked out by hand from the rules: 8 and 20
// cells a row, and 。 never beginning one (ぬ。 and た。 move down together).
TEST(Layout, JapaneseProseAtTwoWidths) {
    const std::vector<std::string_view> prose = {
        "吾輩は猫である。名前はまだ無い。<BR>",
        "どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事"
        "だけは記憶している。<BR>",
        "吾輩はここで始めて人間というものを見た。しかもあとで聞くとそれは書生という人間中で一番"
        "獰悪な種族であったそうだ。"};
    TLayoutFixture narrow;
    narrow.text.PageWidth = 100;
    EXPECT_EQ(narrow.Rows(prose),
              (Rows{"0: 吾輩は猫である。", "0: 名前はまだ無い。|", "0: どこで生れたかと",
                    "0: んと見当がつか", "0: ぬ。何でも薄暗い", "0: じめじめした所で",
                    "0: ニャーニャー泣い", "0: ていた事だけは記", "0: 憶している。|",
                    "0: 吾輩はここで始め", "0: て人間というもの", "0: を見た。しかもあ",
                    "0: とで聞くとそれは", "0: 書生という人間中", "0: で一番獰悪な種族",
                    "0: であったそうだ。"}));
    TLayoutFixture wide;
    wide.text.PageWidth = 240;
    EXPECT_EQ(
        wide.Rows(prose),
        (Rows{"0: 吾輩は猫である。名前はまだ無い。|", "0: どこで生れたかとんと見当がつかぬ。何でも",
              "0: 薄暗いじめじめした所でニャーニャー泣いて", "0: いた事だけは記憶している。|",
              "0: 吾輩はここで始めて人間というものを見た。",
              "0: しかもあとで聞くとそれは書生という人間中",
              "0: で一番獰悪な種族であったそうだ。"}));
}

TEST(Layout, RowsThatDoNotFitStartTheNextPage) {
    TLayoutFixture f;
    f.text.DefaultSize = 16;
    f.text.PageHeight = 40;
    f.text.LineSpacing = 4;
    EXPECT_EQ(f.Rows({"あ<BR>い<BR>う<BR>え"}), (Rows{"0: あ|", "0: い|", "1: う|", "1: え"}));
    EXPECT_EQ(f.pages[1]->Row(0)->Y, 0);
    EXPECT_EQ(f.pages[1]->Row(1)->Y, 20);
    // A page break, and a row taller than the page, which stays on a page of its own.
    EXPECT_EQ(f.Rows({"あ<BR CLEAR>い<BR><FONT SIZE=50>う</FONT>"}),
              (Rows{"0: あ|", "1: い|", "2: う"}));
    f.text.Paging = false;
    EXPECT_EQ(f.Rows({"あ<BR>い<BR>う<BR CLEAR>え"}),
              (Rows{"0: あ|", "0: い|", "0: う|", "1: え"}));
}

TEST(Layout, AVariablesLineBreakNeverEndsAPage) {
    TParamHost host;
    TParamCollection params(host);
    TSysFuncMan funcs;
    bool created;
    params.Declare("v", PT_STR, vsGlobal, created).SetStr("a\rb");
    TLayoutFixture f;
    f.context.params = &params;
    f.context.funcs = &funcs;
    f.text.ParseMarkup(Lines({"<VAR NAME=v>"}));
    f.text.PrepareRange(0, -1);
    f.text.LayoutPages(f.pages, 0, -1);
    ASSERT_EQ(f.pages.size(), 1u);
    EXPECT_EQ(f.pages[0]->RowCount(), 2);
}

TEST(Layout, PicturesWidenTheirRowsBands) {
    TLayoutFixture f;
    f.Rows(
        {"あ<IMG SRC=pic-20x30 ALIGN=CENTER>い<BR>う<IMG SRC=pic-5x20 ALIGN=TOP>"
         "<IMG SRC=pic-5x16 ALIGN=BOTTOM><IMG SRC=missing>"});
    const TWdRow& centre = *f.pages[0]->Row(0);
    EXPECT_EQ(centre.Above, 9);
    EXPECT_EQ(centre.Main, 12);
    EXPECT_EQ(centre.Below, 9);
    EXPECT_EQ(centre.Height, 30);
    EXPECT_EQ(centre.Children[0]->Y, 9);  // characters rest on the bottom of the main band
    EXPECT_EQ(centre.Children[1]->Y, 0);
    const TWdRow& sides = *f.pages[0]->Row(1);
    EXPECT_EQ(sides.Above, 4);
    EXPECT_EQ(sides.Below, 8);
    EXPECT_EQ(sides.Y, 30);
    EXPECT_EQ(sides.Children[1]->Y, 4);           // TOP: at the top of the main band
    EXPECT_EQ(sides.Children[2]->Y, 0);           // BOTTOM: resting on its bottom
    EXPECT_EQ(sides.Children[3]->GetWidth(), 0);  // a missing picture takes no room
}

TEST(Layout, AlignmentIndentAndWidth) {
    TLayoutFixture f;
    f.text.PageWidth = 120;
    f.Rows(
        {"<DIV ALIGN=RIGHT>ab<BR></DIV><DIV ALIGN=CENTER>c</DIV><BR>あ<INDENT>いうえおかきくけこさ"
         "<UNDENT><BR>し"});
    const auto x = [&](int row, int glyph) { return f.pages[0]->Row(row)->Children[glyph]->X; };
    EXPECT_EQ(x(0, 0), 96);  // right: 120 - 24
    EXPECT_EQ(x(1, 0), 54);  // centre: (120 - 12) / 2
    EXPECT_EQ(x(2, 1), 12);
    // The wrapped rest of an indented row starts at the indent, after a blank of that width.
    EXPECT_EQ(f.pages[0]->Row(3)->Children[0]->GetWidth(), 12);
    EXPECT_EQ(x(3, 1), 12);
    EXPECT_EQ(x(4, 0), 0);
    // Without a width, rows never wrap and the widest one sets it.
    TLayoutFixture g;
    g.Rows({"abc<BR>abcdefgh<BR>a"});
    EXPECT_EQ(g.text.PageWidth, 96);
}

// A picture aligned LEFT (only glyph streams hold one) keeps its place at the side; the rows it
// spans start beside it, and a picture taller than the page stays on its page.
TEST(Layout, FloatingPicturesPushTheRowsBesideThem) {
    TLayoutFixture f;
    f.text.PageWidth = 100;
    f.text.PageHeight = 30;
    f.text.ParseMarkup(Lines({"あいうえおかきくけこさし"}));
    auto picture = std::make_unique<TWdImg>(&f.text);
    picture->Source = "pic-30x40";
    picture->VAlign = kAlignLeft;
    f.text.InsertGlyph(0, std::move(picture));
    f.text.LayoutPages(f.pages, 0, -1);
    ASSERT_EQ(f.pages.size(), 2u);
    const TWdRow& first = *f.pages[0]->Row(0);
    EXPECT_EQ(first.Children[0]->X, 0);
    EXPECT_EQ(first.RowLeft, 30);
    EXPECT_EQ(first.Children[1]->X, 30);  // five characters fit beside the picture
    EXPECT_EQ(first.GetChildCount(), 6);
    EXPECT_EQ(f.pages[0]->Row(1)->Children[0]->X, 30);
    EXPECT_EQ(f.pages[1]->Row(0)->RowLeft, 0);  // the next page starts clear of it
}

TEST(Layout, CharactersTakeSquareCells) {
    TLayoutFixture f;
    f.text.DefaultBorder = 2;
    f.Rows({"a<FONT SIZE=20 SHADOW=3><I>x</I><RUBY VALUE=r>y</RUBY></FONT>"});
    const auto& row = f.pages[0]->Row(0)->Children;
    EXPECT_EQ(row[0]->GetWidth(), 16);  // 12 + 2 * 2
    EXPECT_EQ(row[1]->GetWidth(), 31);  // 20 + 20 / 5 + 4 + 3
    EXPECT_EQ(row[1]->GetHeight(), 27);
    EXPECT_EQ(row[2]->GetHeight(), 37);  // 20 + 10 ruby + 4 + 3
}

// A history lays rows out one below the other at offsets from save data, and a window stands
// wherever a save puts it: positions stay within int32.
TEST(Layout, RowsMovedFarDownAndWindowsFarOutKeepTheirGlyphsPositions) {
    TLayoutFixture f;
    f.Rows({"a<FONT SIZE=20>b</FONT>"});
    TWdPage display(&f.text);
    display.TakeRows(*f.pages[0], INT32_MAX - 1);
    const TWdGlyph& a = *display.Row(0)->Children[0];  // 8 below the top of its row
    EXPECT_EQ(a.GetPageY(), TWdPage::kMaxRowOffset + 8);
    f.text.OriginX = INT32_MAX - 4;
    f.text.OriginY = INT32_MAX - 4;
    EXPECT_EQ(display.Row(0)->Children[1]->GetScreenX(), INT32_MAX);
    EXPECT_EQ(a.GetScreenY(), INT32_MAX);
}

}  // namespace
}  // namespace kiso
