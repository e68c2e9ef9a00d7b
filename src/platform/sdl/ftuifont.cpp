/*
 * Draws UTF-8 text for the player's own controls into 8-bit coverage bitmaps with FreeType, using
 * a font file that fontconfig finds by exact family name. OpenUiFont finds the file, opens a
 * FreeType library and face at the requested pixel size, and hands both to TFreeTypeUiFont, which
 * owns them until it is destroyed. TextWidth and Render walk the text one code point at a time and
 * add up glyph advances, so a rendered bitmap is exactly as wide as TextWidth reports. Glyphs that
 * fail to load take no space in either.
 */
#include "platform/sdl/ftuifont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>

namespace kiso::platform {
namespace {

// Order is preference: the first family with an installed file wins.
constexpr const char* kFamilies[] = {"IPAPGothic", "IPAGothic"};

// The file of the first installed family, or "".
std::string FindFontFile() {
    // The configuration and every pattern, object set and font set are destroyed on each path, so
    // nothing stays open after the search.
    FcConfig* config = FcInitLoadConfigAndFonts();
    if (!config) return {};
    std::string file;
    for (const char* family : kFamilies) {
        FcPattern* pattern = FcPatternCreate();
        // FcFontList matches the family exactly instead of substituting the way FcFontMatch does,
        // so a font without kana is never returned in its place.
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
        FcFontSet* fonts = FcFontList(config, pattern, objects);
        if (fonts) {
            FcChar8* path = nullptr;
            if (fonts->nfont > 0 &&
                FcPatternGetString(fonts->fonts[0], FC_FILE, 0, &path) == FcResultMatch) {
                file = reinterpret_cast<const char*>(path);
            }
            FcFontSetDestroy(fonts);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        // Later families are tried only when the earlier one gave no file.
        if (!file.empty()) break;
    }
    FcConfigDestroy(config);
    return file;
}

// The next code point of UTF-8 text; malformed bytes give U+FFFD one byte at a time.
char32_t NextCodePoint(std::string_view text, size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length; continuation bytes and 0xF8 and above give 0 and
    // are rejected.
    const int length = lead < 0x80         ? 1
                       : (lead >> 5) == 6  ? 2
                       : (lead >> 4) == 14 ? 3
                       : (lead >> 3) == 30 ? 4
                                           : 0;
    // A truncated sequence at the end of the text also gives U+FFFD, and the next call resumes
    // after its lead byte.
    if (length == 0 || i + static_cast<size_t>(length) > text.size()) {
        ++i;
        return 0xFFFD;
    }
    // Worked example for あ (E3 81 82): 0xE3 & 0x0F = 0x3, then (0x3 << 6) | 0x01 = 0xC1, then
    // (0xC1 << 6) | 0x02 = 0x3042.
    char32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        // A byte that is not 10xxxxxx ends the sequence early; only the lead byte is consumed, so
        // that byte is read again as a new lead.
        if ((next & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        code = code << 6 | (next & 0x3F);
    }
    i += static_cast<size_t>(length);
    return code;
}

class TFreeTypeUiFont final : public IUiFont {
  public:
    TFreeTypeUiFont(FT_Library library, FT_Face face) : library_(library), face_(face) {
        // Size metrics are 26.6 fixed point, so >> 6 gives whole pixels; the descender is
        // negative, so ascent 13 with descender -3 gives a line height of 16.
        ascent_ = static_cast<int32_t>(face_->size->metrics.ascender >> 6);
        line_height_ = ascent_ - static_cast<int32_t>(face_->size->metrics.descender >> 6);
    }
    ~TFreeTypeUiFont() override {
        // The face is released before the library that made it.
        FT_Done_Face(face_);
        FT_Done_FreeType(library_);
    }

    int32_t LineHeight() override { return line_height_; }

    int32_t TextWidth(std::string_view text) override {
        int32_t width = 0;
        for (size_t i = 0; i < text.size();) {
            // Loading without rendering is enough to get the advance; code points the face cannot
            // load add nothing.
            if (FT_Load_Char(face_, NextCodePoint(text, i), FT_LOAD_DEFAULT) == 0) {
                width += static_cast<int32_t>(face_->glyph->advance.x >> 6);
            }
        }
        return width;
    }

    TTextBitmap Render(std::string_view text) override {
        TTextBitmap bitmap;
        bitmap.width = TextWidth(text);
        bitmap.height = line_height_;
        // Coverage is row-major, width × height bytes, starting at zero; empty text gives a 0-wide
        // bitmap with no bytes.
        bitmap.coverage.assign(
            static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height), 0);
        int32_t pen = 0;
        for (size_t i = 0; i < text.size();) {
            if (FT_Load_Char(face_, NextCodePoint(text, i), FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot glyph = face_->glyph;
            // bitmap_top is measured up from the baseline, and the baseline sits at row ascent_,
            // so the glyph's top row is ascent_ - bitmap_top.
            Blend(bitmap, glyph->bitmap, pen + glyph->bitmap_left, ascent_ - glyph->bitmap_top);
            pen += static_cast<int32_t>(glyph->advance.x >> 6);
        }
        return bitmap;
    }

  private:
    static void Blend(TTextBitmap& out, const FT_Bitmap& glyph, int32_t left, int32_t top) {
        // Only 8-bit grey bitmaps are copied; glyphs in any other pixel mode are left blank.
        if (glyph.pixel_mode != FT_PIXEL_MODE_GRAY) return;
        for (int32_t row = 0; row < static_cast<int32_t>(glyph.rows); ++row) {
            const int32_t y = top + row;
            // Rows and columns outside the line box are clipped one by one, so glyphs that rise
            // above the ascent or overhang the pen are cut rather than written out of range.
            if (y < 0 || y >= out.height) continue;
            const unsigned char* source = glyph.buffer + static_cast<ptrdiff_t>(row) * glyph.pitch;
            for (int32_t col = 0; col < static_cast<int32_t>(glyph.width); ++col) {
                const int32_t x = left + col;
                if (x < 0 || x >= out.width) continue;
                uint8_t& cell =
                    out.coverage[static_cast<size_t>(y) * static_cast<size_t>(out.width) +
                                 static_cast<size_t>(x)];
                // Keeping the larger value lets overlapping glyphs combine without either one
                // erasing the other.
                cell = std::max(cell, source[col]);
            }
        }
    }

    FT_Library library_;
    FT_Face face_;
    int32_t ascent_ = 0;
    int32_t line_height_ = 0;
};

}  // namespace

std::unique_ptr<IUiFont> OpenUiFont(int32_t pixel_size) {
    const std::string file = FindFontFile();
    if (file.empty()) return nullptr;
    FT_Library library;
    // Each failure below frees only what was already made, and returns nullptr.
    if (FT_Init_FreeType(&library) != 0) return nullptr;
    FT_Face face;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        FT_Done_FreeType(library);
        return nullptr;
    }
    // A width of 0 tells FreeType to use the height for both dimensions.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixel_size)) != 0) {
        FT_Done_Face(face);
        FT_Done_FreeType(library);
        return nullptr;
    }
    return std::make_unique<TFreeTypeUiFont>(library, face);
}

}  // namespace kiso::platform
