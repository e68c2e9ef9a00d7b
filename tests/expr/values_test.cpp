#include "expr/values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/cp932.h"
#include "base/errors.h"
#include "expr/convert.h"

namespace kiso {
namespace {

std::string Message(const std::function<void()>& f) {
    try {
        f();
    } catch (const EKisoError& e) {
        return Cp932ToUtf8(e.what());
    }
    return "(no error)";
}

TEST(FloatToStr, GeneralFormatWithFifteenDigits) {
    const struct {
        Extended value;
        const char* text;
    } cases[] = {
        {0.1L, "0.1"},
        {1e20L, "1E20"},
        {-2.5L, "-2.5"},
        {0, "0"},
        {-0.0L, "0"},
        {3, "3"},
        {123456789012345.0L, "123456789012345"},
        {1e15L, "1E15"},
        {0.0001L, "0.0001"},
        {0.00001L, "1E-5"},
        {1.5e-7L, "1.5E-7"},
        {1.0L / 3, "0.333333333333333"},
        {2.0L / 3, "0.666666666666667"},
        {999999999999999.9L, "1E15"},  // rounding carries into the exponent
        {std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
        {-std::numeric_limits<Extended>::infinity(), "-INF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.value), c.text) << static_cast<double>(c.value);
}

TEST(Parse, IntegerAndFloatSyntax) {
    const struct {
        const char* text;
        bool is_int;
        int32_t int_value;
        bool is_float;
        double float_value;
    } cases[] = {
        {"12", true, 12, true, 12},
        {"  -7", true, -7, true, -7},
        {"+3", true, 3, true, 3},
        {"-2147483648", true, INT32_MIN, true, -2147483648.0},
        {"2147483648", false, 0, true, 2147483648.0},  // too big: a float, not an integer
        {"$FF", true, 255, false, 0},
        {"-$10", true, -16, false, 0},
        {"$FFFFFFFF", true, -1, false, 0},
        {"$100000000", false, 0, false, 0},
        {"12 ", false, 0, true, 12},
        {"1.5", false, 0, true, 1.5},
        {".5", false, 0, true, 0.5},
        {"1e5", false, 0, true, 1e5},
        {"1E-2", false, 0, true, 0.01},
        {"1e", false, 0, false, 0},
        {"1e5000", false, 0, false, 0},
        {"inf", false, 0, false, 0},
        {"0x10", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"$", false, 0, false, 0},
        {"TRUE", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        int32_t i = 0;
        Extended x = 0;
        EXPECT_EQ(TryStrToInt(c.text, i), c.is_int) << c.text;
        if (c.is_int) {
            EXPECT_EQ(i, c.int_value) << c.text;
        }
        EXPECT_EQ(TryStrToFloat(c.text, x), c.is_float) << c.text;
        if (c.is_float) {
            EXPECT_EQ(static_cast<double>(x), c.float_value) << c.text;
        }
    }
}

TEST(FloatToInt, TruncatesThenWrapsModulo2To32) {
    EXPECT_EQ(FloatToInt(-2.7L), -2);
    EXPECT_EQ(FloatToInt(2.9L), 2);
    EXPECT_EQ(FloatToInt(3e9L), -1294967296);
    EXPECT_EQ(FloatToInt(4294967296.0L + 5), 5);
    EXPECT_EQ(FloatToInt(-(4294967296.0L + 5)), -5);
    EXPECT_EQ(FloatToInt(std::numeric_limits<Extended>::quiet_NaN()), 0);
    EXPECT_EQ(FloatToInt(std::numeric_limits<Extended>::infinity()), 0);
    EXPECT_EQ(FloatToInt(1e4000L), 0);
}

// Every stored kind read as every kind, and every kind written into every kind.
TEST(Values, ConversionMatrix) {
    // Fresh values.
    TParamInt i;
    TParamFloat f;
    TParamFlag b;
    TParamStr s;
    EXPECT_EQ(i.GetStr(), "0");
    EXPECT_EQ(i.GetFlag(), 0);
    EXPECT_EQ(f.GetStr(), "0");
    EXPECT_EQ(b.GetStr(), "FALSE");
    EXPECT_EQ(s.GetInt(), 0);
    EXPECT_EQ(s.GetFlag(), 0);

    i.SetInt(-12);
    EXPECT_EQ(i.GetStr(), "-12");
    EXPECT_EQ(i.GetFloat(), -12);
    EXPECT_EQ(i.GetFlag(), 1);

    f.SetFloat(-2.7L);
    EXPECT_EQ(f.GetInt(), -2);
    EXPECT_EQ(f.GetFlag(), 1);
    EXPECT_EQ(f.GetStr(), "-2.7");

    b.SetFlag(1);
    EXPECT_EQ(b.GetInt(), 1);
    EXPECT_EQ(b.GetFloat(), 1);
    EXPECT_EQ(b.GetStr(), "TRUE");
    b.SetFlag(2);  // a flag written from a flag keeps its byte
    EXPECT_EQ(b.GetFlag(), 2);
    EXPECT_EQ(b.GetInt(), 1);

    const struct {
        const char* text;
        int32_t i;
        double f;
        uint8_t flag;
    } strings[] = {
        {"TRUE", 0, 0, 1},  {"true", 0, 0, 0}, {"1", 1, 1, 0},   {" 42", 42, 42, 0},
        {"2.5", 0, 2.5, 0}, {"$10", 16, 0, 0}, {"abc", 0, 0, 0}, {"", 0, 0, 0},
    };
    for (const auto& c : strings) {
        s.SetStr(c.text);
        EXPECT_EQ(s.GetInt(), c.i) << c.text;
        EXPECT_EQ(static_cast<double>(s.GetFloat()), c.f) << c.text;
        EXPECT_EQ(s.GetFlag(), c.flag) << c.text;
    }

    // Writes convert into the stored kind.
    i.SetFloat(3e9L);
    EXPECT_EQ(i.GetInt(), -1294967296);
    i.SetStr("x");
    EXPECT_EQ(i.GetInt(), 0);
    i.SetFlag(2);
    EXPECT_EQ(i.GetInt(), 1);
    f.SetStr("1e20");
    EXPECT_EQ(f.GetStr(), "1E20");
    b.SetStr("TRUE");
    EXPECT_EQ(b.GetFlag(), 1);
    b.SetInt(-5);
    EXPECT_EQ(b.GetFlag(), 1);
    s.SetFlag(1);
    EXPECT_EQ(s.GetStr(), "TRUE");
    s.SetFloat(0.1L);
    EXPECT_EQ(s.GetStr(), "0.1");
}

TEST(Values, DimensionsAndElements) {
    TParamInt v;
    const int32_t sizes[] = {2, 3};
    v.SetDims(sizes);
    EXPECT_EQ(v.GetCount(), 6);
    EXPECT_EQ(v.GetDimCount(), 2);
    EXPECT_EQ(v.GetDimSize(1), 3);
    EXPECT_EQ(v.GetDimSize(5), 1);
    v.SetIntAt(5, 9);
    EXPECT_EQ(v.GetIntAt(5), 9);
    EXPECT_EQ(Message([&] { v.GetIntAt(6); }), "配列の添字が不正です");
    EXPECT_EQ(Message([&] { v.SetStrAt(-1, "x"); }), "配列の添字が不正です");

    // A bad size changes nothing; products that would wrap are refused too.
    const int32_t bad[] = {2, 0};
    EXPECT_EQ(Message([&] { v.SetDims(bad); }), "配列の要素数[2,0]が不正です");
    const int32_t huge[] = {65536, 65536};
    EXPECT_EQ(Message([&] { v.SetDims(huge); }), "配列の要素数[65536,65536]が不正です");
    EXPECT_EQ(v.GetCount(), 6);
    EXPECT_EQ(v.GetIntAt(5), 9);

    // Element setters and fills keep the shape; a scalar setter makes the value plain.
    v.FillInt(4);
    EXPECT_EQ(v.GetIntAt(2), 4);
    EXPECT_EQ(v.GetCount(), 6);
    v.SetInt(7);
    EXPECT_EQ(v.GetCount(), 1);
    EXPECT_EQ(v.GetDimCount(), 1);
    EXPECT_TRUE(v.Dims().empty());
    EXPECT_EQ(v.GetInt(), 7);
}

TEST(Values, ElementsOfOneVariableStayWithinTheByteBudget) {
    // 64 MiB per variable; on 64-bit Linux a float element takes 16 bytes and a string object 32,
    // while flags and integers meet the element cap first.
    const struct {
        uint8_t kind;
        int32_t most;
    } cases[] = {
        {PT_INT, 16777216},
        {PT_FLOAT, 4194304},
        {PT_BOOL, 16777216},
        {PT_STR, 2097152},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<TCustomParam> v = NewParam(c.kind);
        const int32_t fits[] = {c.most};
        v->SetDims(fits);
        EXPECT_EQ(v->GetCount(), c.most) << int{c.kind};
        v->SetIntAt(c.most - 1, 1);

        const int32_t over[] = {c.most + 1};
        EXPECT_EQ(Message([&] { v->SetDims(over); }),
                  "配列の要素数[" + std::to_string(c.most + 1) + "]が不正です")
            << int{c.kind};
        // The budget is on the product: half as many rows of one more column fail too.
        const int32_t rows[] = {2, c.most / 2 + 1};
        EXPECT_NE(Message([&] { v->SetDims(rows); }), "(no error)") << int{c.kind};
        EXPECT_EQ(v->GetCount(), c.most) << int{c.kind};
        EXPECT_EQ(v->GetIntAt(c.most - 1), 1) << int{c.kind};
    }
}

TEST(Values, CopyAssignAndSearch) {
    TParamStr a;
    const int32_t sizes[] = {3};
    a.SetDims(sizes);
    a.SetStrAt(0, "Apple");
    a.SetStrAt(1, "banana");
    a.SetStrAt(2, "\x83\x41");  // ア: its second byte is 'A' and must never fold
    EXPECT_EQ(a.IndexOfStr("apple", false, false), 0);
    EXPECT_EQ(a.IndexOfStr("apple", true, false), -1);
    EXPECT_EQ(a.IndexOfStr("NAN", false, true), 1);
    EXPECT_EQ(a.IndexOfStr("\x83\x61", false, false), -1);  // ャ is not ア

    TParamStr b;
    b.CopyValues(a);
    EXPECT_EQ(b.GetCount(), 3);
    EXPECT_EQ(b.GetStrAt(1), "banana");
    TParamInt other;
    EXPECT_EQ(Message([&] { other.CopyValues(a); }), "CopyMem:変数の型があいません");

    // Conversion copies shape and elements into the destination's own kind.
    TParamInt numbers;
    TParamStr texts;
    texts.SetDims(sizes);
    texts.SetStrAt(1, "12");
    numbers.AssignConverted(texts);
    EXPECT_EQ(numbers.GetCount(), 3);
    EXPECT_EQ(numbers.GetIntAt(1), 12);
}

TEST(Values, StreamRoundTripAndEmptyElements) {
    std::string bytes;
    TByteWriter out(bytes);
    TParamFloat f;
    const int32_t sizes[] = {2};
    f.SetDims(sizes);
    f.SetFloatAt(1, 0.1L);
    f.WriteToStream(out);

    TByteReader in(bytes, "test");
    TParamFloat back;
    back.ReadFromStream(in);
    EXPECT_EQ(back.Dims(), f.Dims());
    EXPECT_EQ(back.GetFloatAt(1), 0.1L);  // all 64 mantissa bits survive

    // n = 0 in a stream: the scalar reads give the defaults and a scalar write works.
    const std::string empty("\0\0\0\0\0\0\0\0", 8);
    TByteReader empty_in(empty, "test");
    TParamStr s;
    s.ReadFromStream(empty_in);
    EXPECT_EQ(s.GetCount(), 0);
    EXPECT_EQ(s.GetStr(), "");
    s.SetStr("x");
    EXPECT_EQ(s.GetStr(), "x");

    // A count the bytes cannot hold is refused before anything is allocated.
    const std::string lying("\0\0\0\0\xff\xff\xff\x7f", 8);
    TByteReader lying_in(lying, "test");
    EXPECT_THROW(TParamInt().ReadFromStream(lying_in), EReadError);

    // Empty strings take 4 bytes in a stream but a whole object in memory: a block may not make
    // a variable larger than a script could.
    std::string many("\0\0\0\0\x01\x00\x20\x00", 8);  // 2097153 strings
    many.append(size_t{2097153} * 4, '\0');
    TByteReader many_in(many, "test");
    EXPECT_THROW(TParamStr().ReadFromStream(many_in), EReadError);
}

}  // namespace
}  // namespace kiso
