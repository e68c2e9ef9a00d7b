// Buttons: their four looks under the pointer, clicks by mouse and keys, radio groups, the
// caption, and their save blocks.
#include "display/button.h"

#include <gtest/gtest.h>

#include "controls_fixture.h"

namespace kiso {
namespace {

using testing::ControlsTest;
using testing::GetInt;
using testing::GetStr;
using testing::SetInt;
using testing::SetStr;
using Log = std::vector<std::string>;

constexpr uint32_t kNormal = 0x100000, kHover = 0x200000, kPressed = 0x300000, kClicked = 0x400000;

class ButtonTest : public ControlsTest {
  protected:
    ButtonTest() {
        files_["n.brm"] = testing::CellStrip({kNormal}, 20, 10);
        files_["h.brm"] = testing::CellStrip({kHover}, 20, 10);
        files_["p.brm"] = testing::CellStrip({kPressed}, 20, 10);
        files_["c.brm"] = testing::CellStrip({kClicked}, 20, 10, {100, 100});
    }

    // A 20 x 10 button at (left, 0) with the given looks and every handler a button raises.
    TKisoButton& Button(const char* name, int32_t left, bool all_looks = true) {
        auto& b = Make<TKisoButton>(LT_BUTTON, name);
        SetStr(b, PR_SOURCE, "n.brm");
        if (all_looks) {
            SetStr(b, PR_HOVERSOURCE, "h.brm");
            SetStr(b, PR_PRESSEDSOURCE, "p.brm");
            SetStr(b, PR_CLICKEDSOURCE, "c.brm");
        }
        SetStr(b, PR_ONNOTIFY, "notify");
        SetStr(b, PR_ONPLAYEND, "end");
        SetInt(b, PR_LEFT, left);
        return b;
    }

    uint32_t Look(TKisoButton& b) {
        Redraw(b);
        return Pixel(b.GetScreenLeft() + 1, 1);
    }
};

TEST_F(ButtonTest, LooksFollowThePointerAndTheClickedLookPlaysOnce) {
    TKisoButton& b = Button("b", 10);
    EXPECT_EQ(Look(b), kNormal);
    list_->MouseMoveTo(15, 5);
    Frame();
    EXPECT_EQ(b.GetStateIndex(), TKisoButton::kHover);
    EXPECT_EQ(Look(b), kHover);
    list_->MouseDown(0);
    Frame();
    EXPECT_EQ(b.PressState(), 1);
    EXPECT_EQ(Look(b), kPressed);
    // Held and dragged off, the button lets go of its look; back on, it takes it again.
    list_->MouseMoveTo(60, 40);
    Frame();
    EXPECT_EQ(b.GetStateIndex(), TKisoButton::kNormal);
    list_->MouseMoveTo(12, 2);
    Frame();
    EXPECT_EQ(b.GetStateIndex(), TKisoButton::kPressed);
    EXPECT_EQ(Drain(), Log{});
    list_->MouseUp();
    Frame();
    EXPECT_EQ(Drain(), Log{"b NOTIFY"});
    EXPECT_EQ(Look(b), kClicked);
    EXPECT_EQ(GetInt(b, PR_REPEAT), 0);
    // Two frames of 100 ms, played once from the update of the click's frame: the normal look is
    // back at the update that passes 200 ms.
    for (int t = 15; t < 195; t += 15) {
        Frame();
        EXPECT_EQ(b.GetStateIndex(), TKisoButton::kClicked) << t;
    }
    Frame();
    EXPECT_EQ(b.GetStateIndex(), TKisoButton::kNormal);
    EXPECT_EQ(GetInt(b, PR_REPEAT), 1);
    EXPECT_EQ(Drain(), Log{"b PLAYEND"});
}

TEST_F(ButtonTest, ALooksOnlyButtonStaysNormalAndWithAutoScrapGoesAfterItsClick) {
    for (bool scrap : {false, true}) {
        TKisoButton& b = Button("plain", 10, false);
        SetInt(b, PR_AUTOSCRAP, scrap);
        const int32_t handle = b.Handle();
        list_->MouseMoveTo(15, 5);
        Frame();
        EXPECT_EQ(b.GetStateIndex(), TKisoButton::kNormal);
        list_->MouseDown(0);
        Frame();
        EXPECT_EQ(b.GetStateIndex(), TKisoButton::kNormal);
        list_->MouseUp();
        Frame();
        EXPECT_EQ(Drain(), Log{"plain NOTIFY"}) << scrap;
        EXPECT_EQ(list_->Resolve(handle) == nullptr, scrap);
        if (!scrap) list_->Release(b);
    }
}

TEST_F(ButtonTest, AClickedAnimationWithAutoScrapEndsTheButton) {
    TKisoButton& b = Button("b", 10);
    SetInt(b, PR_AUTOSCRAP, 1);
    const int32_t handle = b.Handle();
    Click(15, 5);
    EXPECT_EQ(Drain(), Log{"b NOTIFY"});
    for (int t = 15; t < 195; t += 15)
        Frame();
    EXPECT_NE(list_->Resolve(handle), nullptr);
    Frame();
    EXPECT_EQ(list_->Resolve(handle), nullptr);
    EXPECT_EQ(Drain(), Log{});
}

TEST_F(ButtonTest, EnterAndSpaceClickTheFocusedButtonAtTheRepeatRate) {
    TKisoButton& b = Button("b", 10, false);
    SetInt(b, PR_HANDLEKEY, 1);
    list_->SetKeyState(13, true);
    std::vector<int> clicks;
    for (int t = 0; t <= 420; t += 15) {
        Frame();
        for (const std::string& line : Drain())
            if (line == "b NOTIFY") clicks.push_back(t);
    }
    // Once at the press, then every 50 ms from 300 ms on (frames of 15 ms: the first at or after).
    EXPECT_EQ(clicks, (std::vector<int>{0, 300, 360, 405}));
}

// Three buttons of one group side by side, allow-all-up off: the group always holds one selected
// button, the first one to begin with; with allow-all-up a click may leave none.
TEST_F(ButtonTest, RadioGroupsKeepOneButtonSelected) {
    TKisoButton* members[3];
    for (int i = 0; i < 3; ++i) {
        members[i] = &Button(("g" + std::to_string(i + 1)).c_str(), 20 * i);
        SetInt(*members[i], PR_GROUPINDEX, 1);
    }
    auto selected = [&] {
        std::string s;
        for (TKisoButton* b : members)
            s += GetInt(*b, PR_SELECTED) ? '1' : '0';
        return s;
    };
    EXPECT_EQ(selected(), "100");
    EXPECT_EQ(members[0]->GetStateIndex(), TKisoButton::kPressed);
    struct Step {
        int click;
        Log events;
        const char* selected;
    };
    const Step steps[] = {
        {1, {"g2 NOTIFY"}, "010"},
        {1, {"g2 NOTIFY"}, "010"},  // the selected one clicked again: nothing changes
        {2, {"g3 NOTIFY"}, "001"},
    };
    for (const Step& s : steps) {
        Click(20 * s.click + 5, 5);
        EXPECT_EQ(Drain(), s.events);
        EXPECT_EQ(selected(), s.selected);
    }
    // Group buttons keep their pressed look after a click instead of playing the clicked one.
    EXPECT_EQ(members[2]->GetStateIndex(), TKisoButton::kPressed);
    EXPECT_EQ(members[0]->GetStateIndex(), TKisoButton::kNormal);
    // The flag belongs to the whole group, whichever member it is written to.
    SetInt(*members[0], PR_ALLOWALLUP, 1);
    for (TKisoButton* b : members)
        EXPECT_EQ(GetInt(*b, PR_ALLOWALLUP), 1);
    Click(45, 5);
    EXPECT_EQ(selected(), "000");
    // Selecting by script unselects the others; unselecting leaves none with allow-all-up.
    SetInt(*members[1], PR_SELECTED, 1);
    EXPECT_EQ(selected(), "010");
    SetInt(*members[1], PR_SELECTED, 0);
    EXPECT_EQ(selected(), "000");
    // Without allow-all-up the group falls back to its first member.
    SetInt(*members[2], PR_ALLOWALLUP, 0);
    EXPECT_EQ(selected(), "100");
    // A button outside any group cannot be selected, nor does a lone allow-all-up stick.
    TKisoButton& lone = Button("lone", 70);
    SetInt(lone, PR_SELECTED, 1);
    SetInt(lone, PR_ALLOWALLUP, 1);
    EXPECT_EQ(GetInt(lone, PR_SELECTED), 0);
    EXPECT_EQ(GetInt(lone, PR_ALLOWALLUP), 0);
}

// The bounding box of the pixels that differ from the look's colour.
TRect InkBox(const TDIBX& s, uint32_t look) {
    TRect box{s.Width(), s.Height(), 0, 0};
    for (int y = 0; y < s.Height(); ++y) {
        for (int x = 0; x < s.Width(); ++x) {
            const uint32_t p = s.GetPixel(x, y) & 0xFFFFFF;
            if (p == look || p == ControlsTest::kBackground) continue;
            box = {std::min(box.Left, x), std::min(box.Top, y), std::max(box.Right, x + 1),
                   std::max(box.Bottom, y + 1)};
        }
    }
    return box;
}

TEST_F(ButtonTest, TheCaptionIsCentredAndShiftedWhilePressed) {
    files_["n.brm"] = testing::CellStrip({kNormal}, 30, 20);
    files_["p.brm"] = testing::CellStrip({kPressed}, 30, 20);
    auto& b = Make<TKisoButton>(LT_BUTTON, "b");
    SetStr(b, PR_SOURCE, "n.brm");
    SetStr(b, PR_PRESSEDSOURCE, "p.brm");
    SetInt(b, PR_LEFT, 10);
    SetInt(b, PR_TOP, 5);
    SetInt(b, PR_FONTHEIGHT, 12);
    SetInt(b, PR_ANTIALIAS, 0);
    SetInt(b, PR_FONTCOLOR, 0x0000FF);
    SetStr(b, PR_TEXT, "A");
    // The 6-pixel label is centred at (10 + 12, 5 + 4); the box font's A inks 4 x 8 pixels from
    // (1, 2) of its cell, less its corners.
    Redraw(b);
    EXPECT_EQ(InkBox(surface_, kNormal), (TRect{23, 11, 27, 19}));
    list_->MouseMoveTo(15, 10);
    Frame();
    list_->MouseDown(0);
    Frame();
    Redraw(b);
    EXPECT_EQ(InkBox(surface_, kPressed), (TRect{24, 12, 28, 20}));
    // A font change renders and measures again: two characters, still centred.
    SetStr(b, PR_TEXT, "AA");
    Redraw(b);
    EXPECT_EQ(InkBox(surface_, kPressed), (TRect{21, 12, 31, 20}));
    EXPECT_EQ(GetStr(b, PR_TEXT), "AA");
}

TEST_F(ButtonTest, SaveBlocksOfEveryVersion) {
    for (int32_t version : {103, 104, 136, 137, 138}) {
        test::Bytes b;
        testing::PutControlBlock(b, "btn", 20, 10, version);
        b.I32(200).I32(256).I32(0).U8(0).U8(0).U8(1);  // alpha, zoom, angle, flips, capture mask
        if (version > 103) b.I32(256);
        b.I32(40).I32(1).I32(0).U8(0).I32(0);   // time left, index, brightness, paused, wait
        b.U8(0).U8(0).Str("n.brm").Str("end");  // repeat, auto scrap, source, play end
        if (version > 103) b.Str("idle");
        b.Str("h.brm").Str("p.brm").I32(0).U8(0).U8(0).Str("notify");
        if (version > 103) b.Str("idle").Str("c.brm");
        if (version > 136) testing::PutLabelSettings(b, version);
        TKisoControl& loaded = Load(LT_BUTTON, b.out, version);
        EXPECT_EQ(GetStr(loaded, PR_HOVERSOURCE), "h.brm");
        EXPECT_EQ(GetStr(loaded, PR_PRESSEDSOURCE), "p.brm");
        EXPECT_EQ(GetStr(loaded, PR_CLICKEDSOURCE), version > 103 ? "c.brm" : "") << version;
        EXPECT_EQ(GetStr(loaded, PR_ONIDLE), version > 103 ? "idle" : "") << version;
        EXPECT_EQ(GetStr(loaded, PR_FONTNAME),
                  version > 136 ? "Box" : TKsLabelList::kDefaultFontName);
        EXPECT_EQ(GetInt(loaded, PR_CAPTUREMASK), 1);
        if (version == 138) {
            EXPECT_EQ(Save(loaded), b.out);
        }
    }
}

std::string SaveList(const TKisoBaseList& list) {
    std::string out;
    TByteWriter writer(out);
    list.SaveToStream(writer);
    return out;
}

TEST_F(ButtonTest, SaveLoadSaveGivesTheSameBytes) {
    TKisoButton* group[2];
    for (int i = 0; i < 2; ++i) {
        group[i] = &Button(i == 0 ? "a" : "b", 20 * i);
        SetInt(*group[i], PR_GROUPINDEX, 4);
    }
    SetInt(*group[0], PR_ALLOWALLUP, 1);
    SetInt(*group[1], PR_SELECTED, 1);
    SetStr(*group[1], PR_TEXT, "OK");
    SetInt(*group[1], PR_FONTSTYLE, 3);
    SetStr(*group[1], PR_ONIDLE, "idle");
    TKisoButton& single = Button("single", 50);
    SetStr(single, PR_CLICKEDSOURCE, "move.kmt");
    Click(55, 5);
    Frame();
    const std::string bytes = SaveList(*list_);
    TKisoBaseList copy;
    TImageContext::Attach(&copy, &context_);
    TByteReader in(bytes, "save.dat");
    copy.LoadFromStream(in, 138);
    EXPECT_EQ(SaveList(copy), bytes);
    EXPECT_EQ(GetInt(*copy.FindComponent("a"), PR_SELECTED), 0);
    EXPECT_EQ(GetInt(*copy.FindComponent("b"), PR_SELECTED), 1);
    EXPECT_EQ(GetInt(*copy.FindComponent("a"), PR_ALLOWALLUP), 1);
    EXPECT_EQ(dynamic_cast<TKisoButton*>(copy.FindComponent("b"))->GetStateIndex(),
              TKisoButton::kPressed);
}

}  // namespace
}  // namespace kiso
