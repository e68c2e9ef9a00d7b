/*
 * Holds a text's glyph list and its shared decoration pool, and moves both to and from the glyph
 * stream and the settings record. CreateGlyph makes glyphs by kind code, and glyphs_ owns them.
 * Each glyph carries its own ListIndex; InsertGlyph and DeleteGlyph clear numbered_, and the next
 * lookup runs Renumber. ReadGlyphs reads the header, then the decorations, then each glyph, and on
 * any exception rolls the list and the pool back before rethrowing. Both of its paths end with
 * RecountDecorations rebuilding reference counts from the glyphs, and typing-step queries walk the
 * list summing GetStepCount.
 */
#include "text/kswords.h"

#include <algorithm>
#include <cctype>

#include "base/cp932.h"
#include "expr/parser.h"
#include "expr/store.h"
#include "text/fontpixels.h"

namespace kiso {
namespace {

// The typing wait TextDelay gives when no context or no parameter collection is attached.
constexpr int32_t kDefaultTextDelay = 50;
constexpr std::string_view kStreamMagic = "KsWord";
// The magic followed by three version digits; ReadStreamVersion reads this many bytes and takes
// what follows the magic as the version.
constexpr std::string_view kStreamHeader = "KsWord110";

// The header's version, or 0 when the stream has none (its first bytes are then not consumed).
int32_t ReadStreamVersion(TByteReader& in) {
    // Too short to hold a header, so the stream is read as version 0 with nothing consumed.
    if (in.Remaining() < kStreamHeader.size()) return 0;
    const size_t start = in.Position();
    const std::string_view header = in.ReadBytes(kStreamHeader.size());
    if (!header.starts_with(kStreamMagic)) {
        // No magic: the bytes just read are rewound so they are parsed as the start of the
        // decoration data.
        in.Seek(start);
        return 0;
    }
    const std::string_view digits = header.substr(kStreamMagic.size());
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        in.Fail("glyph stream version '" + std::string(digits) + "' is not a number", start);
    // The three digits are weighted 100, 10 and 1, so "KsWord110" gives 1*100 + 1*10 + 0 = 110.
    return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

}  // namespace

TKsWord::TKsWord(const TTextContext* context)
    : DefaultFontName(Utf8ToCp932("ＭＳ ゴシック")), context_(context) {}

TKsWord::~TKsWord() {
    glyphs_.clear();
}

// With no glyphs every index is trivially current, so numbered_ can be set; decorations, their
// base and the variable values go along with the glyphs.
void TKsWord::ClearGlyphs() {
    glyphs_.clear();
    numbered_ = true;
    Decorations.Clear();
    DecorationBase = 0;
    VarValues.clear();
}

TWdGlyph* TKsWord::GlyphAt(int32_t i) const {
    return i >= 0 && i < GlyphCount() ? glyphs_[static_cast<size_t>(i)].get() : nullptr;
}

// Positions are kept in the glyphs and renumbered once after the list changed shape, so lookups
// (hit tests, links, ruby groups, history ranges) cost nothing however long the text.
void TKsWord::Renumber() const {
    for (size_t i = 0; i < glyphs_.size(); ++i)
        glyphs_[i]->ListIndex = static_cast<int32_t>(i);
    numbered_ = true;
}

// Answers -1 for null, for a glyph of another text, and for a glyph whose stored index no longer
// points back to it, such as one already removed from the list.
int32_t TKsWord::IndexOfGlyph(const TWdGlyph* glyph) const {
    if (!glyph || glyph->Owner != this) return -1;
    if (!numbered_) Renumber();
    const int32_t i = glyph->ListIndex;
    return i >= 0 && i < GlyphCount() && glyphs_[static_cast<size_t>(i)].get() == glyph ? i : -1;
}

void TKsWord::InsertGlyph(int32_t i, std::unique_ptr<TWdGlyph> glyph) {
    // Out-of-range positions are clamped, so -1 prepends and any position past the end appends.
    i = std::clamp(i, 0, GlyphCount());
    glyphs_.insert(glyphs_.begin() + i, std::move(glyph));
    // Every glyph after the insertion point has shifted, so the indices are rebuilt on the next
    // lookup.
    numbered_ = false;
}

void TKsWord::AppendGlyph(std::unique_ptr<TWdGlyph> glyph) {
    // Appending shifts no other glyph, so the new glyph's index is set directly and numbered_
    // keeps its value.
    glyph->ListIndex = GlyphCount();
    glyphs_.push_back(std::move(glyph));
}

void TKsWord::DeleteGlyph(int32_t i) {
    if (i < 0 || i >= GlyphCount()) return;
    glyphs_.erase(glyphs_.begin() + i);
    numbered_ = false;
}

// Returns a new glyph owned by this text for each known kind; ReadGlyphs and AppendCopy skip kinds
// that give nullptr.
std::unique_ptr<TWdGlyph> TKsWord::CreateGlyph(uint8_t kind) {
    switch (kind) {
        case kGlyphChar:
            return std::make_unique<TWdChar>(this);
        case kGlyphAlign:
            return std::make_unique<TWdOpeAlign>(this);
        case kGlyphReturn:
            return std::make_unique<TWdOpeReturn>(this);
        case kGlyphIndent:
            return std::make_unique<TWdOpeIndent>(this);
        case kGlyphUndent:
            return std::make_unique<TWdOpeUndent>(this);
        case kGlyphEvent:
            return std::make_unique<TWdOpeEvent>(this);
        case kGlyphVar:
            return std::make_unique<TWdOpeVar>(this);
        case kGlyphImg:
            return std::make_unique<TWdImg>(this);
        default:
            return nullptr;
    }
}

void TKsWord::ReadGlyphs(TByteReader& in) {
    // The sizes before the call mark what the rollback has to remove.
    const size_t glyphs_before = glyphs_.size();
    const int32_t records_before = Decorations.Count();
    try {
        const int32_t version = ReadStreamVersion(in);
        Decorations.ReadDecorations(in, version);
        // The pool's records at this point, the existing ones plus the stream's own, are the ones
        // the stream's glyphs may refer to.
        readable_records_ = Decorations.Count();
        const int32_t count = in.ReadCount(1);
        for (int32_t i = 0; i < count; ++i) {
            // For an unknown kind code no glyph is made and only its kind byte is consumed.
            std::unique_ptr<TWdGlyph> glyph = CreateGlyph(in.ReadByte());
            if (!glyph) continue;
            TWdGlyph& added = *glyph;
            // The glyph joins the list before ReadFrom, so a failure while it reads is undone by
            // the rollback along with the others.
            AppendGlyph(std::move(glyph));
            added.ReadFrom(in, version);
        }
    } catch (...) {
        // Glyphs read so far drop their decorations before they are destroyed, and then the list
        // and the pool shrink back to their sizes before the call.
        for (size_t i = glyphs_before; i < glyphs_.size(); ++i)
            glyphs_[i]->ForgetDecoration();
        glyphs_.resize(glyphs_before);
        while (Decorations.Count() > records_before)
            Decorations.RemoveLast();
        // Reference counts are rebuilt for the glyphs that remain.
        RecountDecorations();
        throw;
    }
    RecountDecorations();
}

// Stored counts are not trusted: a count below the real number of users would free a record
// still in use. Records nobody uses leave the pool.
void TKsWord::RecountDecorations() {
    for (int32_t i = 0; i < Decorations.Count(); ++i)
        Decorations.At(i)->RefCount = 0;
    // Each glyph whose decoration slot holds a record adds one reference, so two characters
    // sharing a record give it 2; glyphs without a slot count for nothing.
    for (const auto& glyph : glyphs_) {
        TDecorate* const* slot = glyph->DecorationSlot();
        if (slot && *slot) ++(*slot)->RefCount;
    }
    Decorations.RemoveUnused();
}

void TKsWord::WriteGlyphs(TByteWriter& out) const {
    // Always writes the newest header, whatever version the text was read from.
    out.WriteBytes(kStreamHeader);
    Decorations.WriteDecorations(out);
    // Expansion glyphs are excluded from the count as well as from the loop below, so the count
    // matches the records that follow.
    const auto written = std::count_if(glyphs_.begin(), glyphs_.end(),
                                       [](const auto& glyph) { return !glyph->IsExpansion(); });
    out.WriteCount(static_cast<size_t>(written));
    for (const auto& glyph : glyphs_) {
        if (glyph->IsExpansion()) continue;
        out.WriteByte(glyph->GlyphKind());
        glyph->WriteTo(out);
    }
}

void TKsWord::AppendCopy(const TKsWord& source, int32_t first, int32_t last) {
    // A negative first starts at 0, and a first past last copies nothing.
    if (last < 0 || last >= source.GlyphCount()) last = source.GlyphCount() - 1;
    for (int32_t i = std::max(first, 0); i <= last; ++i) {
        const TWdGlyph& from = *source.GlyphAt(i);
        std::unique_ptr<TWdGlyph> glyph = CreateGlyph(from.GlyphKind());
        if (!glyph) continue;
        glyph->Assign(from);
        AppendGlyph(std::move(glyph));
    }
}

void TKsWord::PrepareRange(int32_t first, int32_t last) {
    if (last < 0 || last >= GlyphCount()) last = GlyphCount() - 1;
    // Glyphs are visited from last down to first.
    for (int32_t i = last; i >= std::max(first, 0); --i)
        glyphs_[static_cast<size_t>(i)]->Prepare();
}

void TKsWord::UnprepareRange(int32_t first, int32_t last) {
    if (last < 0 || last >= GlyphCount()) last = GlyphCount() - 1;
    for (int32_t i = last; i >= std::max(first, 0); --i) {
        // The bound is checked again at each step, so the loop stays in range if unpreparing
        // shortens the list.
        if (i < GlyphCount()) glyphs_[static_cast<size_t>(i)]->Unprepare();
    }
}

// n is reduced by each glyph's step count until it is used up: with steps 1, 2, 1 and n = 3, n is
// 2 at index 1 and 0 at index 2, which is returned; n <= 0 returns 0.
int32_t TKsWord::GlyphAtStep(int32_t n) const {
    for (int32_t i = 0; i < GlyphCount(); ++i) {
        if (n <= 0) return i;
        n -= glyphs_[static_cast<size_t>(i)]->GetStepCount();
    }
    return -1;
}

int32_t TKsWord::StepOfGlyph(const TWdGlyph* glyph) const {
    int32_t steps = 0;
    for (const auto& g : glyphs_) {
        if (g.get() == glyph) break;
        steps += g->GetStepCount();
    }
    return steps;
}

int32_t TKsWord::SourceIndex(const TWdGlyph* glyph) const {
    int32_t i = IndexOfGlyph(glyph);
    // Steps back over expansion glyphs to the glyph before them (or to index 0), so every glyph a
    // variable produced reports that glyph's step.
    while (i > 0 && glyphs_[static_cast<size_t>(i)]->IsExpansion())
        --i;
    // i < 0 means the glyph is not in this text, and StepOfGlyph then returns the total step
    // count.
    return i < 0 ? StepOfGlyph(glyph) : StepOfGlyph(glyphs_[static_cast<size_t>(i)].get());
}

// The field order is the record layout ReadSettings reads back; all three trailing fields are
// always written.
void TKsWord::WriteSettings(TByteWriter& out) const {
    out.WriteInt32(OriginX);
    out.WriteInt32(OriginY);
    out.WriteInt32(DefaultSize);
    out.WriteString(DefaultFontName);
    out.WriteInt32(TextColor);
    out.WriteInt32(PageHeight);
    out.WriteInt32(PageWidth);
    out.WriteInt32(GlyphQuality);
    out.WriteInt32(LineSpacing);
    out.WriteBool(Paging);
    out.WriteInt32(LinkColor);
    out.WriteInt32(ActiveLinkColor);
    out.WriteInt32(FadeTime);
    out.WriteInt32(BorderColor);
    out.WriteInt32(Opacity);
    out.WriteBool(TypingPaused);
    out.WriteInt32(CaretX);
    out.WriteInt32(CaretY);
    out.WriteInt32(Speed);
    out.WriteBool(EventsEnabled);
    out.WriteInt32(DefaultShadowColor);
    out.WriteInt32(DefaultBorder);
    out.WriteInt32(DefaultShadow);
}

void TKsWord::ReadSettings(TByteReader& in, int32_t version) {
    OriginX = in.ReadInt32();
    OriginY = in.ReadInt32();
    DefaultSize = in.ReadInt32();
    DefaultFontName = in.ReadString();
    TextColor = in.ReadInt32();
    PageHeight = in.ReadInt32();
    PageWidth = in.ReadInt32();
    GlyphQuality = in.ReadInt32();
    LineSpacing = in.ReadInt32();
    Paging = in.ReadBool();
    LinkColor = in.ReadInt32();
    ActiveLinkColor = in.ReadInt32();
    FadeTime = in.ReadInt32();
    BorderColor = in.ReadInt32();
    Opacity = in.ReadInt32();
    TypingPaused = in.ReadBool();
    CaretX = in.ReadInt32();
    CaretY = in.ReadInt32();
    Speed = in.ReadInt32();
    EventsEnabled = in.ReadBool();
    // Older records lack the trailing fields, which then keep their current values.
    if (version >= 110) DefaultShadowColor = in.ReadInt32();
    if (version >= 111) {
        DefaultBorder = in.ReadInt32();
        DefaultShadow = in.ReadInt32();
    }
}

TDecorate* TKsWord::AcquireDefaultDecoration() {
    return Decorations.Acquire(TDecorateValues{});
}

int32_t TKsWord::TextDelay() const {
    return context_ && context_->params ? context_->params->TextDelay() : kDefaultTextDelay;
}

bool TKsWord::Evaluate(TKisoParser& parser, std::string& value) const {
    // Without parameters or functions nothing is executed and value is left untouched.
    if (!context_ || !context_->params || !context_->funcs) return false;
    parser.Execute(*context_->params, *context_->funcs);
    const TCustomParam* result = parser.Result();
    if (!result) return false;
    value = result->GetStr();
    return true;
}

std::unique_ptr<ITextPicture> TKsWord::LoadPicture(std::string_view source) const {
    // An empty source or a missing picture service gives nullptr without calling the service.
    if (!context_ || !context_->pictures || source.empty()) return nullptr;
    return context_->pictures->Load(source);
}

TFontPixelManager* TKsWord::Glyphs() const {
    if (!context_ || !context_->glyphs) return nullptr;
    // The cache is shared, so the quality is set on every call to put this text's setting in
    // force.
    context_->glyphs->SetQuality(GlyphQuality);
    return context_->glyphs;
}

void TKsWord::AddChangedArea(const TRect& area) {
    // Areas only accumulate here; nothing merges or clears them.
    ChangedAreas.push_back(area);
}

}  // namespace kiso
