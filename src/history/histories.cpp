/*
 * Records the pages a message window shows into per-format histories and hands ranges of them to a
 * history window. A caller calls SetPending with the page just shown, then Commit with a window
 * name; the page is recorded only when that name matches. Each TKisoNewHistory records in one of
 * two modes: page mode keeps one THistoryOldDataList entry per page, and height mode lays the
 * page's text out again with its own engine and files the measured pages into TKisoHistDataList
 * pages. TKisoHistoryFormatManager owns the formats, keeps an unnamed one, and passes SetPending,
 * Commit and clearing to every format's history.
 */
#include "history/histories.h"

#include <algorithm>

#include "base/errors.h"
#include "base/sjis.h"

namespace kiso {
namespace {

// The source positions of a page's first and last glyph.
void SourceRange(const TKsWord& text, const TWdPage& page, int32_t& first, int32_t& last) {
    const TWdGlyph* front = page.FirstGlyph();
    const TWdGlyph* back = page.LastGlyph();
    // A page with no first or last glyph gives source position 0 for that end.
    first = front ? text.SourceIndex(front) : 0;
    last = back ? text.SourceIndex(back) : 0;
}

}  // namespace

// TKisoNewHistory

TKisoNewHistory::TKisoNewHistory(const TKisoHistoryFormat& format, const TTextContext* context)
    : format_(format), engine_(context) {}

void TKisoNewHistory::CopySettingsIntoEngine() {
    // The format's six settings become the engine's defaults and page geometry; LoadFromStream
    // restores these six from the stream instead.
    engine_.DefaultSize = format_.FontHeight;
    engine_.DefaultBorder = format_.FontBorder;
    engine_.DefaultShadow = format_.FontShadow;
    engine_.PageWidth = format_.Width;
    engine_.PageHeight = format_.Height;
    engine_.LineSpacing = format_.LineSpace;
}

void TKisoNewHistory::SetPending(std::string_view window_name, int32_t window_width,
                                 int32_t window_height, std::string_view page_name,
                                 std::string snapshot, int32_t page_index, int32_t first_glyph,
                                 int32_t last_glyph, int32_t command_index) {
    // Each call replaces the pending page, so only the last one set before a matching Commit is
    // recorded.
    pending_page_ = std::string(page_name);
    pending_command_ = command_index;
    pending_first_ = first_glyph;
    pending_last_ = last_glyph;
    pending_window_ = std::string(window_name);
    pending_snapshot_ = std::move(snapshot);
    // The window size and page index are kept only for a format whose FontHeight is 0; other
    // formats keep the values they had.
    if (format_.FontHeight == 0) {
        window_width_ = window_width;
        window_height_ = window_height;
        page_index_ = page_index;
    }
    // A format's settings reach the history only while it is empty, so its mode never changes
    // under recorded entries.
    if (pages_.Count() == 0) CopySettingsIntoEngine();
}

void TKisoNewHistory::Commit(std::string_view window_name, ITextCommands& texts) {
    // With nothing pending there is nothing to record; a commit from another window leaves the
    // pending page for its own window's commit.
    if (pending_page_.empty() || pending_window_ != window_name) return;
    if (HeightMode()) return CommitMeasured(texts);
    old_.Add(pending_page_, pending_command_, page_index_, window_width_, window_height_);
    // The oldest entries go first until MaxCount holds: with MaxCount 3 and a fourth entry added,
    // entry 0 is deleted once. A MaxCount of 0 or below keeps everything.
    while (MaxCount > 0 && old_.Count() > MaxCount)
        old_.Delete(0);
    pending_page_.clear();
}

bool TKisoNewHistory::LoadText(const std::string& stream) {
    // A cache hit needs the same command index, the same page name ignoring case and identical
    // stream bytes; the glyphs already in the engine are then reused.
    if (cached_command_ == pending_command_ && SameText(cached_page_, pending_page_) &&
        cached_stream_ == stream)
        return true;
    // The cache is marked invalid before the engine is cleared, so a failed read cannot leave a
    // stale hit for the next call.
    cached_command_ = -1;
    engine_.ClearGlyphs();
    try {
        TByteReader in(stream, pending_page_);
        engine_.ReadGlyphs(in);
    } catch (const EKisoError&) {
        return false;
    }
    cached_page_ = pending_page_;
    cached_command_ = pending_command_;
    cached_stream_ = stream;
    return true;
}

void TKisoNewHistory::CommitMeasured(ITextCommands& texts) {
    // A page that no longer exists is dropped, not retried.
    if (!texts.PageExists(pending_page_)) {
        pending_page_.clear();
        return;
    }
    // A command that is not a text command stays pending, to be tried at the next commit.
    const std::optional<std::string> stream = texts.TextStream(pending_page_, pending_command_);
    if (!stream) return;
    if (!LoadText(*stream)) {
        pending_page_.clear();
        return;
    }
    // Measured with the values the page showed, not the variables' values now.
    engine_.VarValues = SnapshotLines(pending_snapshot_);
    // PrepareRange and UnprepareRange bracket the layout of the pending glyph range, and VarValues
    // is emptied afterwards so that the snapshot does not stay on the engine.
    engine_.PrepareRange(pending_first_, pending_last_);
    {
        TWdPages measured;
        engine_.LayoutPages(measured, pending_first_, pending_last_);
        // One pending page can yield several entries when its text fills more than one engine
        // page.
        for (const auto& page : measured)
            AddMeasured(*page);
    }
    engine_.UnprepareRange(pending_first_, pending_last_);
    engine_.VarValues.clear();
    // In height mode MaxCount counts history pages, not entries, so whole pages go, oldest first.
    while (MaxCount > 0 && pages_.Count() > MaxCount)
        pages_.Delete(0);
    pending_page_.clear();
}

void TKisoNewHistory::AddMeasured(const TWdPage& page) {
    // An entry's height includes one LineSpacing below it and is summed in 64 bits before
    // SaturateToInt32.
    const int32_t height = SaturateToInt32(int64_t{page.Height} + engine_.LineSpacing);
    int32_t first = 0, last = 0;
    SourceRange(engine_, page, first, last);
    // The entry joins the last history page only while that page's total plus this height stays
    // within PageHeight. With PageHeight 600 and a page of 500, an entry of 120 starts a new page;
    // an empty list always starts one.
    const bool fits =
        pages_.Count() > 0 && int64_t{engine_.PageHeight} >=
                                  int64_t{height} + pages_.At(pages_.Count() - 1).TotalHeight();
    TKisoHistData& history_page = fits ? pages_.At(pages_.Count() - 1) : pages_.Add();
    // The glyph range follows Add's order, last before first.
    history_page.Add(pending_page_, pending_command_, pending_snapshot_, height, last, first);
}

void TKisoNewHistory::Clear() {
    pages_.Clear();
    old_.Clear();
    pending_page_.clear();
    pending_snapshot_.clear();
    // Setting cached_command_ to -1 and clearing the glyphs drops the LoadText cache along with
    // the history.
    cached_command_ = -1;
    engine_.ClearGlyphs();
}

int32_t TKisoNewHistory::Count() const {
    // Height mode counts history pages; page mode counts entries.
    return HeightMode() ? pages_.Count() : old_.Count();
}

int32_t TKisoNewHistory::Total() const {
    // In height mode this is the pixel height, saturated from the 64-bit sum; in page mode it
    // equals Count().
    return HeightMode() ? SaturateToInt32(pages_.TotalHeight()) : old_.Count();
}

void TKisoNewHistory::Show(int32_t start, int32_t count, IHistoryWindow& window) {
    window.SetHistoryState(2);
    if (!HeightMode()) {
        window.ClearOldEntries();
        // start and count are entry indices here; indices outside the list are skipped, so a range
        // hanging past either end yields only the entries that exist.
        for (int32_t k = start; k < start + count; ++k) {
            if (k < 0 || k >= old_.Count()) continue;
            const THistoryOldData& entry = old_.At(k);
            window.AddOldEntry(old_.NameOf(k), entry.CommandIndex, entry.WindowWidth,
                               entry.WindowHeight, entry.PageIndex);
        }
        // The scroll offset may have been meant here; the window's own offset is what is set.
        window.SetOffsetY(0);
    } else {
        // Here start and count are pixels; offset starts at 0 because Extract leaves it unchanged
        // when start is at or past the end.
        int32_t offset = 0;
        pages_.Extract(start, count, offset, window.Entries());
        window.SetHistoryOffset(offset);
    }
    window.ShowRebuilt();
}

void TKisoNewHistory::SaveToStream(TByteWriter& out) const {
    // The write order must match the order in which LoadFromStream reads the fields, one for one.
    old_.SaveToStream(out);
    out.WriteString(pending_page_);
    out.WriteInt32(pending_command_);
    out.WriteInt32(page_index_);
    out.WriteInt32(window_width_);
    out.WriteInt32(window_height_);
    out.WriteString(pending_window_);
    out.WriteInt32(MaxCount);
    out.WriteInt32(engine_.DefaultSize);
    out.WriteInt32(engine_.DefaultBorder);
    out.WriteInt32(engine_.DefaultShadow);
    out.WriteInt32(engine_.PageWidth);
    out.WriteInt32(engine_.PageHeight);
    out.WriteInt32(engine_.LineSpacing);
    out.WriteInt32(pending_first_);
    out.WriteInt32(pending_last_);
    pages_.SaveToStream(out);
    out.WriteString(pending_snapshot_);
}

void TKisoNewHistory::LoadFromStream(TByteReader& in, int32_t version) {
    // Data below version 113 begins with a string that is read and discarded.
    if (version < 113) in.ReadString();
    THistoryOldDataList old;
    old.LoadFromStream(in, version);
    std::string pending_page = in.ReadString();
    const int32_t pending_command = in.ReadInt32();
    const int32_t page_index = in.ReadInt32();
    const int32_t window_width = in.ReadInt32();
    const int32_t window_height = in.ReadInt32();
    std::string pending_window = in.ReadString();
    // Fields absent from older data start from the current values, so an old block keeps the
    // present MaxCount, settings and glyph range, and its height-mode pages come back empty.
    int32_t max_count = MaxCount;
    int32_t settings[6] = {engine_.DefaultSize, engine_.DefaultBorder, engine_.DefaultShadow,
                           engine_.PageWidth,   engine_.PageHeight,    engine_.LineSpacing};
    int32_t pending_first = pending_first_, pending_last = pending_last_;
    TKisoHistDataList pages;
    if (version > 112) {
        max_count = in.ReadInt32();
        for (int32_t& setting : settings)
            setting = in.ReadInt32();
        pending_first = in.ReadInt32();
        pending_last = in.ReadInt32();
        pages.LoadFromStream(in, version);
    }
    std::string pending_snapshot = version > 123 ? in.ReadString() : std::string();

    // Everything is read into locals and assigned only after the last read, so a read that throws
    // leaves the history unchanged.
    old_ = std::move(old);
    pending_page_ = std::move(pending_page);
    pending_command_ = pending_command;
    page_index_ = page_index;
    window_width_ = window_width;
    window_height_ = window_height;
    pending_window_ = std::move(pending_window);
    MaxCount = max_count;
    engine_.DefaultSize = settings[0];
    engine_.DefaultBorder = settings[1];
    engine_.DefaultShadow = settings[2];
    engine_.PageWidth = settings[3];
    engine_.PageHeight = settings[4];
    engine_.LineSpacing = settings[5];
    pending_first_ = pending_first;
    pending_last_ = pending_last;
    pages_ = std::move(pages);
    pending_snapshot_ = std::move(pending_snapshot);
    // Whatever glyphs the engine held do not belong to the loaded state, so the LoadText cache is
    // dropped.
    cached_command_ = -1;
    engine_.ClearGlyphs();
}

// TKisoHistoryFormatManager

TKisoHistoryFormatManager::TKisoHistoryFormatManager(const TTextContext* context)
    : context_(context) {
    // Starts with only the unnamed format.
    Clear();
}

void TKisoHistoryFormatManager::Clear() {
    formats_.clear();
    formats_.push_back(std::make_unique<TKisoHistoryFormat>(std::string(), context_));
}

TKisoHistoryFormat* TKisoHistoryFormatManager::Find(std::string_view name) const {
    for (const auto& format : formats_) {
        // Names compare exactly, case included, and the first match wins.
        if (format->Name == name) return format.get();
    }
    return nullptr;
}

TKisoHistoryFormat& TKisoHistoryFormatManager::FindOrAdd(std::string_view name) {
    if (TKisoHistoryFormat* format = Find(name)) return *format;
    formats_.push_back(std::make_unique<TKisoHistoryFormat>(std::string(name), context_));
    return *formats_.back();
}

void TKisoHistoryFormatManager::SetPending(std::string_view window_name, int32_t window_width,
                                           int32_t window_height, std::string_view page_name,
                                           const std::string& snapshot, int32_t page_index,
                                           int32_t first_glyph, int32_t last_glyph,
                                           int32_t command_index) {
    // Each format's history gets its own copy of snapshot, since TKisoNewHistory::SetPending takes
    // it by value.
    for (const auto& format : formats_)
        format->History.SetPending(window_name, window_width, window_height, page_name, snapshot,
                                   page_index, first_glyph, last_glyph, command_index);
}

void TKisoHistoryFormatManager::Commit(std::string_view window_name, ITextCommands& texts) {
    for (const auto& format : formats_)
        format->History.Commit(window_name, texts);
}

void TKisoHistoryFormatManager::ClearAll() {
    for (const auto& format : formats_)
        format->History.Clear();
}

void TKisoHistoryFormatManager::SaveToStream(TByteWriter& out) const {
    out.WriteCount(formats_.size());
    for (const auto& format : formats_) {
        out.WriteString(format->Name);
        // The six settings are written in a fixed order, and LoadFromStream reads them back in the
        // same order.
        for (int32_t setting : {format->FontHeight, format->FontBorder, format->FontShadow,
                                format->Width, format->Height, format->LineSpace})
            out.WriteInt32(setting);
        format->History.SaveToStream(out);
    }
}

void TKisoHistoryFormatManager::LoadFromStream(TByteReader& in, int32_t version) {
    std::vector<std::unique_ptr<TKisoHistoryFormat>> formats;
    // Data below version 135 holds a single history with no format list; it loads into an unnamed
    // format with the settings a new format starts with.
    if (version < 135) {
        formats.push_back(std::make_unique<TKisoHistoryFormat>(std::string(), context_));
        formats.back()->History.LoadFromStream(in, version);
    } else {
        const int32_t count = in.ReadCount(28);
        for (int32_t i = 0; i < count; ++i) {
            auto format = std::make_unique<TKisoHistoryFormat>(in.ReadString(), context_);
            for (int32_t* setting : {&format->FontHeight, &format->FontBorder, &format->FontShadow,
                                     &format->Width, &format->Height, &format->LineSpace})
                *setting = in.ReadInt32();
            // Each format's settings are read before its history, as SaveToStream writes them.
            format->History.LoadFromStream(in, version);
            formats.push_back(std::move(format));
        }
    }
    // Every block written holds the unnamed format; one that does not gets it back.
    if (std::none_of(formats.begin(), formats.end(), [](const auto& f) { return f->Name.empty(); }))
        formats.insert(formats.begin(),
                       std::make_unique<TKisoHistoryFormat>(std::string(), context_));
    // formats_ is replaced only after every format has loaded.
    formats_ = std::move(formats);
}

}  // namespace kiso
