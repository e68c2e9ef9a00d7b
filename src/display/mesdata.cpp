/*
 * Builds a message window's pages from references to text commands, and keeps their parsed texts
 * in a two-level most-recently-used cache. BuildPages chooses one of three layouts. A lone entry
 * of zero total height is laid out into as many pages as it takes. Several entries, or a nonzero
 * height, are stacked as each entry's first page inside one tall page. With no entries, the
 * old-style page-mode entries are laid out again at their recorded window sizes, and the recorded
 * page is taken. Every build reaches text through LookUp and GetWord, so a command's glyph stream
 * is parsed once and reused.
 */
#include "display/mesdata.h"

#include "base/errors.h"
#include "base/sjis.h"

namespace kiso {
namespace {

// The nearest non-empty page name at or before entry i of the old-style entries.
std::string OldName(const std::vector<THistoryOldData>& entries, size_t i) {
    // Counts k down from i to 0 inclusive. Testing `k-- > 0` before use keeps the unsigned index
    // from wrapping. For i = 2 it checks 2, 1, 0. The result is empty when no entry up to i has a
    // name.
    for (size_t k = i + 1; k-- > 0;) {
        if (!entries[k].PageName.empty()) return entries[k].PageName;
    }
    return {};
}

// Moves the rows of page into display, y lower; false when the page has none. bottom receives
// where its last row ends, in display's coordinates.
bool MoveRows(TWdPage& page, TWdPage& display, int64_t y, int64_t& bottom) {
    // An empty page leaves bottom untouched, and the callers then keep their y. For y = 100 and a
    // last row at Y = 40 with Height = 20, bottom is 160. The int64 y is saturated only when the
    // rows are moved.
    if (page.RowCount() == 0) return false;
    const TWdRow& last = *page.Row(page.RowCount() - 1);
    bottom = y + last.Y + last.Height;
    display.TakeRows(page, SaturateToInt32(y));
    return true;
}

// Restores the layout size of an engine when a build ends, however it ends.
class TKeepLayoutSize {
  public:
    // Captures the size at construction, and the destructor writes it back on any exit, including
    // an early return or an exception. Copying is deleted so the restore happens exactly once.
    explicit TKeepLayoutSize(TKsWord& engine)
        : engine_(engine), width_(engine.PageWidth), height_(engine.PageHeight) {}
    ~TKeepLayoutSize() {
        engine_.PageWidth = width_;
        engine_.PageHeight = height_;
    }
    TKeepLayoutSize(const TKeepLayoutSize&) = delete;
    TKeepLayoutSize& operator=(const TKeepLayoutSize&) = delete;

  private:
    TKsWord& engine_;
    int32_t width_, height_;
};

}  // namespace

// TMesDataCacheList

TKsWord* TMesDataCacheList::GetWord(ITextCommands& texts, const TTextContext* context,
                                    std::string_view page_name, int32_t command_index) {
    // Both levels are move-to-front lists, and page names are matched with SameText. The returned
    // TKsWord belongs to the cache. It is destroyed when it falls off the end: 16 newer commands
    // of its page, or its page behind 4 newer pages.
    auto page = std::find_if(pages_.begin(), pages_.end(), [page_name](const TPageTexts& p) {
        return SameText(p.page_name, page_name);
    });
    // A page is entered even before its command is known to have text. Pushing it out drops every
    // parsed word it held.
    if (page == pages_.end()) {
        pages_.push_front({std::string(page_name), {}});
        while (pages_.size() > kPages)
            pages_.pop_back();
    } else if (page != pages_.begin()) {
        // splice relinks the node without copying, so TKsWord pointers handed out earlier stay
        // valid.
        pages_.splice(pages_.begin(), pages_, page);
    }
    std::list<TWord>& words = pages_.front().words;
    auto word = std::find_if(words.begin(), words.end(), [command_index](const TWord& w) {
        return w.command_index == command_index;
    });
    if (word != words.end()) {
        if (word != words.begin()) words.splice(words.begin(), words, word);
        return words.front().text.get();
    }
    // A command without a stream is not cached, so it is asked for again on the next call.
    const std::optional<std::string> stream = texts.TextStream(page_name, command_index);
    if (!stream) return nullptr;
    auto text = std::make_unique<TKsWord>(context);
    // A parse error counts as no text: the partly read TKsWord is freed by its unique_ptr and
    // nothing is cached.
    try {
        TByteReader in(*stream, std::string(page_name));
        text->ReadGlyphs(in);
    } catch (const EKisoError&) {
        return nullptr;
    }
    words.push_front({command_index, std::move(text)});
    while (words.size() > kWords)
        words.pop_back();
    return words.front().text.get();
}

// TKisoNewMesData

void TKisoNewMesData::AddOldEntry(std::string page_name, int32_t command_index, int32_t width,
                                  int32_t height, int32_t page_index) {
    OldEntries.push_back({std::move(page_name), command_index, page_index, width, height});
}

// An entry's text: a missing page file ends the build there; a command without text is skipped.
TKisoNewMesData::TLookUp TKisoNewMesData::LookUp(ITextCommands& texts, const TTextContext* context,
                                                 const std::string& name, int32_t command_index,
                                                 TKsWord*& word) {
    // A missing page gives Stop, which ends a history build. A page that exists but has no text
    // for the command gives Skip.
    if (!texts.PageExists(name)) return TLookUp::Stop;
    word = Cache.GetWord(texts, context, name, command_index);
    return word ? TLookUp::Found : TLookUp::Skip;
}

void TKisoNewMesData::BuildPages(TKsWord& engine, TWdPages& pages, bool stack_mode, int32_t offset,
                                 ITextCommands& texts) {
    // With no entries, the old-style entries are used, and they may be empty too. One entry of
    // height 0 is the text-command form. One entry with a nonzero height goes to the stacked
    // history layout.
    if (Entries.Count() == 0) return BuildFromOldEntries(engine, pages, stack_mode, texts);
    if (Entries.Count() > 1 || Entries.TotalHeight() != 0)
        return BuildFromEntries(engine, pages, offset, texts);
    // The form a text command writes: its text, laid out into as many pages as it takes.
    engine.ClearGlyphs();
    const TKisoHistData::TEntry& entry = Entries.At(0);
    TKsWord* word = nullptr;
    if (LookUp(texts, engine.Context(), Entries.NameOf(0), entry.CommandIndex, word) !=
        TLookUp::Found)
        return;
    engine.AppendCopy(*word, entry.FirstGlyph, entry.LastGlyph);
    // The entry's snapshot supplies VarValues before the glyphs are prepared.
    engine.VarValues = SnapshotLines(entry.Snapshot);
    engine.PrepareRange(0, -1);
    engine.LayoutPages(pages, 0, -1);
}

// A history: every entry's first page, one below the other, in one tall page.
void TKisoNewMesData::BuildFromEntries(TKsWord& engine, TWdPages& pages, int32_t offset,
                                       ITextCommands& texts) {
    engine.ClearGlyphs();
    pages.push_back(std::make_unique<TWdPage>(&engine));
    TWdPage& display = *pages.back();
    // y is kept as int64, so a long history can sum heights past the int32 range. MoveRows
    // saturates it when the rows are placed.
    int64_t y = offset;
    for (int32_t i = 0; i < Entries.Count(); ++i) {
        const TKisoHistData::TEntry& entry = Entries.At(i);
        TKsWord* word = nullptr;
        const TLookUp found =
            LookUp(texts, engine.Context(), Entries.NameOf(i), entry.CommandIndex, word);
        if (found == TLookUp::Stop) break;
        if (found == TLookUp::Skip) continue;
        // Only the glyphs appended for this entry are prepared and laid out, because first marks
        // where they begin.
        const int32_t first = engine.GlyphCount();
        engine.AppendCopy(*word, entry.FirstGlyph, entry.LastGlyph);
        engine.VarValues = SnapshotLines(entry.Snapshot);
        engine.PrepareRange(first, -1);
        TWdPages measured;
        // The layout goes into a throwaway list, and only its first page's rows reach display. For
        // example, rows ending at 160 with LineSpacing 8 start the next entry at 168.
        engine.LayoutPages(measured, first, -1);
        int64_t bottom = 0;
        if (!measured.empty() && MoveRows(*measured.front(), display, y, bottom))
            y = bottom + engine.LineSpacing;
    }
    display.Arrange();
}

// Pages a history in page mode recorded: each laid out again at its window's size, and the page
// that was shown taken.
void TKisoNewMesData::BuildFromOldEntries(TKsWord& engine, TWdPages& pages, bool stack_mode,
                                          ITextCommands& texts) {
    engine.ClearGlyphs();
    // The loop below sets each entry's window size on the engine, and keep puts the engine's own
    // size back afterwards.
    const TKeepLayoutSize keep(engine);
    // A single entry without a page index is laid out whole, at its window's size, into ordinary
    // pages, like the text-command form.
    if (OldEntries.size() == 1 && OldEntries.front().PageIndex < 0) {
        const THistoryOldData& entry = OldEntries.front();
        TKsWord* word = nullptr;
        if (LookUp(texts, engine.Context(), OldName(OldEntries, 0), entry.CommandIndex, word) !=
            TLookUp::Found)
            return;
        engine.AppendCopy(*word, 0, -1);
        engine.PageWidth = entry.WindowWidth;
        engine.PageHeight = entry.WindowHeight;
        engine.PrepareRange(0, -1);
        engine.LayoutPages(pages, 0, -1);
        return;
    }
    if (OldEntries.empty()) return;
    pages.push_back(std::make_unique<TWdPage>(&engine));
    TWdPage& display = *pages.back();
    int64_t y = 0;
    for (size_t i = 0; i < OldEntries.size(); ++i) {
        const THistoryOldData& entry = OldEntries[i];
        TKsWord* word = nullptr;
        const TLookUp found =
            LookUp(texts, engine.Context(), OldName(OldEntries, i), entry.CommandIndex, word);
        if (found == TLookUp::Stop) break;
        if (found == TLookUp::Skip) continue;
        const int32_t first = engine.GlyphCount();
        engine.AppendCopy(*word, 0, -1);
        engine.PageWidth = entry.WindowWidth;
        engine.PageHeight = entry.WindowHeight;
        engine.PrepareRange(first, -1);
        TWdPages measured;
        engine.LayoutPages(measured, first, -1);
        // A page index the text no longer lays out to has nothing to take.
        int64_t bottom = 0;
        // The page is taken only when the index is in range. If PageIndex is 3 but the text now
        // lays out to 2 pages, nothing is moved.
        const bool moved =
            entry.PageIndex >= 0 && static_cast<size_t>(entry.PageIndex) < measured.size() &&
            MoveRows(*measured[static_cast<size_t>(entry.PageIndex)], display, y, bottom);
        // In page mode every entry takes its full window height, even when nothing was moved,
        // which leaves a gap. In stack mode the next entry starts just below the last moved row,
        // and skipped entries take no space.
        if (!stack_mode)
            y += entry.WindowHeight;
        else if (moved)
            y = bottom + engine.LineSpacing;
    }
    display.Arrange();
}

// Each field is written for all entries before the next field. LoadFromStream reads them in the
// same order.
void TKisoNewMesData::SaveToStream(TByteWriter& out, const std::string* snapshot) const {
    out.WriteCount(OldEntries.size());
    for (const THistoryOldData& entry : OldEntries)
        out.WriteString(entry.PageName);
    for (const THistoryOldData& entry : OldEntries)
        out.WriteInt32(entry.CommandIndex);
    for (const THistoryOldData& entry : OldEntries)
        out.WriteInt32(entry.PageIndex);
    for (const THistoryOldData& entry : OldEntries) {
        out.WriteInt32(entry.WindowWidth);
        out.WriteInt32(entry.WindowHeight);
    }
    // The snapshot is set on a copy, so the window's own Entries stay as they are.
    if (!snapshot) return Entries.SaveToStream(out);
    TKisoHistData entries = Entries;
    entries.SetSnapshots(*snapshot);
    entries.SaveToStream(out);
}

void TKisoNewMesData::LoadFromStream(TByteReader& in, int32_t version) {
    std::vector<THistoryOldData> old(static_cast<size_t>(in.ReadCount(20)));
    for (THistoryOldData& entry : old)
        entry.PageName = in.ReadString();
    for (THistoryOldData& entry : old)
        entry.CommandIndex = in.ReadInt32();
    for (THistoryOldData& entry : old)
        entry.PageIndex = in.ReadInt32();
    for (THistoryOldData& entry : old) {
        entry.WindowWidth = in.ReadInt32();
        entry.WindowHeight = in.ReadInt32();
    }
    TKisoHistData entries;
    // For version 112 and earlier Entries loads empty, so BuildPages falls back to the old-style
    // entries.
    if (version > 112) entries.LoadFromStream(in, version);
    OldEntries = std::move(old);
    Entries = std::move(entries);
}

}  // namespace kiso
