/*
 * Finds installed outline fonts through fontconfig for the face names asked for, and measures and
 * rasterises their glyphs with FreeType. A name goes through Resolve: an alias is looked up as its
 * target family, otherwise the name itself is looked up, otherwise the fallback is used. Results
 * are cached per exact name, misses included, and opened faces per file and index. SelectFont
 * fixes the current face, size and synthesised style, and RenderGlyph and CharAbcWidths work on
 * that selection until the next SelectFont.
 */
#include "platform/sdl/ftfontbackend.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

namespace kiso::platform {
namespace {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // Folds only A to Z, so multi-byte UTF-8 characters such as full-width letters must
               // match byte for byte.
               const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
               return fold(x) == fold(y);
           });
}

bool IsPrivateUse(char32_t code) {
    // The private use area of the basic plane and everything from plane 15 up; GlyphIndex treats
    // such code points as having no glyph.
    return (code >= 0xE000 && code <= 0xF8FF) || code >= 0xF0000;
}

int32_t Round(double v) {
    // nearbyint in the default rounding mode rounds halves to even: 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(v));
}

// An installed font file and the face in it.
struct TFaceFile {
    std::string family;
    std::string file;
    int index = 0;
};

// The regular upright face among fontconfig's fonts of a family named exactly `family`.
std::optional<TFaceFile> FindFamily(FcConfig* config, std::string_view family) {
    if (!config || family.empty()) return std::nullopt;
    const std::string name(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* fonts = FcFontList(config, pattern, objects);
    std::optional<TFaceFile> best;
    int best_score = 0;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        // fontconfig's list also ignores blanks ("IPA Gothic" finds IPAGothic): keep exact names.
        bool named = false;
        FcChar8* value = nullptr;
        // A font may carry several family names; matching any one of them counts.
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &value) == FcResultMatch; ++k)
            named = named || SameIgnoringAsciiCase(reinterpret_cast<const char*>(value), name);
        FcChar8* file = nullptr;
        if (!named || FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        // Lower is better, and any slant outweighs weight: a bold upright face (weight 200) scores
        // 120 while a regular italic scores 1000, so the bold face wins. Equal scores go to the
        // smaller file path, so list order does not decide.
        const int score = std::abs(weight - FC_WEIGHT_REGULAR) + (slant != FC_SLANT_ROMAN) * 1000;
        FcChar8* canonical = nullptr;
        // The family reported is the font's first family name, which may be spelled differently
        // from the one asked for.
        FcPatternGetString(font, FC_FAMILY, 0, &canonical);
        TFaceFile candidate{reinterpret_cast<const char*>(canonical),
                            reinterpret_cast<const char*>(file), index};
        if (!best || score < best_score || (score == best_score && candidate.file < best->file)) {
            best = std::move(candidate);
            best_score = score;
        }
    }
    if (fonts) FcFontSetDestroy(fonts);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    return best;
}

bool HasWindowsCell(const TT_OS2* os2) {
    return os2 && os2->usWinAscent + os2->usWinDescent > 0;
}

// A face name resolved: the file, and whether it stands in for another face.
struct TResolved {
    TFaceFile face;
    bool stand_in = false;
};

class TFreeTypeFontBackend final : public IFontBackend {
  public:
    explicit TFreeTypeFontBackend(std::vector<TFontAlias> aliases) : aliases_(std::move(aliases)) {
        config_ = FcInitLoadConfigAndFonts();
        if (FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        for (const TFontAlias& alias : aliases_) {
            // Aliases are tried in order, and the first installed target family becomes the
            // fallback; without one HasFont is false.
            if (fallback_) break;
            fallback_ = FindFamily(config_, alias.family);
        }
    }
    ~TFreeTypeFontBackend() override {
        for (auto& [key, face] : faces_)
            FT_Done_Face(face);
        if (library_) FT_Done_FreeType(library_);
        if (config_) FcConfigDestroy(config_);
    }
    TFreeTypeFontBackend(const TFreeTypeFontBackend&) = delete;
    TFreeTypeFontBackend& operator=(const TFreeTypeFontBackend&) = delete;

    bool HasFont() const override { return library_ && fallback_; }

    std::string ResolveFace(std::string_view face) override {
        const TResolved* resolved = Resolve(face);
        return resolved ? resolved->face.family : std::string();
    }

    bool SelectFont(std::string_view face, int32_t size, uint8_t style) override {
        // Cleared first, so any failure below leaves no selection and later glyph calls return
        // false.
        face_ = nullptr;
        metrics_ = {};
        const TResolved* resolved = Resolve(face);
        if (!resolved || size < 1) return false;
        FT_Face f = OpenFace(resolved->face);
        if (!f || !FT_IS_SCALABLE(f) || f->units_per_EM == 0) return false;
        const int32_t em = SetSize(f, size, resolved->stand_in);
        if (em < 1) return false;
        face_ = f;
        style_ = style;
        FillMetrics(f, size, em, style, resolved->stand_in);
        return true;
    }

    const TFontMetrics& Metrics() const override { return metrics_; }

    bool RenderGlyph(char32_t code, TGlyphMode mode, TGlyphImage& out) override {
        out = {};
        if (!face_) return false;
        const FT_UInt index = GlyphIndex(code);
        // Index 0 means no glyph: an empty image with a narrow or wide cell's advance, reported as
        // success.
        if (index == 0) {
            out.advance = MissingAdvance(code);
            return true;
        }
        const bool mono = mode == TGlyphMode::Mono;
        if (!LoadGlyph(index, mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL)) return false;
        FT_GlyphSlot slot = face_->glyph;
        if (FT_Render_Glyph(slot, mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return false;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.pixel_mode != (mono ? FT_PIXEL_MODE_MONO : FT_PIXEL_MODE_GRAY)) return false;
        // The advance is in 1/64 pixels and is rounded: 544 (8.5 px) becomes (544 + 32) >> 6 = 9.
        out.advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
        out.left = slot->bitmap_left;
        out.top = slot->bitmap_top;
        if (bitmap.width == 0 || bitmap.rows == 0) return true;
        out.width = static_cast<int32_t>(bitmap.width);
        out.rows = static_cast<int32_t>(bitmap.rows);
        // Rows are always copied top first with a positive pitch; a mono bitmap's pitch counts
        // bytes of eight pixels.
        out.pitch = std::abs(bitmap.pitch);
        out.pixels.resize(static_cast<size_t>(out.pitch) * static_cast<size_t>(out.rows));
        for (int32_t y = 0; y < out.rows; ++y) {
            // A negative pitch stores the bottom row first.
            const int32_t from = bitmap.pitch >= 0 ? y : out.rows - 1 - y;
            std::memcpy(out.pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(out.pitch),
                        bitmap.buffer + static_cast<ptrdiff_t>(from) * out.pitch,
                        static_cast<size_t>(out.pitch));
        }
        return true;
    }

    bool CharAbcWidths(char32_t code, TAbcWidths& out) override {
        out = {};
        if (!face_) return false;
        const FT_UInt index = GlyphIndex(code);
        if (index == 0) {
            out.c = MissingAdvance(code);
            return true;
        }
        if (!LoadGlyph(index, FT_LOAD_TARGET_NORMAL)) return false;
        FT_GlyphSlot slot = face_->glyph;
        const auto advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
        if (slot->format == FT_GLYPH_FORMAT_OUTLINE && slot->outline.n_points > 0) {
            // The box the renderer fills: the control box rounded outwards to whole pixels.
            FT_BBox box;
            FT_Outline_Get_CBox(&slot->outline, &box);
            // a is the left edge in whole pixels and b the width after rounding the right edge up:
            // xMin 64 and xMax 520 give a = 1 and b = 9 - 1 = 8, so an advance of 9 leaves c = 0.
            // An empty outline, such as a space, keeps a = b = 0 and puts the whole advance in c.
            out.a = static_cast<int32_t>(box.xMin >> 6);
            out.b = static_cast<int32_t>((box.xMax + 63) >> 6) - out.a;
        }
        out.c = advance - out.a - out.b;
        return true;
    }

  private:
    const TResolved* Resolve(std::string_view name) {
        const std::string key(name);
        // Misses are cached as an empty optional, so an unresolvable name is not searched again.
        // The key is the exact name, although alias matching ignores ASCII case.
        if (auto it = resolved_.find(key); it != resolved_.end())
            return it->second ? &*it->second : nullptr;
        std::optional<TResolved> found;
        for (const TFontAlias& alias : aliases_) {
            if (!SameIgnoringAsciiCase(alias.name, name)) continue;
            if (auto face = FindFamily(config_, alias.family)) found = TResolved{*face, true};
            // Only the first matching alias is tried; if its family is not installed, the name
            // itself and then the fallback come next.
            break;
        }
        if (!found) {
            if (auto face = FindFamily(config_, name)) found = TResolved{*face, false};
        }
        if (!found && fallback_) found = TResolved{*fallback_, true};
        // std::map nodes do not move on later insertions, so the returned pointer stays valid for
        // the backend's lifetime.
        auto& slot = resolved_[key];
        slot = std::move(found);
        return slot ? &*slot : nullptr;
    }

    FT_Face OpenFace(const TFaceFile& file) {
        if (!library_) return nullptr;
        const auto key = std::make_pair(file.file, file.index);
        if (auto it = faces_.find(key); it != faces_.end()) return it->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, file.file.c_str(), file.index, &face) != 0) face = nullptr;
        // A face that failed to open is cached as nullptr, so the file is not tried again.
        faces_[key] = face;
        return face;
    }

    // Sets the pixel size for a cell of `size` and returns the em in pixels (0: failed).
    int32_t SetSize(FT_Face f, int32_t size, bool stand_in) {
        int32_t em = size;
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        if (!stand_in && HasWindowsCell(os2)) {
            em = Round(static_cast<double>(size) * f->units_per_EM /
                       (os2->usWinAscent + os2->usWinDescent));
        }
        em = std::max(1, em);
        return FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(em)) == 0 ? em : 0;
    }

    void FillMetrics(FT_Face f, int32_t size, int32_t em, uint8_t style, bool stand_in) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
        const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
        const double scale = static_cast<double>(em) / f->units_per_EM;
        const double ascender = hhea ? hhea->Ascender : f->ascender;
        const double descender = hhea ? hhea->Descender : f->descender;
        TFontMetrics& m = metrics_;
        m.height = size;
        if (!stand_in && HasWindowsCell(os2)) {
            // In the example above the ascent is 16 * 1100 / 1400 = 12.57, rounded to 13, which
            // leaves descent 3 and internal leading 16 - 11 = 5.
            m.ascent = Round(static_cast<double>(size) * os2->usWinAscent /
                             (os2->usWinAscent + os2->usWinDescent));
        } else if (ascender - descender > 0) {
            // The descender is negative, so ascender - descender is the full height that the cell
            // is split by.
            m.ascent = Round(size * ascender / (ascender - descender));
        } else {
            m.ascent = size;
        }
        m.descent = size - m.ascent;
        m.internal_leading = size - em;
        m.external_leading = hhea ? std::max(0, Round(hhea->Line_Gap * scale)) : 0;
        m.ave_char_width = os2 ? Round(os2->xAvgCharWidth * scale) : em / 2;
        m.max_char_width = Round(f->max_advance_width * scale);
        m.weight = (style & kFontBold) ? 700 : 400;
        m.italic = (style & kFontItalic) != 0;
        m.em_square = f->units_per_EM;
        m.outline_ascent = Round((os2 ? os2->sTypoAscender : ascender) * scale);
        m.outline_descent = Round((os2 ? os2->sTypoDescender : descender) * scale);
        m.line_gap = Round((os2 ? os2->sTypoLineGap : hhea ? hhea->Line_Gap : 0) * scale);
        m.underscore_size = std::max(1, Round(f->underline_thickness * scale));
        m.underscore_position = Round(f->underline_position * scale);
        if (os2 && os2->yStrikeoutSize > 0) {
            m.strikeout_size = std::max(1, Round(os2->yStrikeoutSize * scale));
            m.strikeout_position = Round(os2->yStrikeoutPosition * scale);
        } else {
            m.strikeout_size = m.underscore_size;
            // Without OS/2 strikeout data the stroke is as thick as the underline and placed at
            // 0.3 em.
            m.strikeout_position = Round(em * 0.3);
        }
    }

    FT_UInt GlyphIndex(char32_t code) const {
        if (code == 0 || IsPrivateUse(code)) return 0;
        return FT_Get_Char_Index(face_, code);
    }

    // A character without a glyph keeps the cell a narrow or wide character would have.
    int32_t MissingAdvance(char32_t code) const {
        const int32_t em = face_->size->metrics.y_ppem;
        // Latin-1 and the half-width range FF61 to FF9F count as narrow: at 16 pixels per em they
        // advance 8, everything else 16.
        const bool narrow = code < 0x100 || (code >= 0xFF61 && code <= 0xFF9F);
        return narrow ? em / 2 : em;
    }

    // Loads a glyph's outline (never an embedded bitmap, so every size is smoothed alike) with
    // the selected style synthesised.
    bool LoadGlyph(FT_UInt index, FT_Int32 target) {
        // NO_BITMAP forces the outline even where the font has embedded bitmaps; the format check
        // then rejects glyphs without an outline.
        if (FT_Load_Glyph(face_, index, FT_LOAD_NO_BITMAP | target) != 0) return false;
        FT_GlyphSlot slot = face_->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return false;
        // The style is synthesised on the loaded outline, so CharAbcWidths measures bold and
        // italic glyphs as RenderGlyph draws them.
        if (style_ & kFontBold) FT_GlyphSlot_Embolden(slot);
        if (style_ & kFontItalic) FT_GlyphSlot_Oblique(slot);
        return true;
    }

    std::vector<TFontAlias> aliases_;
    FcConfig* config_ = nullptr;
    FT_Library library_ = nullptr;
    std::optional<TFaceFile> fallback_;
    std::map<std::string, std::optional<TResolved>> resolved_;
    std::map<std::pair<std::string, int>, FT_Face> faces_;
    FT_Face face_ = nullptr;
    uint8_t style_ = 0;
    TFontMetrics metrics_;
};

}  // namespace

const std::vector<TFontAlias>& DefaultFontAliases() {
    // Order matters, since the constructor takes the first installed target family as the
    // fallback.
    static const std::vector<TFontAlias> aliases = {
        {"ＭＳ ゴシック", "IPAGothic"},     {"MS Gothic", "IPAGothic"},
        {"ＭＳ Ｐゴシック", "IPAPGothic"},  {"MS PGothic", "IPAPGothic"},
        {"MS UI Gothic", "IPAPGothic"},     {"ＭＳ 明朝", "IPAMincho"},
        {"MS Mincho", "IPAMincho"},         {"ＭＳ Ｐ明朝", "IPAPMincho"},
        {"MS PMincho", "IPAPMincho"},       {"Meiryo", "Noto Sans CJK JP"},
        {"メイリオ", "Noto Sans CJK JP"},   {"Yu Gothic", "Noto Sans CJK JP"},
        {"游ゴシック", "Noto Sans CJK JP"},
    };
    return aliases;
}

std::unique_ptr<IFontBackend> OpenFreeTypeFonts(std::vector<TFontAlias> aliases) {
    return std::make_unique<TFreeTypeFontBackend>(std::move(aliases));
}

}  // namespace kiso::platform
