// The typing effect of a page: glyphs revealed one by one with their waits and a fade-in, the
// events of the text, the caret, and the highlighted link.
#include <algorithm>
#include <limits>

#include "text/glyphs.h"
#include "text/kswords.h"

namespace kiso {
namespace {

// A glyph's typing wait in ms. Waits are scaled by Speed / 256; a negative wait is a fixed
// time. Computed in 64 bits and held within int32, so no wait or speed overflows.
int64_t WaitCost(int32_t wait, int32_t speed) {
    // At Speed 128, a wait of 40 costs 40*128/256 = 20 ms. A wait of -30 costs 30 ms at any speed
    // of 0 or more, and nothing when the speed is negative. A negative speed makes positive waits
    // cost 0.
    if (wait >= 0) return int64_t{wait} * std::max(0, speed) / 256;
    return speed >= 0 ? -int64_t{wait} : 0;
}

int32_t HoldInt32(int64_t v) {
    return SaturateToInt32(v);
}

}  // namespace

// Gives null past the last row, and also for a glyph index the row no longer holds, because
// GetChild checks the range.
TWdGlyph* TWdPage::CursorGlyph() const {
    if (RowCursor < 0 || RowCursor >= RowCount()) return nullptr;
    return Row(RowCursor)->GetChild(GlyphCursor);
}

// After a row's last glyph the cursor moves to the first glyph of the next row. RowCursor must
// point at a row.
void TWdPage::AdvanceCursor() {
    if (++GlyphCursor >= Row(RowCursor)->GetChildCount()) {
        GlyphCursor = 0;
        ++RowCursor;
    }
}

// The caret is measured from the text origin. It sits at the next glyph to reveal; when there is
// none left, it sits just right of the glyph that was revealed.
void TWdPage::MoveCaret(const TWdGlyph& revealed) {
    TKsWord& text = *Owner;
    if (const TWdGlyph* next = CursorGlyph()) {
        text.CaretX = next->GetScreenX() - text.OriginX;
        text.CaretY = next->Parent->GetScreenY() - text.OriginY;
        text.CaretHeight = next->Parent->Height;
    } else {
        text.CaretX = revealed.GetScreenX() - text.OriginX + revealed.Width;
        text.CaretY = revealed.Parent ? revealed.Parent->GetScreenY() - text.OriginY : 0;
        text.CaretHeight = revealed.Parent ? revealed.Parent->Height : 0;
    }
}

void TWdPage::StepTyping(int32_t delta, bool& finished_now, std::string& revealed_text) {
    TKsWord& text = *Owner;
    // Reported true on one step only: the first one after the cursor has passed every row and all
    // fades have ended.
    finished_now = !Finished && RowCursor >= RowCount() && Revealing.empty();
    if (finished_now) Finished = true;
    revealed_text.clear();
    text.ChangedAreas.clear();
    // A delay frame skips the whole step, including fades and animation.
    if (DelayFrames > 0) {
        --DelayFrames;
        return;
    }
    // Typing halts while events wait to fire, so an event's handler runs before any text that
    // follows it is shown.
    if (RowCursor < RowCount() && !text.TypingPaused && PendingEvents.empty()) {
        // On the first glyph, and on the step after an event, elapsed time is dropped so the glyph
        // does not show at once.
        if (RowCursor == 0 && GlyphCursor == 0) {
            Timer = 0;
            FadeAcc = 0;
            delta = 0;
        } else if (EventFired) {
            EventFired = false;
            delta = 0;
        }
        // The timer runs down by delta. Each revealed glyph adds its wait, so several glyphs can
        // show in one step. For example, with Timer 0, delta 16 and waits of 10 at Speed 256, the
        // timer goes -16, reveal, -6, reveal, 4, stop. A row is reached only once its top is
        // within the page height after scrolling.
        Timer = HoldInt32(int64_t{Timer} - delta);
        while (RowCursor < RowCount() && Timer <= 0 &&
               int64_t{Row(RowCursor)->Y} - EffectiveScroll() <= text.PageHeight) {
            // A row whose glyphs were freed under it has nothing left to show.
            if (!CursorGlyph()) {
                GlyphCursor = 0;
                ++RowCursor;
                continue;
            }
            TWdGlyph& g = *CursorGlyph();
            g.SetAlpha(0);
            Timer = HoldInt32(Timer + WaitCost(g.GetWait(), text.Speed));
            Revealing.push_back(&g);
            if (g.IsAnimated()) Animated.push_back(&g);
            AdvanceCursor();
            MoveCaret(g);
            if (g.GlyphKind() == kGlyphEvent && text.EventsEnabled) {
                if (!PendingEvents.empty()) PendingEvents += '\t';
                PendingEvents += g.GetText();
                EventFired = true;
                const TWdGlyph* next = CursorGlyph();
                // Events with zero wait that follow one another are gathered into one tab-joined
                // batch. Any other event ends the step.
                if (g.GetWait() != 0 || !next || next->GlyphKind() != kGlyphEvent) break;
            } else if (g.GlyphKind() == kGlyphChar) {
                revealed_text += g.GetPlainText();
            } else if (g.GlyphKind() == kGlyphImg) {
                revealed_text += '*';
            }
        }
    }
    Fade(delta);
    for (TWdGlyph* glyph : Animated)
        glyph->Animate(delta);
    // Events fire only after every revealed glyph has fully faded in.
    if (!PendingEvents.empty() && Revealing.empty()) FireEvents();
}

void TWdPage::Fade(int32_t delta) {
    const int32_t fade_time = Owner->FadeTime;
    // Time is counted in 256ths of alpha per ms of fade time. With FadeTime 200 and delta 16, acc
    // is 4096, so step is 20 and 96 is carried over. A fade time of 0 or less reveals at once.
    const int64_t acc = int64_t{FadeAcc} + int64_t{delta} * 256;
    const int64_t step = fade_time <= 0 ? 255 : acc / fade_time;
    FadeAcc = HoldInt32(acc);
    if (step <= 0) return;
    FadeAcc = HoldInt32(acc % std::max(fade_time, 1));
    // The walk goes backwards, so erasing a finished glyph does not skip the next one.
    for (size_t i = Revealing.size(); i-- > 0;) {
        TWdGlyph& glyph = *Revealing[i];
        glyph.SetAlpha(HoldInt32(glyph.GetAlpha() + step));
        glyph.Invalidate();
        if (glyph.GetAlpha() >= 255) Revealing.erase(Revealing.begin() + static_cast<ptrdiff_t>(i));
    }
}

void TWdPage::FireEvents() {
    // The list is moved out before the handler runs, so events the handler queues start a new
    // list. Without a handler the events are dropped.
    const std::string events = std::move(PendingEvents);
    PendingEvents.clear();
    if (!Owner->OnGlyphEvent) return;
    size_t start = 0;
    while (true) {
        const size_t tab = events.find('\t', start);
        // The handler is called once for each tab-separated piece, including empty pieces.
        Owner->OnGlyphEvent(*Owner, events.substr(start, tab - start));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
}

// With paging, typing goes on unless it is paused. Without paging, it goes on only while the next
// row fits wholly in view.
bool TWdPage::IsTyping() const {
    if (!Revealing.empty()) return true;
    if (RowCursor >= RowCount()) return false;
    if (Owner->Paging) return !Owner->TypingPaused;
    const TWdRow& row = *Row(RowCursor);
    return int64_t{row.Y} + row.Height - EffectiveScroll() <= Owner->PageHeight;
}

void TWdPage::ResetTimers() {
    Timer = 0;
    FadeAcc = 0;
    // When fading is on, one frame is skipped before typing starts.
    DelayFrames = Owner->FadeTime > 0 ? 1 : 0;
}

void TWdPage::ResetTyping() {
    RowCursor = GlyphCursor = 0;
    ResetTimers();
    Finished = false;
    Revealing.clear();
    Animated.clear();
}

// The glyphs of the link that starts at LinkStart: on this page, up to a line break or another
// link. A link running on into the next page stops at this one's end.
std::vector<TWdGlyph*> TWdPage::LinkRun() const {
    std::vector<TWdGlyph*> run;
    if (!LinkStart) return run;
    const std::string link = LinkStart->GetLink();
    const TKsWord& text = *Owner;
    // A start glyph the text no longer lists gives an index of -1, which ends the walk at once.
    for (int32_t i = text.IndexOfGlyph(LinkStart); i >= 0 && i < text.GlyphCount(); ++i) {
        TWdGlyph* glyph = text.GlyphAt(i);
        if (glyph->GlyphKind() == kGlyphReturn || glyph->GetLink() != link ||
            glyph->GetPage() != this)
            break;
        run.push_back(glyph);
    }
    return run;
}

// The run is drawn again in its old state and the glyph after it on this page is erased. Then the
// run is drawn in the new state, and that next glyph is rendered last, on top of the run.
void TWdPage::RepaintLink(uint8_t state) {
    const std::vector<TWdGlyph*> run = LinkRun();
    if (run.empty()) return;
    TKsWord& text = *Owner;
    TWdGlyph* after = text.GlyphAt(text.IndexOfGlyph(run.back()) + 1);
    if (after && after->GetPage() != this) after = nullptr;
    for (TWdGlyph* glyph : run) {
        glyph->Erase();
        glyph->Render(false);
        glyph->Invalidate();
    }
    if (after) after->Erase();
    for (TWdGlyph* glyph : run) {
        glyph->SetLinkState(state);
        glyph->Erase();
        glyph->Render(false);
        glyph->Invalidate();
    }
    if (after) after->Render(false);
}

// The walk goes back to the link's first glyph, so any glyph of one link gives the same start, and
// moving within a link repaints nothing. Negative coordinates clear the hover.
void TWdPage::HoverLink(int32_t x, int32_t y) {
    TWdGlyph* start = x >= 0 && y >= 0 ? GlyphAtPoint(x, y) : nullptr;
    if (start && start->GetLink().empty()) start = nullptr;
    if (start) {
        const TKsWord& text = *Owner;
        const std::string link = start->GetLink();
        for (int32_t i = text.IndexOfGlyph(start) - 1; i >= 0; --i) {
            TWdGlyph* before = text.GlyphAt(i);
            if (before->GlyphKind() == kGlyphReturn || before->GetLink() != link ||
                before->GetPage() != this)
                break;
            start = before;
        }
    }
    if (start == LinkStart) return;
    if (LinkStart) RepaintLink(0);
    LinkStart = start;
    if (LinkStart) RepaintLink(1);
}

std::string TWdPage::HoveredLinkText() const {
    std::string text;
    for (const TWdGlyph* glyph : LinkRun())
        text += glyph->GetCharText();
    return text;
}

void TWdPage::RecordPageValues() {
    RecordedValues = ValueSnapshot();
}

// The lines are joined with CR LF, with none after the last line.
std::string TWdPage::ValueSnapshot() const {
    TArrayString lines;
    RecordValues(lines);
    std::string snapshot;
    for (const std::string& line : lines) {
        if (!snapshot.empty()) snapshot += "\r\n";
        snapshot += line;
    }
    return snapshot;
}

}  // namespace kiso
