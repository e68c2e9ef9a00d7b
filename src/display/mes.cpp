/*
 * Shows marked-up text one page at a time, with typing, link hover and link clicks, and records
 * reading history. SetText parses text straight into pages. ShowTextCommand and RebuildFromData
 * build pages from data_ entries through the context's texts. SetIndex makes a page current,
 * raises PR_ONPLAYSTART and announces the page to the history and read lists. Rendering is
 * deferred: setters only set retype_, and Update renders the page, steps its typing and raises the
 * playing and end events. LoadFromStream frees the pages, and ReloadAfterLoad rebuilds them and
 * applies the saved page states.
 */
#include "display/mes.h"

#include <algorithm>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "display/baselist.h"
#include "display/imagecontext.h"
#include "history/readlist.h"

namespace kiso {
namespace {

// Glyph quality used whenever PR_ANTIALIAS is set; any quality above zero reads back as
// antialiased.
constexpr int32_t kQualitySmooth = 3;

TArrayString Lines(std::string_view text) {
    TArrayString lines;
    for (std::string_view line : SplitLines(text))
        lines.emplace_back(line);
    return lines;
}

// Returns null when the owner has no image context; the engine is then built with a null text
// context.
const TTextContext* TextContextOf(const TKisoBaseList* owner) {
    const TImageContext* context = TImageContext::Of(owner);
    return context ? context->text : nullptr;
}

}  // namespace

TKisoMes::TKisoMes(TKisoBaseList* owner) : TKisoControl(owner), engine_(TextContextOf(owner)) {
    // Glyph events reach the script as PR_ONNOTIFY, with the text split into lines, only while a
    // notify handler is set.
    engine_.OnGlyphEvent = [this](TKsWord&, const std::string& text) {
        if (!on_notify_.empty()) RaiseEvent(PR_ONNOTIFY, Lines(text));
    };
}

TKisoMes::~TKisoMes() {
    // Pages go before the glyphs they show.
    pages_.clear();
}

const TImageContext* TKisoMes::Context() const {
    return TImageContext::Of(Owner());
}

// Properties.

bool TKisoMes::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_TEXT:
            value = PropText(HasPage() ? Page().GetPlainText() : std::string());
            return true;
        case PR_INDEX:
            value = PropValue(TPropType::Int, index_);
            return true;
        case PR_COUNT:
            value = PropValue(TPropType::Int, PageCount());
            return true;
        case PR_PLAYING:
            // True while a later page remains or the current page is still typing: with 3 pages
            // and index_ 1 it stays true after typing ends.
            value = PropValue(TPropType::ReadOnly,
                              HasPage() && (index_ < PageCount() - 1 || Page().IsTyping()));
            return true;
        case PR_SCROLLY:
            value = PropValue(TPropType::Int, scroll_y_);
            return true;
        case PR_FONTNAME:
            value = PropText(engine_.DefaultFontName);
            return true;
        case PR_FONTHEIGHT:
            value = PropValue(TPropType::Int, engine_.DefaultSize);
            return true;
        case PR_LINESPACE:
            value = PropValue(TPropType::Int, engine_.LineSpacing);
            return true;
        case PR_FONTBORDER:
            value = PropValue(TPropType::Int, engine_.DefaultBorder);
            return true;
        case PR_FONTSHADOW:
            value = PropValue(TPropType::Int, engine_.DefaultShadow);
            return true;
        case PR_FONTCOLOR:
            value = PropValue(TPropType::Int, engine_.TextColor);
            return true;
        case PR_FONTLINKCOLOR:
            value = PropValue(TPropType::Int, engine_.LinkColor);
            return true;
        case PR_FONTHOVERCOLOR:
            value = PropValue(TPropType::Int, engine_.ActiveLinkColor);
            return true;
        case PR_FONTBORDERCOLOR:
            value = PropValue(TPropType::Int, engine_.BorderColor);
            return true;
        case PR_FONTSHADOWCOLOR:
            value = PropValue(TPropType::Int, engine_.DefaultShadowColor);
            return true;
        case PR_ANTIALIAS:
            value = PropValue(TPropType::Bool, engine_.GlyphQuality > 0);
            return true;
        case PR_ALPHA:
            value = PropValue(TPropType::Int, engine_.Opacity);
            return true;
        case PR_DELAY:
            value = PropValue(TPropType::Int, engine_.FadeTime);
            return true;
        case PR_TEXTDELAY:
            value = PropValue(TPropType::Int, text_delay_);
            return true;
        case PR_PAUSED:
            value = PropValue(TPropType::Bool, paused_);
            return true;
        case PR_TEXTPAUSED:
            value = PropValue(TPropType::Bool, text_paused_);
            return true;
        case PR_CARETX:
            value = PropValue(TPropType::ReadOnly, engine_.CaretX);
            return true;
        case PR_CARETY:
            value = PropValue(TPropType::ReadOnly, engine_.CaretY);
            return true;
        case PR_CARETHEIGHT:
            value = PropValue(TPropType::ReadOnly, engine_.CaretHeight);
            return true;
        case PR_ONPLAYING:
            value = PropText(on_playing_);
            return true;
        case PR_ONPLAYSTART:
            value = PropText(on_play_start_);
            return true;
        case PR_ONPLAYEND:
            value = PropText(on_play_end_);
            return true;
        case PR_ONLINK:
            value = PropText(on_link_);
            return true;
        case PR_ONNOTIFY:
            value = PropText(on_notify_);
            return true;
        case PR_CAPTURELINK:
            value = PropValue(TPropType::Bool, capture_link_);
            return true;
        default:
            return TKisoControl::GetProp(id, value);
    }
}

bool TKisoMes::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_TEXT:
            // Text set directly is not recorded: history_state_ 0 makes the play-start argument
            // "0" and stops AnnouncePage.
            history_state_ = 0;
            SetText(value.s);
            return true;
        case PR_INDEX:
            SetIndex(value.i);
            return true;
        // Read-only values: writes are accepted and ignored.
        case PR_COUNT:
        case PR_PLAYING:
        case PR_CARETX:
        case PR_CARETY:
        case PR_CARETHEIGHT:
            return true;
        case PR_SCROLLY:
            // Without a page only scroll_y_ changes; with one the page scrolls and its timers
            // restart.
            scroll_y_ = value.i;
            if (HasPage()) {
                Page().Scroll = value.i;
                Page().ResetTimers();
            }
            Invalidate();
            return true;
        case PR_FONTNAME:
            engine_.DefaultFontName = value.s;
            if (HasPage()) Retype();
            Invalidate();
            return true;
        case PR_FONTHEIGHT:
            SetEngineInt(engine_.DefaultSize, value.i, true);
            return true;
        case PR_LINESPACE:
            SetEngineInt(engine_.LineSpacing, value.i, true);
            return true;
        case PR_FONTBORDER:
            SetEngineInt(engine_.DefaultBorder, value.i, true);
            return true;
        case PR_FONTSHADOW:
            SetEngineInt(engine_.DefaultShadow, value.i, true);
            return true;
        case PR_FONTCOLOR:
            SetEngineInt(engine_.TextColor, value.i, false);
            return true;
        case PR_FONTLINKCOLOR:
            SetEngineInt(engine_.LinkColor, value.i, false);
            return true;
        case PR_FONTHOVERCOLOR:
            SetEngineInt(engine_.ActiveLinkColor, value.i, false);
            return true;
        case PR_FONTBORDERCOLOR:
            SetEngineInt(engine_.BorderColor, value.i, false);
            return true;
        case PR_FONTSHADOWCOLOR:
            SetEngineInt(engine_.DefaultShadowColor, value.i, false);
            return true;
        case PR_ANTIALIAS: {
            // Any nonzero value means smooth; an unchanged quality returns before Retype.
            const int32_t quality = value.i != 0 ? kQualitySmooth : 0;
            if (quality == engine_.GlyphQuality) return true;
            engine_.GlyphQuality = quality;
            if (HasPage()) Retype();
            Invalidate();
            return true;
        }
        case PR_ALPHA:
            engine_.Opacity = value.i;
            Invalidate();
            return true;
        case PR_DELAY:
            // Negative fade times clamp to zero, so -5 stores 0.
            engine_.FadeTime = std::max(value.i, 0);
            return true;
        case PR_TEXTDELAY:
            text_delay_ = value.i;
            engine_.Speed = value.i;
            return true;
        case PR_PAUSED:
        case PR_TEXTPAUSED: {
            // Both flags feed one engine switch, so typing stays paused while either is set; an
            // unchanged flag does nothing.
            bool& flag = id == PR_PAUSED ? paused_ : text_paused_;
            if (flag == (value.i != 0)) return true;
            flag = value.i != 0;
            UpdatePaused();
            return true;
        }
        case PR_ONPLAYING:
            on_playing_ = value.s;
            return true;
        case PR_ONPLAYSTART:
            on_play_start_ = value.s;
            return true;
        case PR_ONPLAYEND:
            on_play_end_ = value.s;
            return true;
        case PR_ONLINK:
            on_link_ = value.s;
            return true;
        case PR_ONNOTIFY:
            on_notify_ = value.s;
            // The engine raises glyph events only while a handler exists.
            engine_.EventsEnabled = !on_notify_.empty();
            return true;
        case PR_CAPTURELINK:
            capture_link_ = value.i != 0;
            return true;
        default:
            return TKisoControl::SetProp(id, value);
    }
}

// A setting that changes how the text looks: the page is rendered again when it is shown.
void TKisoMes::SetEngineInt(int32_t& field, int32_t value, bool relayout_look) {
    // Unchanged values return early. Look settings are invalidated before the change as well as
    // after it. Retype only flags the page for the next Update.
    if (field == value) return;
    if (relayout_look) Invalidate();
    field = value;
    Retype();
    Invalidate();
}

void TKisoMes::UpdatePaused() {
    // Resuming resets the page's timers; pausing leaves them as they are.
    engine_.TypingPaused = paused_ || text_paused_;
    if (!engine_.TypingPaused && HasPage()) Page().ResetTimers();
}

void TKisoMes::SetWidth(int32_t v) {
    // Invalidated both before and after the resize; the engine takes the new width for its pages.
    Invalidate();
    TKisoControl::SetWidth(v);
    engine_.PageWidth = v;
    Invalidate();
}

void TKisoMes::SetHeight(int32_t v) {
    Invalidate();
    TKisoControl::SetHeight(v);
    engine_.PageHeight = v;
    Invalidate();
}

void TKisoMes::Retype() {
    // Only sets a flag: the page renders on the next Update, as a first showing when first_ is
    // also set.
    retype_ = true;
}

// Text.

void TKisoMes::FreePages() {
    // Callers reset index_ or rebuild after this.
    pages_.clear();
}

void TKisoMes::SetText(const std::string& text) {
    Invalidate();
    // The earlier text goes to history before its pages are freed; index_ and scroll_y_ restart at
    // zero.
    data_.Entries.Clear();
    text_ = text;
    CommitHistory();
    history_offset_ = 0;
    FreePages();
    past_last_page_ = false;
    // Pages exist only for text that parsed; an <A> without HREF reaches the script, the window
    // left without pages.
    index_ = 0;
    scroll_y_ = 0;
    engine_.ParseMarkup(Lines(text));
    engine_.PrepareRange(0, -1);
    engine_.LayoutPages(pages_, 0, -1);
    // Without pages, no play start is raised and nothing renders; with pages, the first page
    // renders on the next Update.
    if (pages_.empty()) return;
    retype_ = first_ = true;
    RaisePlayStart();
}

void TKisoMes::ClearText() {
    history_state_ = 0;
    SetText({});
}

void TKisoMes::RaisePlayStart() {
    // Without a handler, start_wait_ is left unchanged. The argument is "1" only for a recording
    // window with a page name whose current page the read list reports as read; start_wait_ 1
    // makes the next Update skip a frame.
    if (on_play_start_.empty()) return;
    const TImageContext* context = Context();
    const bool read = history_state_ == 1 && !page_name_.empty() && context && context->reads &&
                      context->reads->IsRead(page_name_, command_index_, index_);
    RaiseEvent(PR_ONPLAYSTART, {read ? "1" : "0"});
    start_wait_ = 1;
}

void TKisoMes::CommitHistory() {
    const TImageContext* context = Context();
    // Needs both the history list and the texts; otherwise nothing is committed.
    if (context && context->histories && context->texts)
        context->histories->Commit(Name(), *context->texts);
}

void TKisoMes::AnnouncePage() {
    const TImageContext* context = Context();
    // Only a recording window with a named, current page announces; the glyph source indexes fall
    // back to 0 when the page has no first or last glyph.
    if (history_state_ != 1 || page_name_.empty() || !HasPage() || !context) return;
    const TWdGlyph* first = Page().FirstGlyph();
    const TWdGlyph* last = Page().LastGlyph();
    if (context->histories)
        context->histories->SetPending(Name(), Width(), Height(), page_name_,
                                       Page().ValueSnapshot(), index_,
                                       first ? engine_.SourceIndex(first) : 0,
                                       last ? engine_.SourceIndex(last) : 0, command_index_);
    if (context->reads) context->reads->SetPending(Name(), page_name_, index_, command_index_);
}

void TKisoMes::SetIndex(int32_t index) {
    // The last page stays shown until the next text, so no blank frame falls between messages.
    if (index >= PageCount() && PageCount() > 0) past_last_page_ = true;
    if (index < 0 || index >= PageCount() || index == index_) return;
    // The page being left is committed unless none was current, as after a rebuild.
    if (index_ >= 0) CommitHistory();
    index_ = index;
    scroll_y_ = 0;
    // The play start is raised and the page announced before typing restarts.
    RaisePlayStart();
    AnnouncePage();
    Page().ResetTyping();
    retype_ = first_ = true;
    Invalidate();
}

void TKisoMes::RebuildFromData(bool play_start) {
    Invalidate();
    text_.clear();
    CommitHistory();
    // The page shown was announced when it became current and has just been recorded; the
    // window's page and command may already name the text to come, so nothing is announced here.
    FreePages();
    past_last_page_ = false;
    // -1 means no page is current, so a following SetIndex(0) is not rejected as unchanged.
    index_ = -1;
    const TImageContext* context = Context();
    // Without the context's texts no pages are built and the window stays empty.
    if (context && context->texts)
        data_.BuildPages(engine_, pages_, stack_mode_, history_offset_, *context->texts);
    if (pages_.empty()) return;
    if (play_start) RaisePlayStart();
    retype_ = first_ = true;
}

void TKisoMes::ShowTextCommand(const std::string& page_name, int32_t command_index, bool record) {
    history_state_ = 0;
    history_offset_ = 0;
    // Only a recorded command keeps the page name and command index that AnnouncePage and
    // RaisePlayStart use.
    if (record) {
        history_state_ = 1;
        page_name_ = page_name;
        command_index_ = command_index;
    }
    data_.Entries.Clear();
    // A single entry for this command replaces all others, with stack mode off.
    data_.Entries.Add(page_name, command_index, {}, 0, -1, 0);
    stack_mode_ = false;
    RebuildFromData(false);
    if (PageCount() > 0) SetIndex(0);
}

void TKisoMes::AddOldEntry(std::string page_name, int32_t command_index, int32_t width,
                           int32_t height, int32_t page_index) {
    data_.AddOldEntry(std::move(page_name), command_index, width, height, page_index);
}

// The history display sets the window's own offset here, as the history command always has.
void TKisoMes::SetOffsetY(int32_t offset) {
    TKisoControl::SetOffsetY(offset);
}

void TKisoMes::ShowRebuilt() {
    RebuildFromData(true);
    index_ = -1;
    SetIndex(0);
}

void TKisoMes::ReloadAfterLoad() {
    // SetText and RebuildFromData reset these fields, so they are copied first and restored once
    // the pages exist again.
    const int32_t index = index_, scroll_y = scroll_y_;
    const uint8_t history_state = history_state_;
    const std::string page_name = page_name_;
    const int32_t command_index = command_index_;
    if (data_.IsEmpty()) {
        // A text whose markup failed when it was written was kept as written; it loads the same
        // way, so the save stays loadable.
        try {
            // Markup errors are swallowed, which leaves the window without pages.
            SetText(text_);
        } catch (const EKisoError&) {
        }
    } else {
        RebuildFromData(false);
    }
    index_ = index;
    scroll_y_ = scroll_y;
    history_state_ = history_state;
    page_name_ = page_name;
    command_index_ = command_index;
    // The restored page renders at once, not as a first showing; retype_ and first_ are cleared
    // afterwards so Update does not render it again.
    if (HasPage()) {
        Page().ResetTyping();
        PlaceEngine();
        Page().Render(false);
    }
    if (page_states_) {
        // Saved states are applied to the rebuilt pages in order and dropped after this one
        // attempt.
        TByteReader in(*page_states_, Name());
        try {
            for (const auto& page : pages_)
                page->LoadState(in);
        } catch (const EKisoError&) {
            // A state that does not fit the pages laid out again leaves them as laid out.
        }
        page_states_.reset();
    }
    retype_ = first_ = false;
}

// The frame.

void TKisoMes::PlaceEngine() const {
    // Set before every render, draw, hover and hit test, since the window's screen position can
    // change between frames.
    engine_.OriginX = GetScreenLeft();
    engine_.OriginY = GetScreenTop();
}

void TKisoMes::AddChangedAreasToBase() {
    TKisoBase* base = GetBase();
    // Only a visible window with a base reports changes. The engine's list is not cleared here;
    // MouseMove and MouseOut clear it after reporting.
    if (!Visible() || !base) return;
    for (const TRect& area : engine_.ChangedAreas)
        base->AddDirtyRect(area);
}

bool TKisoMes::Update() {
    // A frame is skipped after a play start, and Update keeps waiting while this window's
    // PR_ONPLAYSTART is still queued.
    if (start_wait_ > 0) {
        --start_wait_;
        return false;
    }
    TKisoBaseList* list = Owner();
    if (list && list->Events().Has(Handle(), PR_ONPLAYSTART)) return false;
    PlaceEngine();
    if (retype_) {
        if (HasPage()) Page().Render(first_);
        retype_ = first_ = false;
    }
    if (!HasPage()) return false;
    const TImageContext* context = Context();
    bool finished = false;
    std::string typed;
    // Typing advances by the context's frame time, or by 0 without a context. Typed text goes to
    // PR_ONPLAYING, and the end of typing commits the read list and raises PR_ONPLAYEND.
    Page().StepTyping(context ? context->frame_elapsed_ms : 0, finished, typed);
    if (!typed.empty() && !on_playing_.empty()) RaiseEvent(PR_ONPLAYING, {typed});
    if (finished) {
        if (context && context->reads) context->reads->Commit(Name());
        if (!on_play_end_.empty()) RaiseEvent(PR_ONPLAYEND);
    }
    AddChangedAreasToBase();
    return false;
}

void TKisoMes::DrawSelf(TCustomDIBX& surface, const TRect& clip) {
    if (!Visible() || !GetBase() || !HasPage()) return;
    // Right and bottom are summed in 64 bits and saturated: left 2147483000 with width 1000 gives
    // 2147483647, not a wrapped negative value.
    const TRect area = Intersect(
        TRect{GetScreenLeft(), GetScreenTop(), SaturateToInt32(int64_t{GetScreenLeft()} + Width()),
              SaturateToInt32(int64_t{GetScreenTop()} + Height())},
        clip);
    if (IsEmpty(area)) return;
    // The surface clip is narrowed for the draw and then restored; the engine holds the surface
    // only while Draw runs.
    const TRect saved = surface.ClipRect();
    surface.SetClipRect(area);
    PlaceEngine();
    engine_.DrawTarget = &surface;
    engine_.DrawClip = area;
    Page().Draw();
    engine_.DrawTarget = nullptr;
    surface.SetClipRect(saved);
}

// Links.

void TKisoMes::MouseMove(int32_t x, int32_t y) {
    TKisoBase* base = GetBase();
    if (!Visible() || !base || !HasPage()) return TKisoControl::MouseMove(x, y);
    PlaceEngine();
    // Links do not highlight while paused or typing; the pointer position comes from the base, not
    // from x and y.
    if (paused_ || Page().IsTyping())
        Page().HoverLink(-1, -1);
    else
        Page().HoverLink(base->mouse_x, base->mouse_y);
    AddChangedAreasToBase();
    engine_.ChangedAreas.clear();
}

void TKisoMes::MouseOut() {
    if (!Visible() || !GetBase() || !HasPage()) return TKisoControl::MouseOut();
    PlaceEngine();
    Page().HoverLink(-1, -1);
    AddChangedAreasToBase();
    engine_.ChangedAreas.clear();
}

void TKisoMes::LButtonDown(int32_t x, int32_t y) {
    TKisoBaseList* list = Owner();
    // Falls through to ordinary handling without a link handler, page, link under the pointer or
    // owner, or while a PR_ONLINK from this window is still queued.
    if (on_link_.empty() || !HasPage() || !Page().LinkStart || !list ||
        list->Events().Has(Handle(), PR_ONLINK))
        return TKisoControl::LButtonDown(x, y);
    // Arguments: the hovered link text, then each line of the link's target.
    TArrayString arguments = {Page().HoveredLinkText()};
    for (std::string& line : Lines(Page().LinkStart->GetLink()))
        arguments.push_back(std::move(line));
    RaiseEvent(PR_ONLINK, std::move(arguments), true);
    if (TKisoBase* base = GetBase()) base->left_pressed = false;
}

// A window that captures links takes only presses on a link: the rest reach what lies below.
bool TKisoMes::HitsPicture(int32_t x, int32_t y) const {
    // Without capture every point hits; with it, only a glyph carrying a link does.
    if (!capture_link_) return true;
    if (!HasPage()) return false;
    PlaceEngine();
    const TWdGlyph* glyph = Page().GlyphAtPoint(x, y);
    return glyph && !glyph->GetLink().empty();
}

// Save data.

void TKisoMes::SaveToStream(TByteWriter& out) const {
    // LoadFromStream must read these fields in this same order.
    TKisoControl::SaveToStream(out);
    engine_.WriteSettings(out);
    // A recording window saves the page it shows with the values its variables show; a window
    // showing history keeps every entry's own snapshot.
    const bool snapshot = HasPage() && history_state_ == 1;
    const std::string values = snapshot ? Page().ValueSnapshot() : std::string();
    data_.SaveToStream(out, snapshot ? &values : nullptr);
    out.WriteBool(stack_mode_);
    out.WriteInt32(history_offset_);
    out.WriteString(text_);
    out.WriteInt32(index_);
    out.WriteInt32(scroll_y_);
    out.WriteInt32(0);
    for (int i = 0; i < 3; ++i)
        out.WriteString({});
    for (const std::string* s :
         {&on_playing_, &on_play_start_, &on_play_end_, &on_link_, &on_notify_})
        out.WriteString(*s);
    out.WriteBool(paused_);
    out.WriteBool(text_paused_);
    out.WriteInt32(text_delay_);
    out.WriteByte(history_state_);
    out.WriteString(page_name_);
    out.WriteInt32(command_index_);
    out.WriteString(Handler(PR_ONIDLE));
    out.WriteBool(capture_link_);
    // Page states are written into a nested string, which a loader keeps until the pages are
    // rebuilt.
    std::string states;
    TByteWriter state_out(states);
    for (const auto& page : pages_)
        page->SaveState(state_out);
    out.WriteString(states);
}

void TKisoMes::LoadFromStream(TByteReader& in, int32_t version) {
    TKisoControl::LoadFromStream(in, version);
    engine_.ReadSettings(in, version);
    data_.LoadFromStream(in, version);
    stack_mode_ = in.ReadBool();
    // Some fields depend on the version: history_offset_ is read only after version 112, PR_ONIDLE
    // only after 103 and capture_link_ from 120. A field that is not read keeps 0 or its current
    // value.
    history_offset_ = version > 112 ? in.ReadInt32() : 0;
    text_ = in.ReadString();
    index_ = in.ReadInt32();
    scroll_y_ = in.ReadInt32();
    in.ReadInt32();
    for (int i = 0; i < 3; ++i)
        in.ReadString();
    for (std::string* s : {&on_playing_, &on_play_start_, &on_play_end_, &on_link_, &on_notify_})
        *s = in.ReadString();
    paused_ = in.ReadBool();
    text_paused_ = in.ReadBool();
    text_delay_ = in.ReadInt32();
    history_state_ = in.ReadByte();
    page_name_ = in.ReadString();
    command_index_ = in.ReadInt32();
    if (version > 103) TKisoControl::SetProp(PR_ONIDLE, PropText(in.ReadString()));
    if (version >= 120) capture_link_ = in.ReadBool();
    std::string states = in.ReadString();
    // The states wait in page_states_ while the pages are freed; ReloadAfterLoad rebuilds the
    // pages and applies the states.
    page_states_.reset();
    if (!states.empty()) page_states_ = std::move(states);
    FreePages();
}

}  // namespace kiso
