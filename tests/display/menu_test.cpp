// Menus: the list box's layout, frame cells, rows, scroll bar and check marks in the box font;
// the hovered item under the pointer and the keys; choosing and cancelling; opening and closing;
// the real font with Shift-JIS items; the save blocks.
#include "display/menu.h"

#include <gtest/gtest.h>

#include "../render/blend_oracle.h"
#include "base/cp932.h"
#include "controls_fixture.h"
#include "platform/sdl/ftfontbackend.h"

namespace kiso {
namespace {

using testing::ControlsTest;
using testing::GetInt;
using testing::GetStr;
using testing::SetInt;
using testing::SetStr;
using Log = std::vector<std::string>;

constexpr int32_t kRed = 0x0000FF, kGreen = 0x00FF00;  // 0x00BBGGRR
constexpr uint32_t kRedPixel = 0xFF0000, kGreenPixel = 0x00FF00;
constexpr uint32_t kCheckOff = 0x101010, kCheckOn = 0x202020;
constexpr uint32_t kScroll[7] = {0x010000, 0x020000, 0x030000, 0x040000,
                                 0x050000, 0x060000, 0x070000};

constexpr const char* kTenItems = "A\r\nB\r\nC\r\nD\r\nE\r\nF\r\nG\r\nH\r\nI\r\nJ";

class MenuTest : public ControlsTest {
  protected:
    MenuTest() {
        files_["check.brm"] = testing::CellStrip({kCheckOff, kCheckOn}, 5, 5);
        files_["scroll.brm"] = testing::CellStrip(
            {kScroll[0], kScroll[1], kScroll[2], kScroll[3], kScroll[4], kScroll[5], kScroll[6]}, 4,
            5);
    }

    // An open menu of the items at (left, top), in the box font of 12 without smoothing, red and
    // green when hovered, every handler set; laid out and its opening events taken.
    TKisoMenu& Menu(const char* items, int32_t rows, int32_t left = 10, int32_t top = 5) {
        auto& m = Make<TKisoMenu>(LT_MENU, "m");
        SetInt(m, PR_LEFT, left);
        SetInt(m, PR_TOP, top);
        SetInt(m, PR_FONTHEIGHT, 12);
        SetInt(m, PR_ANTIALIAS, 0);
        SetInt(m, PR_ALPHA, 255);
        SetInt(m, PR_COLOR, -1);
        SetInt(m, PR_ROWCOUNT, rows);
        SetInt(m, PR_FONTCOLOR, kRed);
        SetInt(m, PR_FONTHOVERCOLOR, kGreen);
        SetInt(m, PR_HOVERCOLOR, -1);
        SetInt(m, PR_HANDLEKEY, 1);
        for (uint8_t id : {PR_ONSELECT, PR_ONMAPIN, PR_ONMAPOUT, PR_ONOPENING, PR_ONOPENED,
                           PR_ONCLOSING, PR_ONCLOSED})
            SetStr(m, id, "h");
        SetStr(m, PR_TEXT, items);
        m.SetPlayState(TKisoMenu::kOpen);
        Frame();
        Drain();
        return m;
    }
};

TEST_F(MenuTest, TheLayoutAddsLabelsFrameCellsMarginsAndTheScrollAndCheckColumns) {
    // Frame cells: corners 3 x 3, the middle column 1 x 3, the middle row 3 x 1.
    files_["corner.brm"] = testing::CellStrip({0x0A0A0A}, 3, 3);
    files_["edge_h.brm"] = testing::CellStrip({0x0B0B0B}, 1, 3);
    files_["edge_v.brm"] = testing::CellStrip({0x0C0C0C}, 3, 1);
    struct Case {
        const char* what;
        std::function<void(TKisoMenu&)> set;
        int32_t width, height;
    };
    const Case cases[] = {
        // The widest label (3 characters of 6) and three rows of 12.
        {"plain", [](TKisoMenu&) {}, 18, 36},
        {"frame",
         [](TKisoMenu& m) {
             SetInt(m, PR_BORDERWIDTH, 1);
             SetInt(m, PR_MARGINX, 2);
             SetInt(m, PR_MARGINY, 1);
             SetInt(m, PR_LINESPACE, 2);
             for (int cell : {0, 2, 6, 8})
                 SetStr(m, PR_BORDERSOURCETL + cell, "corner.brm");
             SetStr(m, PR_BORDERSOURCETC, "edge_h.brm");
             SetStr(m, PR_BORDERSOURCEBC, "edge_h.brm");
             SetStr(m, PR_BORDERSOURCECL, "edge_v.brm");
             SetStr(m, PR_BORDERSOURCECR, "edge_v.brm");
         },
         18 + 2 + 3 + 3 + 4, 3 * 12 + 2 * 2 + 2 + 3 + 3 + 2},
        // Two rows of three items: the scroll column; and the check column.
        {"scroll and check",
         [](TKisoMenu& m) {
             SetInt(m, PR_ROWCOUNT, 2);
             SetStr(m, PR_SCROLLSOURCE, "scroll.brm");
             SetStr(m, PR_CHECKSOURCE, "check.brm");
         },
         18 + 4 + 5, 2 * 12},
        // An outline widens every character and heightens the rows by twice its width.
        {"outline", [](TKisoMenu& m) { SetInt(m, PR_FONTBORDER, 1); }, 3 * 8, 3 * 14},
        {"hover shadow", [](TKisoMenu& m) { SetInt(m, PR_FONTHOVERSHADOW, 3); }, 3 * 9, 3 * 15},
    };
    for (const Case& c : cases) {
        TKisoMenu& m = Menu("AB\r\nC\r\nDEF", 3);
        c.set(m);
        Frame();
        EXPECT_EQ(m.Width(), c.width) << c.what;
        EXPECT_EQ(m.Height(), c.height) << c.what;
        list_->Release(m);
    }
}

TEST_F(MenuTest, RowsHighlightAndCheckMarksDrawWhereTheLayoutPutsThem) {
    TKisoMenu& m = Menu("A\r\nB\r\nC", 3);
    SetInt(m, PR_BORDERWIDTH, 1);
    SetInt(m, PR_BORDERCOLOR, 0x123456);
    SetInt(m, PR_COLOR, 0x202020);
    SetInt(m, PR_MARGINX, 2);
    SetInt(m, PR_MARGINY, 3);
    SetInt(m, PR_LINESPACE, 4);
    SetInt(m, PR_HOVERCOLOR, 0x505050);
    SetStr(m, PR_CHECKSOURCE, "check.brm");
    m.SetItemChecked(1, true);
    m.SetItemChecked(2, true);
    Frame();
    // 6 + 2 + 4 + 5 wide, 3 rows of 12 + 2 spaces of 4 + 2 + 6 high.
    ASSERT_EQ(m.Width(), 17);
    ASSERT_EQ(m.Height(), 52);
    m.SetHovered(1);
    Redraw(m);
    const test::Channels ch{surface_.PixelFormat()};
    auto inked = [&](int x, int y, uint32_t under, uint32_t ink) {
        return ch.Same(surface_.GetPixel(x, y), ch.Mix(under, ink, 254));
    };
    // The screen rectangle (10, 5)-(27, 57) framed, the inside filled.
    EXPECT_EQ(Pixel(10, 5), 0x563412u);
    EXPECT_EQ(Pixel(26, 56), 0x563412u);
    EXPECT_EQ(Pixel(25, 10), 0x202020u);
    // Rows from (x0, y) = (2 + 11 + 5, 3 + 6) = (18, 9), every 16 pixels; the box font's
    // letters ink 4 x 8 pixels from (1, 2) of their cell, corners left out.
    EXPECT_TRUE(inked(20, 12, 0x202020, kRedPixel));
    EXPECT_TRUE(inked(20, 44, 0x202020, kRedPixel));
    // The hovered row: highlighted from (12, 23), 2 * 2 + 6 + 5 - 2 wide and 12 + 2 * 2 high,
    // its label in the hover colour.
    for (auto [x, y] : {std::pair{12, 23}, {24, 38}, {19, 27}})
        EXPECT_EQ(Pixel(x, y), 0x505050u) << x << "," << y;
    for (auto [x, y] : {std::pair{11, 23}, {25, 23}, {12, 22}, {12, 39}})
        EXPECT_EQ(Pixel(x, y), 0x202020u) << x << "," << y;
    EXPECT_TRUE(inked(20, 28, 0x505050, kGreenPixel));
    // Check marks left of the labels, centred in the row: lit on the hovered row.
    EXPECT_EQ(Pixel(13, 28), kCheckOn);
    EXPECT_EQ(Pixel(17, 32), kCheckOn);
    EXPECT_EQ(Pixel(13, 44), kCheckOff);
    EXPECT_EQ(Pixel(13, 12), 0x202020u);
    // A menu below alpha 1 draws nothing at all.
    SetInt(m, PR_ALPHA, 0);
    Redraw(m);
    EXPECT_EQ(Pixel(10, 5), kBackground);
}

// The middle column's top cell and the middle row's left cell span the frame: their tiles start
// at the span's start, centred (cut evenly at both ends) or flush with its end.
TEST_F(MenuTest, FrameCellsTileFromTheirAlignment) {
    constexpr uint32_t kMark = 0x0000F0, kFill = 0x000080;
    files_["corner.brm"] = testing::CellStrip({0x0A0A0A}, 3, 3);
    files_["top.brm"] = testing::CellStrip({kMark, kFill, kFill, kFill, kFill}, 1, 3);
    TBrimFrameList left_list;
    auto frame = std::make_unique<TBrimFrame>();
    frame->delay = 100;
    frame->picture = std::make_unique<TDIBX>(3, 5, 32);
    frame->picture->Fill(kFill);
    for (int x = 0; x < 3; ++x)
        frame->picture->SetPixel(x, 0, kMark);
    left_list.AddFrame(std::move(frame));
    files_["left.brm"] = WriteBrim(left_list);
    struct Case {
        int32_t align;
        std::vector<int> columns, rows;  // where the marks land, from the span's start
    };
    const Case cases[] = {
        {0, {0, 5, 10}, {0, 5, 10}},
        {1, {4, 9}, {4, 9}},
        {2, {2, 7, 12}, {3, 8}},
    };
    for (const Case& c : cases) {
        // One item "A" with the check column and a margin of 1: 6 + 3 + 3 + 2 + 5 = 19 wide, a
        // middle span of 13; 12 + 3 + 3 high, a middle row of 12.
        TKisoMenu& m = Menu("A", 1, 0, 0);
        SetStr(m, PR_CHECKSOURCE, "check.brm");
        SetInt(m, PR_MARGINX, 1);
        for (int cell : {0, 2, 6, 8})
            SetStr(m, PR_BORDERSOURCETL + cell, "corner.brm");
        SetStr(m, PR_BORDERSOURCETC, "top.brm");
        SetStr(m, PR_BORDERSOURCECL, "left.brm");
        SetInt(m, PR_BORDERHALIGNT, c.align);
        SetInt(m, PR_BORDERVALIGNL, c.align);
        Frame();
        ASSERT_EQ(m.Width(), 19);
        ASSERT_EQ(m.Height(), 18);
        Redraw(m);
        std::vector<int> columns, rows;
        for (int i = 0; i < 13; ++i) {
            if (Pixel(3 + i, 0) == kMark) columns.push_back(i);
            if (Pixel(0, 3 + i) == kMark && i < 12) rows.push_back(i);
        }
        EXPECT_EQ(columns, c.columns) << c.align;
        EXPECT_EQ(rows, c.rows) << c.align;
        list_->Release(m);
    }
}

TEST_F(MenuTest, KeysMoveTheHoveredItemAndScrollItIntoView) {
    struct Case {
        std::vector<int32_t> keys;
        int32_t hovered, top;
    };
    const Case cases[] = {
        {{40}, 0, 0},
        {{40, 34}, 4, 1},  // Page Down makes item 4 the last row shown
        {{34, 34, 34}, 8, 5},
        {{34, 34, 34, 34}, 9, 6},
        {{38}, 9, 6},      // Up from none: the last item
        {{38, 40}, 9, 6},  // Down on the last item: nothing
        {{33}, 9, 6},
        {{38, 33}, 5, 5},
        {{38, 33, 33, 33}, 0, 0},
        {{40, 38}, 0, 0},  // Up on the first item: nothing
    };
    for (const Case& c : cases) {
        TKisoMenu& m = Menu(kTenItems, 4);
        for (int32_t key : c.keys)
            Tap(key);
        EXPECT_EQ(m.Hovered(), c.hovered) << c.keys.size() << " keys, first " << c.keys[0];
        EXPECT_EQ(GetInt(m, PR_TOPINDEX), c.top) << c.keys.size() << " keys, first " << c.keys[0];
        list_->Release(m);
    }
}

TEST_F(MenuTest, ThePointerReportsTheItemsItEntersAndLeavingTheList) {
    TKisoMenu& m = Menu(kTenItems, 4);
    SetInt(m, PR_TOPINDEX, 2);
    list_->MouseMoveTo(12, 5 + 1);
    Frame();
    EXPECT_EQ(Drain(), (Log{"m MAPIN C,2"}));
    SetInt(m, PR_INDEX, 7);
    list_->MouseMoveTo(12, 5 + 3 * 12 + 1);
    Frame();
    EXPECT_EQ(Drain(), (Log{"m MAPIN F,5"}));
    EXPECT_EQ(GetInt(m, PR_INDEX), -1);
    list_->MouseMoveTo(80, 60);
    Frame();
    EXPECT_EQ(Drain(), (Log{"m MAPOUT F,5"}));
    EXPECT_EQ(m.Hovered(), -1);
}

TEST_F(MenuTest, AChoiceSetsTheSelectionBeforeItsEventAndAutoScrapClosesAtOnce) {
    TKisoMenu& m = Menu(kTenItems, 4);
    SetInt(m, PR_AUTOSCRAP, 1);
    const int32_t handle = m.Handle();
    Tap(40);
    Tap(40);
    Drain();
    list_->SetKeyState(13, true);
    list_->SetKeyPushed(13);
    list_->ProcessInput(15);
    EXPECT_EQ(Drain(), (Log{"select B,1", "m SELECT B,1"}));
    EXPECT_EQ(GetInt(m, PR_INDEX), 1);
    EXPECT_TRUE(m.IsBusy());
    // The closing events come at the next update; the menu waits until they have run.
    list_->Update();
    list_->Update();
    for (int i = 0; i < 3; ++i) {
        list_->Update();
        EXPECT_EQ(list_->Resolve(handle), &m);
    }
    EXPECT_EQ(Drain(), (Log{"m CLOSING", "m CLOSED"}));
    list_->Update();
    EXPECT_EQ(list_->Resolve(handle), nullptr);
}

TEST_F(MenuTest, AClickOnAnItemChoosesIt) {
    TKisoMenu& m = Menu(kTenItems, 4);
    Click(12, 5 + 2 * 12 + 3);
    EXPECT_EQ(Drain(), (Log{"m MAPIN C,2", "select C,2", "m SELECT C,2"}));
    EXPECT_FALSE(m.IsBusy());
    EXPECT_EQ(GetInt(m, PR_INDEX), 2);
}

// A right click anywhere, or Escape, closes a menu that closes on a right click: the selection
// is emptied on a right click, the closing is animated, and the menu goes after its handlers.
TEST_F(MenuTest, RightClickAndEscapeCancel) {
    for (bool escape : {false, true}) {
        TKisoMenu& m = Menu(kTenItems, 4);
        SetInt(m, PR_RCLICKSCRAP, 1);
        SetInt(m, PR_DELAY, 30);
        const int32_t handle = m.Handle();
        if (escape) {
            Tap(27);
        } else {
            list_->MouseMoveTo(90, 60);
            list_->MouseDown(1);
            list_->MouseUp();
            Frame();
        }
        EXPECT_EQ(m.GetPlayState(), TKisoMenu::kClosing) << escape;
        EXPECT_EQ(Drain(), escape ? Log{} : Log{"select ,-1"});
        Frame();
        EXPECT_EQ(Drain(), (Log{"m CLOSING"}));
        Frame();
        EXPECT_EQ(m.Height(), 48 - 15 * 48 / 30);
        Frame();
        EXPECT_EQ(Drain(), (Log{"m CLOSED"}));
        Frame();
        EXPECT_EQ(list_->Resolve(handle), nullptr) << escape;
    }
}

TEST_F(MenuTest, OpeningGrowsThroughHalfToFullHeight) {
    auto& m = Make<TKisoMenu>(LT_MENU, "m");
    SetInt(m, PR_FONTHEIGHT, 12);
    SetInt(m, PR_ROWCOUNT, 4);
    SetInt(m, PR_DELAY, 200);
    for (uint8_t id : {PR_ONOPENING, PR_ONOPENED, PR_ONCLOSING, PR_ONCLOSED})
        SetStr(m, id, "h");
    SetStr(m, PR_TEXT, kTenItems);
    m.SetPlayState(TKisoMenu::kOpening);
    EXPECT_EQ(m.GetPlayState(), TKisoMenu::kOpening);
    Frame();
    EXPECT_EQ(m.Height(), 0);
    EXPECT_EQ(GetInt(m, PR_ORIGHEIGHT), 48);
    EXPECT_EQ(Drain(), (Log{"m OPENING"}));
    Frame();  // the clock starts here
    for (int t = 15; t < 200; t += 15) {
        Frame();
        EXPECT_EQ(m.Height(), t * 48 / 200) << t;
    }
    Frame();
    EXPECT_EQ(m.Height(), 48);
    EXPECT_EQ(Drain(), (Log{"m OPENED"}));
    // The state kept is the one asked for, so asking to open again starts the opening over;
    // closing at once empties the menu and reports both events.
    m.SetPlayState(TKisoMenu::kOpening);
    Frame();
    EXPECT_EQ(m.Height(), 0);
    EXPECT_EQ(Drain(), (Log{"m OPENING"}));
    m.SetPlayState(TKisoMenu::kClosed);
    EXPECT_EQ(m.Height(), 0);
    EXPECT_EQ(Drain(), (Log{"m CLOSING", "m CLOSED"}));
}

TEST_F(MenuTest, ScrollButtonsRepeatTracksPageAndTheThumbDrags) {
    TKisoMenu& m = Menu(kTenItems, 4);
    SetStr(m, PR_SCROLLSOURCE, "scroll.brm");
    Frame();
    // The scroll column is the last 4 pixels of the 6 + 4 wide menu at (10, 5), 48 high: the up
    // button from the top, the down button ending at the bottom, the thumb below the up button.
    ASSERT_EQ(m.Width(), 10);
    Redraw(m);
    EXPECT_EQ(Pixel(17, 5), kScroll[0]);
    EXPECT_EQ(Pixel(17, 52), kScroll[2]);
    EXPECT_EQ(Pixel(17, 10), kScroll[6]);
    EXPECT_EQ(Pixel(17, 20), kScroll[4]);
    // The down button held: a row at once, then at 300 ms and every 50 ms.
    list_->MouseMoveTo(17, 50);
    Frame();
    list_->MouseDown(0);
    std::vector<int> steps;
    for (int t = 0; t <= 360; t += 15) {
        const int32_t before = GetInt(m, PR_TOPINDEX);
        Frame();
        if (GetInt(m, PR_TOPINDEX) != before) steps.push_back(t);
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 300, 360}));
    Redraw(m);
    EXPECT_EQ(Pixel(17, 52), kScroll[3]);
    list_->MouseUp();
    Frame();
    EXPECT_EQ(m.PressState(), TKisoMenu::kNoPress);
    // The upper track pages up by the rows shown.
    SetInt(m, PR_TOPINDEX, 6);
    Click(17, 12);
    EXPECT_EQ(GetInt(m, PR_TOPINDEX), 2);
    // The thumb follows the pointer: a travel of 48 - 3 * 5 = 33 pixels over 6 positions.
    SetInt(m, PR_TOPINDEX, 0);
    list_->MouseMoveTo(17, 12);
    Frame();
    list_->MouseDown(0);
    Frame();
    list_->MouseMoveTo(17, 12 + 17);
    Frame();
    EXPECT_EQ(GetInt(m, PR_TOPINDEX), 3);
    list_->MouseMoveTo(17, 60);
    Frame();
    EXPECT_EQ(GetInt(m, PR_TOPINDEX), 6);
    list_->MouseUp();
    Frame();
}

TEST_F(MenuTest, ChecksReadFalseOutsideTheItemsAndANewTextClearsThem) {
    TKisoMenu& m = Menu("A\r\nB", 2);
    m.SetItemChecked(1, true);
    m.SetItemChecked(2, true);
    m.SetItemChecked(-1, true);
    EXPECT_TRUE(m.GetItemChecked(1));
    EXPECT_FALSE(m.GetItemChecked(2));
    EXPECT_FALSE(m.GetItemChecked(-1));
    // Control characters at the ends of the text are dropped; a changed text starts over.
    SetStr(m, PR_TEXT, "\t\r\nA\r\nB\r\nC\x01");
    EXPECT_EQ(GetStr(m, PR_TEXT), "A\r\nB\r\nC");
    EXPECT_EQ(GetInt(m, PR_COUNT), 3);
    EXPECT_FALSE(m.GetItemChecked(1));
}

// A ten-item menu in the real font (IPAGothic standing in for ＭＳ ゴシック) with Shift-JIS
// items, driven by keys as a reader would drive it.
TEST(RealFontMenu, KeysChooseAShiftJisItemAndTheMenuOpensOverItsDelay) {
    auto fonts = platform::OpenFreeTypeFonts();
    ASSERT_TRUE(fonts->HasFont()) << "IPAGothic is not installed";
    TFontPixelManager glyphs(fonts.get());
    TTextContext text;
    text.glyphs = &glyphs;
    TBrimMan cache([](std::string_view) -> std::string { throw EKisoError("no files"); }, 0);
    TImageContext context;
    context.cache = &cache;
    context.text = &text;
    auto list = std::make_unique<TKisoBaseList>();
    TImageContext::Attach(list.get(), &context);
    list->SetSize(640, 480);
    std::vector<std::string> log;
    list->select = [&](std::string_view s, int32_t i) {
        log.push_back("select " + std::string(s) + "," + std::to_string(i));
    };
    const char* utf8_items[] = {"はい",       "いいえ", "たぶん", "あとで", "窓を開ける",
                                "扉を閉める", "北へ",   "南へ",   "東へ",   "西へ行く"};
    std::string items;
    for (const char* item : utf8_items)
        items += (items.empty() ? "" : "\r\n") + Utf8ToCp932(item);
    auto& m = dynamic_cast<TKisoMenu&>(
        testing::NewControl(*list, LT_MENU, "choice", &list->ActiveBase(), 100, 50));
    SetStr(m, PR_FONTNAME, Utf8ToCp932("ＭＳ ゴシック"));
    SetInt(m, PR_FONTHEIGHT, 24);
    SetInt(m, PR_ROWCOUNT, 4);
    SetInt(m, PR_LINESPACE, 4);
    SetInt(m, PR_DELAY, 200);
    SetInt(m, PR_HANDLEKEY, 1);
    SetInt(m, PR_ALPHA, 255);
    for (uint8_t id : {PR_ONSELECT, PR_ONMAPIN, PR_ONOPENING, PR_ONOPENED})
        SetStr(m, id, "h");
    SetStr(m, PR_TEXT, items);
    m.SetPlayState(TKisoMenu::kOpening);
    auto frame = [&](int32_t ms = 15) {
        context.frame_elapsed_ms = ms;
        context.tick_count += ms;
        list->ProcessInput(ms);
        for (const TTimerData& e : list->Events().Entries()) {
            std::string line = std::string(PropInfo(e.id).constant).substr(5);
            for (size_t i = 0; i < e.arguments.size(); ++i)
                line += (i == 0 ? " " : ",") + e.arguments[i];
            log.push_back(line);
        }
        list->Events().Clear();
        list->Update();
    };
    // Four rows of 24 with three spaces of 4.
    const int32_t full = 4 * 24 + 3 * 4;
    frame();
    EXPECT_EQ(m.Height(), 0);
    frame();
    for (int t = 15; t <= 90; t += 15)
        frame();
    frame(10);
    EXPECT_EQ(m.Height(), full / 2);
    for (int t = 0; t < 100; t += 25)
        frame(25);
    EXPECT_EQ(m.Height(), full);
    const int32_t widest = m.Width();
    EXPECT_GE(widest, 5 * 24 - 2);  // 窓を開ける, five full-width characters
    for (int32_t key : {40, 34, 13}) {
        list->SetKeyState(key, true);
        list->SetKeyPushed(key);
        frame();
        list->SetKeyState(key, false);
    }
    frame();
    EXPECT_EQ(GetInt(m, PR_TOPINDEX), 1);
    const std::string chosen = Utf8ToCp932("窓を開ける");
    ASSERT_EQ(chosen, "\x91\x8B\x82\xF0\x8A\x4A\x82\xAF\x82\xE9");
    const std::string first = Utf8ToCp932("はい");
    EXPECT_EQ(log, (std::vector<std::string>{"OPENING", "OPENED", "MAPIN " + first + ",0",
                                             "MAPIN " + chosen + ",4", "select " + chosen + ",4",
                                             "SELECT " + chosen + ",4"}));
    // The labels are drawn: the rows of the menu are not all background.
    TDIBX surface(640, 480, 32);
    surface.Fill(0);
    m.Draw(surface);
    int inked = 0;
    for (int y = 50; y < 50 + full; ++y) {
        for (int x = 100; x < 100 + widest; ++x)
            inked += (surface.GetPixel(x, y) & 0xFFFFFF) != 0;
    }
    EXPECT_GT(inked, 200);
    list.reset();
}

// The list-box block after the control block, then the menu's; the versions that gate fields.
TEST_F(MenuTest, SaveBlocksOfEveryVersion) {
    for (int32_t version : {103, 104, 130, 131, 133, 134, 138}) {
        test::Bytes b;
        testing::PutControlBlock(b, "m", 0, 0, version);
        testing::PutLabelSettings(b, version);
        testing::PutLabelSettings(b, version);
        b.Str("A\r\nB\r\nC");
        b.I32(2).I32(255).I32(1).I32(1).I32(0).I32(7).I32(2);  // spaces, alpha, margins, border
        for (int cell = 0; cell < 9; ++cell)
            b.Str("").U8(cell == 1 ? 2 : 0).U8(cell == 4 ? 1 : 0);
        b.Str("scroll.brm").Str("check.brm").I32(1);
        if (version < 104) b.U8(0xEE);
        b.U8(1).U8(0).U8(1).U8(0).Str("sel").U8(0).I32(-1).I32(0);
        if (version > 130) b.Str("idle");
        if (version > 133) b.Str("in").Str("out");
        b.I32(100).I32(0x333333).U8(1).U8(1).U8(TKisoMenu::kOpen);
        b.Str("opening").Str("opened").Str("closing").Str("closed");
        auto& m = dynamic_cast<TKisoMenu&>(Load(LT_MENU, b.out, version));
        EXPECT_EQ(GetStr(m, PR_TEXT), "A\r\nB\r\nC");
        EXPECT_EQ(GetInt(m, PR_TOPINDEX), 1);
        EXPECT_EQ(GetInt(m, PR_HALIGN), 1);
        EXPECT_EQ(GetInt(m, PR_BORDERHALIGNT), 2);
        EXPECT_EQ(GetInt(m, PR_BORDERVALIGNC), 1);
        EXPECT_TRUE(m.GetItemChecked(1));
        EXPECT_FALSE(m.GetItemChecked(0));
        EXPECT_EQ(GetStr(m, PR_ONIDLE), version > 130 ? "idle" : "") << version;
        EXPECT_EQ(GetStr(m, PR_ONMAPOUT), version > 133 ? "out" : "") << version;
        EXPECT_EQ(GetStr(m, PR_ONCLOSED), "closed");
        // Laid out as it is read: 6 + 2 + 4 + 5 wide, two rows of 12 and a space of 2, and 2.
        EXPECT_EQ(m.Width(), 17);
        EXPECT_EQ(m.Height(), 28);
        EXPECT_EQ(m.FullHeight(), 28);
        list_->Release(m);
    }
}

TEST_F(MenuTest, SaveLoadSaveGivesTheSameBytes) {
    TKisoMenu& m = Menu(kTenItems, 4);
    SetStr(m, PR_SCROLLSOURCE, "scroll.brm");
    SetStr(m, PR_CHECKSOURCE, "check.brm");
    SetStr(m, PR_BORDERSOURCECC, "missing.brm");
    SetInt(m, PR_BORDERVALIGNR, 2);
    SetInt(m, PR_FONTHOVERBORDER, 2);
    SetInt(m, PR_FONTSHADOWCOLOR, 0x445566);
    SetInt(m, PR_TOPINDEX, 3);
    SetInt(m, PR_DELAY, 120);
    m.SetItemChecked(9, true);
    Frame();
    const std::string bytes = Save(m);
    TKisoControl& copy = Load(LT_MENU, bytes, 138);
    EXPECT_EQ(Save(copy), bytes);
    EXPECT_EQ(GetInt(copy, PR_TOPINDEX), 3);
    EXPECT_TRUE(copy.GetItemChecked(9));
    EXPECT_EQ(copy.GetPlayState(), TKisoMenu::kOpen);
}

// Loading lays the menu out again: one saved halfway through closing closes from its full height,
// and goes once its handlers have run.
TEST_F(MenuTest, AMenuSavedWhileClosingClosesAfterLoading) {
    TKisoMenu& m = Menu(kTenItems, 4);
    SetInt(m, PR_DELAY, 60);
    m.SetPlayState(TKisoMenu::kClosing);
    Frame();
    Frame();
    ASSERT_EQ(m.Height(), 48 - 15 * 48 / 60);
    auto& copy = dynamic_cast<TKisoMenu&>(Load(LT_MENU, Save(m), 138));
    list_->Release(m);
    Drain();
    EXPECT_EQ(copy.Height(), 48);
    EXPECT_EQ(GetInt(copy, PR_ORIGHEIGHT), 48);
    const int32_t handle = copy.Handle();
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(Drain(), (Log{"m CLOSED"}));
    EXPECT_EQ(list_->Resolve(handle), nullptr);
}

}  // namespace
}  // namespace kiso
