// Glyph streams: every version read against an encoder written here, the writer, and damaged
// streams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/errors.h"
#include "expr/compiler.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"
#include "text/kswords.h"
#include "text/layoutjson.h"
#include "text_helpers.h"

namespace kiso {
namespace {

using testing::Dump;
using testing::Lines;
using testing::Sjis;

// Builds glyph streams field by field, at any version.
class StreamEncoder {
  public:
    // Version 0 writes no header; any other version writes "KsWord" and the decimal number, so 110
    // gives the nine bytes "KsWord110", which the damaged-stream test replaces by position.
    explicit StreamEncoder(int version) : version_(version) {
        if (version > 0) bytes_ += "KsWord" + std::to_string(version);
    }

    // One decoration record. Fields are written in this order; before version 100 the border
    // shrinks to one byte saying whether it is positive, and the two shadow fields are left out.
    struct Style {
        int32_t refs, color, back, size;
        uint8_t style, nobreak;
        int32_t border;
        std::string font, ruby;
        int32_t shadow, shadow_color;
    };

    // Writes the record count and then each record. A glyph later refers to a record by its index
    // in this list.
    StreamEncoder& Styles(std::initializer_list<Style> styles) {
        Int(static_cast<int32_t>(styles.size()));
        for (const Style& s : styles) {
            Int(s.refs);
            Int(s.color);
            Int(s.back);
            Int(s.size);
            Byte(s.style);
            Byte(s.nobreak);
            if (version_ >= 100)
                Int(s.border);
            else
                Byte(s.border > 0);
            Str(s.font);
            Str(s.ruby);
            if (version_ >= 100) {
                Int(s.shadow);
                Int(s.shadow_color);
            }
        }
        return *this;
    }
    // Writes the glyph count as given. Nothing checks it against the records that follow, so the
    // tests can store a count far larger than the data.
    StreamEncoder& Count(int32_t glyphs) { return Int(glyphs); }
    // A character record is tag 1, link, wait, two code bytes and style index. A two-byte code
    // packs its lead byte high ("x" gives 0x0078) and is appended in host byte order.
    StreamEncoder& Char(const std::string& sjis, int32_t style, int32_t wait = 50,
                        const std::string& link = "") {
        Byte(1);
        Str(link);
        Int(wait);
        const uint16_t code = sjis.size() == 2
                                  ? static_cast<uint16_t>(static_cast<uint8_t>(sjis[0]) << 8 |
                                                          static_cast<uint8_t>(sjis[1]))
                                  : static_cast<uint8_t>(sjis[0]);
        bytes_.append(reinterpret_cast<const char*>(&code), 2);
        return Int(style);
    }
    // A picture record is tag 9, an empty link, wait 50, the source and one alignment byte.
    StreamEncoder& Image(const std::string& source, uint8_t align) {
        Byte(9);
        Str("");
        Int(50);
        Str(source);
        return Byte(align);
    }
    // The value byte is written only when value is zero or more. Mark(4) is one byte and Mark(3,
    // 1) is two.
    StreamEncoder& Mark(uint8_t kind, int value = -1) {
        Byte(kind);
        if (value >= 0) Byte(static_cast<uint8_t>(value));
        return *this;
    }
    StreamEncoder& Event(const std::string& text) {
        Byte(6);
        return Str(text);
    }
    // From version 101 the wait and an empty link follow the style. Version 102 onwards stores the
    // expression as text; older versions store the form TBuildKisoParser compiles, which reads
    // back without the name (the "[V:]" of the version test).
    StreamEncoder& Var(const std::string& expression, int32_t style) {
        Byte(7);
        Int(style);
        if (version_ > 100) {
            Int(50);
            Str("");
        }
        if (version_ >= 102) return Str(expression);
        TBuildKisoParser compiler;
        compiler.Compile(expression);
        TByteWriter out(bytes_);
        compiler.WriteCompiled(out);
        return *this;
    }
    // Integers go out as their four in-memory bytes.
    StreamEncoder& Int(int32_t v) {
        bytes_.append(reinterpret_cast<const char*>(&v), 4);
        return *this;
    }
    StreamEncoder& Byte(uint8_t v) {
        bytes_ += static_cast<char>(v);
        return *this;
    }
    // A string is its int32 length and then its bytes, with no terminator.
    StreamEncoder& Str(const std::string& s) {
        Int(static_cast<int32_t>(s.size()));
        bytes_ += s;
        return *this;
    }
    const std::string& Bytes() const { return bytes_; }

  private:
    int version_;
    std::string bytes_;
};

// The DIV is left open here; the version test closes it before parsing the markup.
const char* const kMarkup =
    "<FONT SIZE=16 COLOR=#FF0000>赤</FONT>x<BR CLEAR><DIV ALIGN=CENTER>y<EVENT VALUE=e END>"
    "<VAR NAME=n><IMG SRC=p ALIGN=TOP><INDENT>z<UNDENT><BR>";

// kMarkup as an authoring tool stores it, at a version.
std::string Encoded(int version) {
    // Record 0 is the red 16-pixel look used only by 赤. Record 1 is the plain look, counted 4 for
    // x, y, the variable and z. The 13 stored glyphs match the calls below one to one.
    StreamEncoder e(version);
    e.Styles({{1, 0x0000FF, -1, 16, 0, 0, -1, "", "", -1, -1},
              {4, -1, -1, 0, 0, 0, -1, "", "", -1, -1}});
    // The event text is split into two literals because a hex escape takes every hex digit after
    // it, and 'e' is one.
    e.Count(13)
        .Char(Sjis("赤"), 0)
        .Char("x", 1)
        .Mark(3, 1)
        .Mark(2, 3)
        .Char("y", 1)
        .Event(
            "\x01"
            "e")
        .Var("n", 1)
        .Image("p", 4)
        .Mark(4)
        .Char("z", 1)
        .Mark(5)
        .Mark(3, 0)
        .Mark(2, 1);
    return e.Bytes();
}

// Stream and markup are compared through their laid-out JSON at a fixed 60 by 100 page, not byte
// by byte.
std::string LaidOut(TKsWord& text) {
    text.PageWidth = 60;
    text.PageHeight = 100;
    TWdPages pages;
    text.LayoutPages(pages, 0, -1);
    return LayoutJson(pages);
}

TEST(GlyphStream, EveryVersionReadsAsTheMarkupItCameFrom) {
    TKsWord markup;
    markup.ParseMarkup(Lines({std::string(kMarkup) + "</DIV>"}));
    const std::string expected = LaidOut(markup);
    // The three versions cover no header, a compiled variable with wait and link, and a variable
    // stored as text.
    for (int version : {0, 101, 110}) {
        SCOPED_TRACE(version);
        TKsWord text;
        const std::string bytes = Encoded(version);
        TByteReader in(bytes, "stream");
        text.ReadGlyphs(in);
        // No bytes may remain: the reader must take exactly what the encoder wrote for that
        // version.
        EXPECT_EQ(in.Remaining(), 0u);
        EXPECT_EQ(Dump(text), "赤x[BR!][C]y[E!e][V:" + std::string(version < 102 ? "" : "n") +
                                  "][I:p:4][>]z[<][BR][L]");
        EXPECT_EQ(LaidOut(text), expected);
        // One record per look, each counting its users.
        ASSERT_EQ(text.Decorations.Count(), 2);
        EXPECT_EQ(text.Decorations.At(0)->RefCount, 1);
        EXPECT_EQ(text.Decorations.At(1)->RefCount, 4);
        EXPECT_EQ(text.GlyphAt(0)->GetColor(), 0x0000FF);
    }
}

TEST(GlyphStream, TheWriterWritesTheNewestLayout) {
    // A version 110 stream read and written again must come back byte for byte.
    const std::string bytes = Encoded(110);
    TKsWord text;
    TByteReader in(bytes, "stream");
    text.ReadGlyphs(in);
    std::string written;
    TByteWriter out(written);
    text.WriteGlyphs(out);
    EXPECT_EQ(written, bytes);
}

TEST(GlyphStream, OlderExpressionsStillShowTheirValue) {
    TParamHost host;
    TParamCollection params(host);
    TSysFuncMan funcs;
    bool created;
    // The compiled expression at version 101 still evaluates after PrepareRange, so the value 7
    // follows the variable glyph.
    params.Declare("n", PT_INT, vsGlobal, created).SetInt(7);
    TTextContext context;
    context.params = &params;
    context.funcs = &funcs;
    TKsWord text(&context);
    const std::string bytes = Encoded(101);
    TByteReader in(bytes, "stream");
    text.ReadGlyphs(in);
    text.PrepareRange(0, -1);
    EXPECT_NE(Dump(text).find("[V:]7[I:"), std::string::npos) << Dump(text);
}

TEST(GlyphStream, ASecondStreamCountsItsStylesFromTheBase) {
    TKsWord text;
    const std::string bytes = Encoded(110);
    TByteReader first(bytes, "first");
    text.ReadGlyphs(first);
    // The second stream's indices 0 and 1 are offset by the base (2). Its first glyph, at 13,
    // takes the third record, red again, and equal looks from two streams stay as separate
    // records, giving 4.
    text.DecorationBase = text.Decorations.Count();
    TByteReader second(bytes, "second");
    text.ReadGlyphs(second);
    EXPECT_EQ(text.GlyphCount(), 26);
    EXPECT_EQ(text.GlyphAt(13)->GetColor(), 0x0000FF);
    EXPECT_EQ(text.Decorations.Count(), 4);
}

TEST(GlyphStream, DamagedStreamsFailAndLeaveTheTextAsItWas) {
    const std::string good = Encoded(110);
    // Every prefix of a good stream must throw. The earlier "ab" and its single record, used by
    // both letters, must survive untouched.
    for (size_t size = 0; size < good.size(); ++size) {
        TKsWord text;
        text.ParseMarkup(Lines({"ab"}));
        const std::string cut = good.substr(0, size);
        TByteReader in(cut, "stream");
        EXPECT_THROW(text.ReadGlyphs(in), EReadError) << size;
        EXPECT_EQ(Dump(text), "ab");
        ASSERT_EQ(text.Decorations.Count(), 1);
        EXPECT_EQ(text.Decorations.At(0)->RefCount, 2);
    }
    // Four inputs follow: a header whose version is not a number, an index into an empty style
    // list, index -1, and a count far beyond the data.
    const struct {
        const char* what;
        std::string bytes;
    } bad[] = {
        {"version", "KsWord1x0" + good.substr(9)},
        {"style index", StreamEncoder(110).Styles({}).Count(1).Char("a", 0).Bytes()},
        {"negative index", StreamEncoder(110)
                               .Styles({{1, -1, -1, 0, 0, 0, 0, "", "", 0, 0}})
                               .Count(1)
                               .Char("a", -1)
                               .Bytes()},
        {"count", StreamEncoder(110).Styles({}).Count(0x7FFFFFFF).Bytes()},
    };
    for (const auto& b : bad) {
        TKsWord text;
        TByteReader in(b.bytes, "stream");
        EXPECT_THROW(text.ReadGlyphs(in), EReadError) << b.what;
        EXPECT_EQ(text.GlyphCount(), 0) << b.what;
    }
}

TEST(GlyphStream, StoredCountsAreNotTrusted) {
    // Counts of 0 and 1 for records three glyphs use: freeing the glyphs one by one must free
    // each record only with its last user.
    const std::string bytes = StreamEncoder(110)
                                  .Styles({{0, -1, -1, 0, 0, 0, 0, "", "", 0, 0},
                                           {1, 5, -1, 0, 0, 0, 0, "", "", 0, 0},
                                           {9, 6, -1, 0, 0, 0, 0, "", "", 0, 0}})
                                  .Count(4)
                                  .Char("a", 0)
                                  .Char("b", 1)
                                  .Char("c", 0)
                                  .Char("d", 1)
                                  .Bytes();
    TKsWord text;
    TByteReader in(bytes, "stream");
    text.ReadGlyphs(in);
    // The stored counts 0, 1 and 9 are replaced by real use, and record 2, used by no glyph, is
    // dropped.
    EXPECT_EQ(text.Decorations.Count(), 2);  // the unused one is gone
    text.DeleteGlyph(0);
    text.DeleteGlyph(0);
    // After a and b are freed, c (record 0, colour -1) and d (record 1, colour 5) remain.
    EXPECT_EQ(text.GlyphAt(0)->GetColor(), -1);
    EXPECT_EQ(text.GlyphAt(1)->GetColor(), 5);
    // Giving c colour 5 makes its look equal to d's, so the two share one record counted 2.
    text.GlyphAt(0)->SetColor(5);
    EXPECT_EQ(text.Decorations.Count(), 1);
    EXPECT_EQ(text.Decorations.At(0)->RefCount, 2);
}

}  // namespace
}  // namespace kiso
