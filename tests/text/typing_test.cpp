// The typing effect: waits, the fade-in, events, the end of typing, saved state and links.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/kswords.h"
#include "text_helpers.h"

namespace kiso {
namespace {

using testing::Lines;

// Fixture that holds one text, its laid-out pages and the finished flag that StepTyping writes.
// Layout must run before Step, and Step only ever types on pages[0].
class Typing : public ::testing::Test {
  protected:
    // Fixes a 200×100 page, parses the markup and lays out every page from scratch. The pages
    // vector is cleared first, so a second Layout in the same test never reuses pages from the
    // first.
    TWdPage& Layout(std::string_view markup) {
        text.PageWidth = 200;
        text.PageHeight = 100;
        text.ParseMarkup(Lines({markup}));
        pages.clear();
        text.LayoutPages(pages, 0, -1);
        return *pages.at(0);
    }
    // One frame; returns the text revealed in it.
    std::string Step(int32_t delta = 10) {
        std::string revealed;
        // StepTyping writes finished on each call. The fade test shows it is true only in the
        // frame where typing ends and false again afterwards.
        pages[0]->StepTyping(delta, finished, revealed);
        return revealed;
    }

    TKsWord text;
    TWdPages pages;
    bool finished = false;
};

// The frames after a until b is shown, with 10 ms frames: 0 in the same frame, -1 never.
TEST_F(Typing, WaitsCostTheirTimeScaledBySpeed) {
    // Each case gives a WAIT value, the text's Speed and the expected number of frames between a
    // and b. At speed 256 a 50 ms wait costs 5 frames, and speed 512 doubles that to 10. Speed 0
    // skips a positive wait. A negative wait costs its size (200 ms, 20 frames) at speeds 0 and
    // 512, and nothing at speed -1.
    const struct {
        int wait, speed, frames;
    } cases[] = {{50, 256, 5},
                 {50, 512, 10},
                 {50, 0, 0},
                 {-200, 0, 20},
                 {-200, 512, 20},
                 {-200, -1, 0},
                 {2000000000, 2000000000, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.wait) + " at speed " + std::to_string(c.speed));
        text.Speed = c.speed;
        Layout("<WAIT VALUE=" + std::to_string(c.wait) + ">ab");
        EXPECT_EQ(Step(), "");  // the first frame only waits
        // The second frame shows either both characters, which counts as 0 frames, or just a, in
        // which case the count starts at -1.
        int frames = Step() == "ab" ? 0 : -1;
        // Watches up to 30 more frames for b alone; if b never shows, the count stays -1.
        for (int i = 1; frames < 0 && i <= 30; ++i) {
            if (Step() == "b") frames = i;
        }
        // A huge wait never wraps round to nothing.
        EXPECT_EQ(frames, c.frames);
    }
}

TEST_F(Typing, GlyphsFadeInAndTypingEndsOnce) {
    // A FadeTime of 100 ms makes alpha rise by 256 for every 100 ms of frame time.
    text.FadeTime = 100;
    TWdPage& page = Layout("ab");
    Step();
    EXPECT_EQ(Step(), "ab");  // no wait: all of it at once, with no time passed yet
    EXPECT_EQ(text.GlyphAt(0)->GetAlpha(), 0);
    Step(15);  // 15 * 256 / 100 = 38, 40 left over
    EXPECT_EQ(text.GlyphAt(0)->GetAlpha(), 38);
    // The remainder of the alpha division is carried to the next frame, so rounding loses no fade
    // time.
    EXPECT_EQ(page.FadeAcc, 40);
    EXPECT_TRUE(page.IsTyping());
    int frames = 0;
    // The loop stops after 20 frames, so typing that never ends fails the test instead of hanging
    // it.
    while (!finished && frames < 20) {
        Step(15);
        ++frames;
    }
    EXPECT_EQ(text.GlyphAt(1)->GetAlpha(), 255);
    EXPECT_FALSE(page.IsTyping());
    Step();
    EXPECT_FALSE(finished);  // reported once
    // With FadeTime 0 a glyph is at full alpha as soon as it is revealed, with no fade steps.
    text.FadeTime = 0;
    Layout("c");
    Step();
    Step();
    EXPECT_EQ(text.GlyphAt(0)->GetAlpha(), 255);
}

TEST_F(Typing, EventsFireTogetherAfterTheFadeAndAnEndEventStopsTheBatch) {
    std::vector<std::string> fired;
    text.EventsEnabled = true;
    text.FadeTime = 30;
    // Each event is recorded together with the first glyph's alpha at that moment. This shows
    // whether events wait for the fade to finish.
    text.OnGlyphEvent = [&](TKsWord&, const std::string& event) {
        fired.push_back(event + "@" + std::to_string(text.GlyphAt(0)->GetAlpha()));
    };
    Layout("a<EVENT VALUE=one><EVENT VALUE=two>b<EVENT VALUE=end END><EVENT VALUE=after>c");
    std::string revealed;
    for (int i = 0; i < 40; ++i)
        revealed += Step();
    EXPECT_EQ(revealed, "abc");
    // All four events fire at alpha 255, including the one after the END event, and all three
    // characters appear within 40 frames.
    EXPECT_EQ(fired, (std::vector<std::string>{"one@255", "two@255", "end@255", "after@255"}));
    // Collected events hold typing back until they fired: b came after one and two.
    fired.clear();
    Layout("a<EVENT VALUE=one><EVENT VALUE=two>b");
    Step();
    Step();
    Step();
    EXPECT_TRUE(fired.empty());
    // While a is still fading (FadeTime 30 ms), the collected events wait in PendingEvents, joined
    // by a tab.
    EXPECT_EQ(pages[0]->PendingEvents, "one\ttwo");
    // The 30 ms frame completes the fade and fires both events but reveals nothing. b only follows
    // in the next frame.
    EXPECT_EQ(Step(30), "");
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_EQ(Step(), "b");
}

TEST_F(Typing, AnEndEventOnlyBatchesWhatCameBeforeIt) {
    std::vector<std::string> batches;
    text.EventsEnabled = true;
    text.FadeTime = 0;
    text.OnGlyphEvent = [&](TKsWord&, const std::string& event) { batches.push_back(event); };
    // The END event fires alone in its frame with nothing left queued, and y fires one frame
    // later.
    TWdPage& page = Layout("<EVENT VALUE=x END><EVENT VALUE=y>");
    Step();
    Step();
    EXPECT_EQ(batches, (std::vector<std::string>{"x"}));
    EXPECT_EQ(page.PendingEvents, "");
    Step();
    EXPECT_EQ(batches, (std::vector<std::string>{"x", "y"}));
}

TEST_F(Typing, SavedStateCarriesOnAsBefore) {
    text.FadeTime = 100;
    text.Speed = 256;
    const std::string markup = "<WAIT VALUE=20>abc<BR>defg";
    Layout(markup);
    for (int i = 0; i < 5; ++i)
        Step();
    // The state is saved after 5 frames, while typing is still under way.
    std::string state;
    TByteWriter out(state);
    pages[0]->SaveState(out);

    // The copy repeats Layout's page size, timing and markup, so its layout matches the one the
    // state was saved from.
    TKsWord copy;
    copy.PageWidth = 200;
    copy.PageHeight = 100;
    copy.FadeTime = 100;
    copy.Speed = 256;
    copy.ParseMarkup(Lines({markup}));
    TWdPages copy_pages;
    copy.LayoutPages(copy_pages, 0, -1);
    TByteReader in(state, "state");
    copy_pages[0]->LoadState(in);
    // Loading must consume exactly the bytes that SaveState wrote.
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(copy_pages[0]->RowCursor, pages[0]->RowCursor);
    EXPECT_EQ(copy_pages[0]->GlyphCursor, pages[0]->GlyphCursor);
    for (int32_t i = 0; i < text.GlyphCount(); ++i) {
        // Glyphs still fading come back whole.
        const bool fading =
            std::count(pages[0]->Revealing.begin(), pages[0]->Revealing.end(), text.GlyphAt(i)) > 0;
        EXPECT_EQ(copy.GlyphAt(i)->GetAlpha(), fading ? 255 : text.GlyphAt(i)->GetAlpha()) << i;
    }
    std::string rest, copy_rest;
    bool done = false;
    // Both pages then step 40 frames of 10 ms side by side, and they must reveal the same
    // remaining text.
    for (int i = 0; i < 40; ++i) {
        rest += Step();
        std::string revealed;
        copy_pages[0]->StepTyping(10, done, revealed);
        copy_rest += revealed;
    }
    EXPECT_EQ(copy_rest, rest);
    // A damaged state keeps the cursors within the page.
    std::string bad = state;
    // Overwrites four bytes at offset 4 of the saved state. Reloading must leave RowCursor at
    // RowCount and never past it.
    bad.replace(4, 4, std::string("\x40\x42\x0f\x00", 4));
    TByteReader bad_in(bad, "state");
    copy_pages[0]->LoadState(bad_in);
    EXPECT_EQ(copy_pages[0]->RowCursor, copy_pages[0]->RowCount());
}

TEST_F(Typing, HoveringALinkHighlightsItFromItsFirstGlyphOnTheLine) {
    // Glyph indices: a 0, b 1, the first link c–f 2–5, g 6, the break 7 and the second link h–i
    // 8–9. The hover points imply 12-pixel cells and rows.
    TWdPage& page = Layout("ab<A HREF=x>cdef</A>g<BR><A HREF=x>hi</A>");
    // Hit tests skip glyphs that are not fully shown (see HitsFollowWhatIsDrawn), so every glyph
    // is made opaque first.
    page.SetAlphaAll(255);
    page.HoverLink(4 * 12 + 3, 5);  // on e
    ASSERT_NE(page.LinkStart, nullptr);
    EXPECT_EQ(page.LinkStart, text.GlyphAt(2));
    EXPECT_EQ(page.HoveredLinkText(), "cdef");
    EXPECT_EQ(text.GlyphAt(5)->GetLinkState(), 1);
    EXPECT_EQ(text.GlyphAt(6)->GetLinkState(), 0);
    page.HoverLink(12 + 3, 12 + 5);  // on i, the same link after a line break
    EXPECT_EQ(page.LinkStart, text.GlyphAt(8));
    EXPECT_EQ(page.HoveredLinkText(), "hi");
    EXPECT_EQ(text.GlyphAt(2)->GetLinkState(), 0);
    // A negative x lies outside every glyph, which clears the hovered link.
    page.HoverLink(-1, 5);
    EXPECT_EQ(page.LinkStart, nullptr);
    EXPECT_EQ(page.HoveredLinkText(), "");
}

TEST_F(Typing, APageOutlivingItsGlyphsTypesNothing) {
    TWdPage& page = Layout("ab<BR>cd");
    Step();
    // Clearing the glyphs after one frame empties the page's rows, and later steps must find
    // nothing left to reveal.
    text.ClearGlyphs();
    EXPECT_EQ(page.Row(0)->GetChildCount(), 0);
    std::string revealed;
    for (int i = 0; i < 5; ++i)
        revealed += Step();
    EXPECT_EQ(revealed, "");
    EXPECT_FALSE(page.IsTyping());
    EXPECT_EQ(page.GlyphAtPoint(3, 3), nullptr);
}

TEST_F(Typing, HitsFollowWhatIsDrawn) {
    TWdPage& page = Layout("ab<BR>cd");
    page.SetAlphaAll(255);
    // A paged text draws without its scroll offset, so clicks ignore it too.
    page.Scroll = 12;
    EXPECT_EQ(page.GlyphAtPoint(15, 3), text.GlyphAt(1));
    text.Paging = false;
    EXPECT_EQ(page.GlyphAtPoint(15, 3), text.GlyphAt(4));
    // y = 200 lies below both rows.
    EXPECT_EQ(page.GlyphAtPoint(15, 200), nullptr);
    text.GlyphAt(4)->SetAlpha(100);  // not fully shown yet
    EXPECT_EQ(page.GlyphAtPoint(15, 3), nullptr);
}

// The settings a message window saves: every field back, the later ones only from their version.
TEST(TextSettings, RecordKeepsEveryFieldAndReadsOlderVersions) {
    TKsWord text;
    int32_t* const ints[] = {&text.OriginX,
                             &text.OriginY,
                             &text.DefaultSize,
                             &text.TextColor,
                             &text.PageHeight,
                             &text.PageWidth,
                             &text.GlyphQuality,
                             &text.LineSpacing,
                             &text.LinkColor,
                             &text.ActiveLinkColor,
                             &text.FadeTime,
                             &text.BorderColor,
                             &text.Opacity,
                             &text.CaretX,
                             &text.CaretY,
                             &text.Speed,
                             &text.DefaultShadowColor,
                             &text.DefaultBorder,
                             &text.DefaultShadow};
    // Each field gets a distinct value (100, 101, …), so a swapped or skipped field shows up as a
    // mismatch.
    int32_t n = 100;
    for (int32_t* field : ints)
        *field = n++;
    text.DefaultFontName = "face";
    text.Paging = false;
    text.TypingPaused = true;
    text.EventsEnabled = true;
    std::string record;
    TByteWriter out(record);
    text.WriteSettings(out);
    // The record is 19 four-byte fields plus 11 more bytes, 87 in all.
    EXPECT_EQ(record.size(), 19u * 4 + 4 + 4 + 3);
    for (int32_t version : {109, 110, 111}) {
        TKsWord copy;
        TByteReader in(record, "settings");
        copy.ReadSettings(in, version);
        // Older versions stop reading early: 12 bytes are left at 109 and 8 at 110. The fields
        // those versions predate stay 0 in the copy.
        EXPECT_EQ(in.Remaining(), version >= 111 ? 0u : version == 110 ? 8u : 12u);
        EXPECT_EQ(copy.DefaultFontName, "face");
        EXPECT_EQ(copy.Speed, text.Speed);
        EXPECT_FALSE(copy.Paging);
        EXPECT_TRUE(copy.TypingPaused && copy.EventsEnabled);
        EXPECT_EQ(copy.DefaultShadowColor, version >= 110 ? text.DefaultShadowColor : 0);
        EXPECT_EQ(copy.DefaultShadow, version >= 111 ? text.DefaultShadow : 0);
    }
}

}  // namespace
}  // namespace kiso
