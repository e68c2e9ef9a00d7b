// Sliders, scroll bars and gauges: their geometry and drawing, values by drag, buttons, bar
// presses and keys with the events only a user's change raises, the gauge's loss and fill, and
// the save blocks.
#include "display/slider.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "controls_fixture.h"
#include "display/gauge.h"

namespace kiso {
namespace {

using testing::ControlsTest;
using testing::GetInt;
using testing::GetStr;
using testing::SetInt;
using testing::SetStr;
using Log = std::vector<std::string>;

// Bar cells: empty and filled (or value and loss), each with its first column marked.
constexpr uint32_t kEmpty = 0x101010, kEmptyMark = 0x111111;
constexpr uint32_t kFilled = 0x202020, kFilledMark = 0x212121;
constexpr uint32_t kThumb[3] = {0x300000, 0x310000, 0x320000};
constexpr uint32_t kButtons[6] = {0x400000, 0x410000, 0x420000, 0x430000, 0x440000, 0x450000};

// A strip of two w x h cells, the first column of each in its mark.
std::string MarkedBar(int w, int h) {
    TBrimFrameList list;
    auto frame = std::make_unique<TBrimFrame>();
    frame->delay = 100;
    frame->picture = std::make_unique<TDIBX>(2 * w, h, 32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < 2 * w; ++x) {
            const bool first = x < w, mark = x % w == 0;
            frame->picture->SetPixel(
                x, y, first ? (mark ? kEmptyMark : kEmpty) : (mark ? kFilledMark : kFilled));
        }
    }
    list.AddFrame(std::move(frame));
    return WriteBrim(list);
}

class SliderTest : public ControlsTest {
  protected:
    SliderTest() {
        files_["bar.brm"] = MarkedBar(10, 4);
        files_["thumb.brm"] = testing::CellStrip({kThumb[0], kThumb[1], kThumb[2]}, 6, 8);
        files_["buttons.brm"] = testing::CellStrip(
            {kButtons[0], kButtons[1], kButtons[2], kButtons[3], kButtons[4], kButtons[5]}, 5, 6);
    }

    // A 0-100 slider (or scroll bar) at (0, 0) with every part, a bar of 200 and every handler.
    TKisoSlider& Slider(uint8_t kind = LT_SLIDER, int32_t orientation = 0) {
        auto& s = Make<TKisoSlider>(kind, kind == LT_SLIDER ? "slider" : "scroll");
        SetInt(s, PR_ORIENTATION, orientation);
        SetInt(s, PR_BARSIZE, 200);
        SetStr(s, PR_SOURCE, "bar.brm");
        SetStr(s, PR_THUMBSOURCE, "thumb.brm");
        SetStr(s, PR_BUTTONSOURCE, "buttons.brm");
        SetInt(s, PR_MAX, 100);
        SetInt(s, PR_ALPHA, 255);
        SetInt(s, PR_SMALLCHANGE, 1);
        SetInt(s, PR_LARGECHANGE, 10);
        SetInt(s, PR_HANDLEKEY, 1);
        for (uint8_t id : {PR_ONNOTIFY, PR_ONHOLD, PR_ONRELEASE})
            SetStr(s, id, "h");
        return s;
    }

    // The pixel values along row y from x0 to x1, one letter each: E/e empty (mark), F/f filled,
    // T thumb, B button, '.' anything else.
    std::string Row(int y, int x0, int x1) {
        std::string out;
        for (int x = x0; x < x1; ++x) {
            const uint32_t p = Pixel(x, y);
            const auto in = [p](const uint32_t* values, int n) {
                return std::find(values, values + n, p) != values + n;
            };
            out += p == kEmpty        ? 'E'
                   : p == kEmptyMark  ? 'e'
                   : p == kFilled     ? 'F'
                   : p == kFilledMark ? 'f'
                   : in(kThumb, 3)    ? 'T'
                   : in(kButtons, 6)  ? 'B'
                                      : '.';
        }
        return out;
    }
};

TEST_F(SliderTest, AHorizontalSliderPlacesItsPartsAndItsThumbByTheValue) {
    TKisoSlider& s = Slider();
    // 200 + a 6-pixel thumb + two 5-pixel buttons; as high as the thumb.
    EXPECT_EQ(s.Width(), 216);
    EXPECT_EQ(s.Height(), 8);
    SetInt(s, PR_VALUE, 50);
    EXPECT_EQ(s.ThumbPosition(), 100);
    EXPECT_EQ(s.BarRect(), (TRect{8, 2, 208, 6}));
    EXPECT_EQ(s.ThumbRect(), (TRect{105, 0, 111, 8}));
    EXPECT_EQ(s.ButtonRect(1), (TRect{211, 1, 216, 7}));
    Redraw(s);
    // Filled to the thumb, empty after it, one tile pattern from the left end of the bar.
    EXPECT_EQ(Row(3, 0, 24), "BBBBB...fFFFFFFFFFfFFFFF");
    EXPECT_EQ(Row(3, 96, 124), "FFfFFFFFFTTTTTTEEEEEEEeEEEEE");
    EXPECT_EQ(Row(3, 200, 216), "EEEEEEEE...BBBBB");
    EXPECT_EQ(Pixel(106, 0), kThumb[0]);
    EXPECT_EQ(Pixel(212, 2), kButtons[3]);
    // Without a range there is no thumb; without a bar picture nothing has a size.
    SetInt(s, PR_MAX, 0);
    EXPECT_EQ(s.ThumbPosition(), 0);
    Redraw(s);
    EXPECT_EQ(Row(3, 104, 112), "EEEEeEEE");
    SetStr(s, PR_SOURCE, "");
    EXPECT_EQ(s.Width(), 0);
    EXPECT_EQ(s.Height(), 0);
}

TEST_F(SliderTest, AVerticalSliderGrowsUpwardsAndAScrollBarRightwards) {
    TKisoSlider& v = Slider(LT_SLIDER, 1);
    EXPECT_EQ(v.Width(), 10);
    EXPECT_EQ(v.Height(), 200 + 8 + 12);
    struct Case {
        int32_t value, thumb_top;
    };
    for (const Case& c : {Case{0, 206}, Case{100, 6}, Case{25, 156}}) {
        SetInt(v, PR_VALUE, c.value);
        EXPECT_EQ(v.ThumbRect().Top, c.thumb_top) << c.value;
    }
    list_->Release(v);
    // The scroll bar leaves the thumb out of its length: the thumb travels 200 - 6 pixels.
    TKisoSlider& h = Slider(LT_SCROLLBAR);
    EXPECT_EQ(h.Width(), 210);
    SetInt(h, PR_VALUE, 50);
    EXPECT_EQ(h.ThumbPosition(), 97);
    EXPECT_EQ(h.BarRect(), (TRect{5, 2, 205, 6}));
    EXPECT_EQ(h.ThumbRect(), (TRect{102, 0, 108, 8}));
    Redraw(h);
    // Its track is split at the thumb's centre; both parts continue one pattern from the left.
    EXPECT_EQ(Row(3, 0, 20), "BBBBBeEEEEEEEEEeEEEE");
    EXPECT_EQ(Row(3, 100, 112), "EETTTTTTEEEE");
}

TEST_F(SliderTest, DraggingTheThumbTwoPixelsMovesTheValueByOne) {
    TKisoSlider& s = Slider();
    SetInt(s, PR_VALUE, 50);
    list_->MouseMoveTo(107, 4);
    Frame();
    Redraw(s);
    EXPECT_EQ(Pixel(106, 0), kThumb[1]);
    list_->MouseDown(0);
    Frame();
    EXPECT_EQ(s.PressState(), TKisoSlider::kDragging);
    Redraw(s);
    EXPECT_EQ(Pixel(106, 0), kThumb[2]);
    list_->MouseMoveTo(109, 4);
    Frame();
    EXPECT_EQ(GetInt(s, PR_VALUE), 51);
    list_->MouseMoveTo(400, 4);
    Frame();
    EXPECT_EQ(GetInt(s, PR_VALUE), 100);
    list_->MouseUp();
    Frame();
    EXPECT_EQ(Drain(),
              (Log{"slider HOLD", "slider NOTIFY 51", "slider NOTIFY 100", "slider RELEASE"}));
    // A value written by the script moves the thumb and raises nothing.
    SetInt(s, PR_VALUE, 10);
    EXPECT_EQ(s.ThumbPosition(), 20);
    EXPECT_EQ(Drain(), Log{});
}

TEST_F(SliderTest, APressOnTheBarJumpsTheSliderAndPagesTheScrollBar) {
    TKisoSlider& s = Slider();
    Click(58, 4);
    // The pointer 50 pixels into the bar is value 25, dragged from there.
    EXPECT_EQ(GetInt(s, PR_VALUE), 25);
    EXPECT_EQ(Drain(), (Log{"slider HOLD", "slider NOTIFY 25", "slider RELEASE"}));
    list_->Release(s);
    TKisoSlider& h = Slider(LT_SCROLLBAR);
    SetInt(h, PR_VALUE, 50);
    list_->MouseMoveTo(150, 4);
    Frame();
    list_->MouseDown(0);
    Frame();
    EXPECT_EQ(GetInt(h, PR_VALUE), 60);
    Redraw(h);
    EXPECT_EQ(Row(3, 140, 150), "FFFFFfFFFF");
    // Held, it pages at 300 ms and every 50 ms until the thumb reaches the pointer.
    for (int t = 10; t <= 400; t += 10)
        Frame(10);
    EXPECT_EQ(GetInt(h, PR_VALUE), 80);
    list_->MouseUp();
    Frame();
    EXPECT_EQ(Drain(), (Log{"scroll NOTIFY 60", "scroll NOTIFY 70", "scroll NOTIFY 80"}));
}

TEST_F(SliderTest, AHeldButtonRepeatsAtThePressAfter300MsAndEvery50Ms) {
    TKisoSlider& s = Slider();
    list_->MouseMoveTo(213, 4);
    Frame(10);
    list_->MouseDown(0);
    std::vector<int> changes;
    for (int t = 0; t <= 420; t += 10) {
        const int32_t before = GetInt(s, PR_VALUE);
        Frame(10);
        if (GetInt(s, PR_VALUE) != before) changes.push_back(t);
    }
    EXPECT_EQ(changes, (std::vector<int>{0, 300, 350, 400}));
    // Off the button the repeat stops; the first button lowers a horizontal value.
    list_->MouseMoveTo(100, 4);
    Frame(60);
    EXPECT_EQ(GetInt(s, PR_VALUE), 4);
    list_->MouseUp();
    Frame();
    Click(2, 4);
    EXPECT_EQ(GetInt(s, PR_VALUE), 3);
}

TEST_F(SliderTest, ArrowKeysMoveTheValueTheWayEachKindGrows) {
    struct Case {
        uint8_t kind;
        int32_t orientation;
        int32_t raise, lower;
    };
    const Case cases[] = {
        {LT_SLIDER, 0, 39, 37},
        {LT_SLIDER, 1, 38, 40},
        {LT_SCROLLBAR, 0, 39, 37},
        {LT_SCROLLBAR, 1, 40, 38},
    };
    for (const Case& c : cases) {
        TKisoSlider& s = Slider(c.kind, c.orientation);
        SetInt(s, PR_VALUE, 50);
        Frame();
        Tap(c.raise);
        EXPECT_EQ(GetInt(s, PR_VALUE), 51) << int(c.kind) << " " << c.orientation;
        Tap(c.lower);
        Tap(c.lower);
        EXPECT_EQ(GetInt(s, PR_VALUE), 49) << int(c.kind) << " " << c.orientation;
        list_->Release(s);
    }
}

// A scroll bar whose thumb is longer than its bar has no travel: the thumb rests at the start
// and a drag leaves the value. A range whose minimum is above its maximum reads the minimum.
TEST_F(SliderTest, NoTravelAndAnUpsideDownRangeAreHeld) {
    TKisoSlider& h = Slider(LT_SCROLLBAR);
    SetInt(h, PR_BARSIZE, 4);
    SetInt(h, PR_VALUE, 50);
    EXPECT_EQ(h.ThumbPosition(), 0);
    list_->MouseMoveTo(7, 4);
    Frame();
    list_->MouseDown(0);
    Frame();
    list_->MouseMoveTo(9, 4);
    Frame();
    EXPECT_EQ(GetInt(h, PR_VALUE), 50);
    list_->MouseUp();
    Frame();
    SetInt(h, PR_MIN, 10);
    SetInt(h, PR_MAX, 5);
    EXPECT_EQ(GetInt(h, PR_VALUE), 10);
}

TEST_F(SliderTest, SaveBlocksOfEveryVersion) {
    for (int32_t version : {118, 119, 127, 128, 138}) {
        for (uint8_t kind : {LT_SLIDER, LT_SCROLLBAR}) {
            // Laid out as it is read: the bar is 200 long, or the picture's 10.
            const int32_t bar = version > 127 ? 200 : 10;
            const int32_t width = bar + 10 + (kind == LT_SLIDER ? 6 : 0);
            test::Bytes b;
            testing::PutControlBlock(b, "s", width, 8, version);
            b.Str("bar.brm").Str("thumb.brm").Str("buttons.brm");
            b.I32(0).I32(100).I32(40).I32(5).I32(255).U8(0).U8(0);
            b.Str("notify").Str("hold").Str("release").Str("idle");
            if (version > 118) b.U8(1);
            if (version > 127) b.I32(200);
            if (kind == LT_SCROLLBAR) b.I32(20);
            TKisoControl& s = Load(kind, b.out, version);
            EXPECT_EQ(GetInt(s, PR_CAPTUREMASK), version > 118 ? 1 : 0) << version;
            EXPECT_EQ(GetInt(s, PR_BARSIZE), version > 127 ? 200 : 0) << version;
            EXPECT_EQ(s.Width(), width) << version;
            EXPECT_EQ(GetStr(s, PR_ONRELEASE), "release");
            EXPECT_EQ(GetInt(s, PR_LARGECHANGE), kind == LT_SCROLLBAR ? 20 : 1);
            if (version == 138) {
                EXPECT_EQ(Save(s), b.out);
            }
            list_->Release(s);
        }
    }
}

// --- Gauges

class GaugeTest : public ControlsTest {
  protected:
    GaugeTest() { files_["gauge.brm"] = MarkedBar(4, 3); }

    TKisoGauge& Gauge(int32_t orientation = 0) {
        auto& g = Make<TKisoGauge>(LT_GAUGE, "g");
        SetInt(g, PR_ORIENTATION, orientation);
        SetInt(g, PR_BARSIZE, 100);
        SetStr(g, PR_SOURCE, "gauge.brm");
        SetInt(g, PR_ALPHA, 255);
        SetInt(g, PR_MAX, 100);
        return g;
    }

    // The value pixels and loss pixels along the gauge.
    std::pair<int, int> Parts(TKisoGauge& g) {
        Redraw(g);
        int value = 0, loss = 0;
        for (int i = 0; i < 100; ++i) {
            const uint32_t p = g.Vertical() ? Pixel(1, i) : Pixel(i, 1);
            value += p == kEmpty || p == kEmptyMark;
            loss += p == kFilled || p == kFilledMark;
        }
        return {value, loss};
    }
};

TEST_F(GaugeTest, ADropShowsItsLossAndDrainsItAfterTheDelay) {
    TKisoGauge& g = Gauge();
    EXPECT_EQ(g.Width(), 100);
    EXPECT_EQ(g.Height(), 3);
    SetInt(g, PR_VALUE, 80);
    Frame();  // no duration: filled at once
    EXPECT_EQ(Parts(g), (std::pair{80, 0}));
    EXPECT_EQ(GetInt(g, PR_PLAYING), 0);
    SetInt(g, PR_DURATION, 1000);
    SetInt(g, PR_DELAY, 200);
    SetInt(g, PR_VALUE, 30);
    EXPECT_EQ(Parts(g), (std::pair{30, 50}));
    EXPECT_EQ(GetInt(g, PR_PLAYING), 1);
    // A range of 100 in 1000 ms drains 1 every 10 ms, after 200 ms.
    struct Tick {
        int t, loss;
    };
    int t = 0;
    for (const Tick& at :
         {Tick{200, 50}, Tick{210, 49}, Tick{300, 40}, Tick{690, 1}, Tick{700, 0}}) {
        for (; t < at.t; t += 10)
            Frame(10);
        EXPECT_EQ(Parts(g), (std::pair{30, at.loss})) << at.t;
    }
    EXPECT_EQ(GetInt(g, PR_PLAYING), 0);
    // A rise fills up at the same pace.
    SetInt(g, PR_VALUE, 60);
    for (int i = 0; i < 10; ++i)
        Frame(10);
    EXPECT_EQ(Parts(g), (std::pair{40, 0}));
    for (int i = 0; i < 20; ++i)
        Frame(10);
    EXPECT_EQ(Parts(g), (std::pair{60, 0}));
    // A second drop while the first drains keeps only the new loss.
    SetInt(g, PR_VALUE, 30);
    SetInt(g, PR_VALUE, 10);
    EXPECT_EQ(Parts(g), (std::pair{10, 20}));
}

TEST_F(GaugeTest, TheRangeSetsTheShareOfTheLength) {
    TKisoGauge& g = Gauge();
    SetInt(g, PR_MIN, 50);
    SetInt(g, PR_MAX, 150);
    SetInt(g, PR_VALUE, 100);
    Frame();
    EXPECT_EQ(Parts(g), (std::pair{50, 0}));
    // An empty range shows nothing.
    SetInt(g, PR_MAX, 50);
    EXPECT_EQ(Parts(g), (std::pair{0, 0}));
}

TEST_F(GaugeTest, ReverseStartsAtTheOtherEndWithMirroredTiles) {
    TKisoGauge& g = Gauge();
    SetInt(g, PR_VALUE, 10);
    Frame();
    Redraw(g);
    std::string row;
    for (int x = 0; x < 12; ++x)
        row += Pixel(x, 1) == kEmptyMark ? 'e' : Pixel(x, 1) == kEmpty ? 'E' : '.';
    EXPECT_EQ(row, "eEEEeEEEeE..");
    SetInt(g, PR_REVERSE, 1);
    Redraw(g);
    row.clear();
    for (int x = 88; x < 100; ++x)
        row += Pixel(x, 1) == kEmptyMark ? 'e' : Pixel(x, 1) == kEmpty ? 'E' : '.';
    EXPECT_EQ(row, "..EeEEEeEEEe");
    // Upright: from the bottom, and from the top when reversed.
    TKisoGauge& v = Gauge(1);
    SetStr(v, PR_NAME, "v");
    EXPECT_EQ(v.Width(), 4);
    EXPECT_EQ(v.Height(), 100);
    SetInt(v, PR_VALUE, 10);
    Frame();
    Redraw(v);
    EXPECT_EQ(Pixel(1, 89), kBackground);
    EXPECT_EQ(Pixel(1, 90), kEmpty);
    EXPECT_EQ(Pixel(1, 96), kEmpty);
    SetInt(v, PR_REVERSE, 1);
    Redraw(v);
    EXPECT_EQ(Pixel(1, 9), kEmpty);
    EXPECT_EQ(Pixel(1, 10), kBackground);
}

TEST_F(GaugeTest, SaveBlocksOfEveryVersion) {
    for (int32_t version : {124, 125, 127, 128, 138}) {
        test::Bytes b;
        testing::PutControlBlock(b, "g", version > 127 ? 60 : 4, 3, version);
        b.Str("gauge.brm").I32(0).I32(100).I32(40).I32(255).U8(0).U8(0);
        b.I32(500).I32(100).U8(1);
        if (version > 124) b.Str("idle");
        if (version > 127) b.I32(60);
        TKisoControl& g = Load(LT_GAUGE, b.out, version);
        EXPECT_EQ(GetStr(g, PR_ONIDLE), version > 124 ? "idle" : "") << version;
        EXPECT_EQ(g.Width(), version > 127 ? 60 : 4) << version;
        EXPECT_EQ(GetInt(g, PR_REVERSE), 1);
        EXPECT_EQ(GetInt(g, PR_PLAYING), 0);
        EXPECT_EQ(dynamic_cast<TKisoGauge&>(g).Shown(), 40);
        if (version == 138) {
            EXPECT_EQ(Save(g), b.out);
        }
        list_->Release(g);
    }
}

}  // namespace
}  // namespace kiso
