/*
 * Tests EncodeExtended and DecodeExtended, which convert between a floating value and the 10-byte
 * x87 extended layout. That layout is a 64-bit mantissa with an explicit integer bit, then a
 * 15-bit exponent with the sign in the top bit of the last byte. Fixed patterns, NaN handling and
 * invalid operands are checked first. Where long double is the x87 type, random bit patterns are
 * compared with the hardware's own memory image. A narrower target type must round each value
 * once, to nearest-even.
 */
#include "base/extfloat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace kiso {
namespace {

// True when long double has the x87 64-bit significand and exponent range, so its first 10 bytes
// in memory are the extended layout itself.
constexpr bool kX87LongDouble = std::numeric_limits<long double>::digits == 64 &&
                                std::numeric_limits<long double>::max_exponent == 16384;
constexpr uint64_t kIntegerBit = uint64_t{1} << 63;

// Assembles the layout from its fields: exponent 0x3FFF gives bytes FF 3F, and a negative sign
// turns the last into BF. The mantissa is copied in host byte order.
ExtendedBytes Parts(bool negative, int exponent, uint64_t mantissa) {
    ExtendedBytes b;
    std::memcpy(b.data(), &mantissa, 8);
    b[8] = static_cast<uint8_t>(exponent);
    b[9] = static_cast<uint8_t>(exponent >> 8 | (negative ? 0x80 : 0));
    return b;
}

ExtendedBytes Literal(const char (&text)[kExtendedSize + 1]) {
    ExtendedBytes b;
    std::memcpy(b.data(), text, kExtendedSize);
    return b;
}

// Compares only the 10 value bytes, since long double may be padded in memory; unlike ==, it tells
// -0 from 0.
bool SameBits(long double a, long double b) {
    return std::memcmp(&a, &b, kExtendedSize) == 0;
}

TEST(ExtFloat, KnownPatterns) {
    if (!kX87LongDouble) GTEST_SKIP() << "the values below are those of the x87 type";
    using L = std::numeric_limits<long double>;
    struct Case {
        ExtendedBytes bytes;
        long double value;
    };
    const Case cases[] = {
        {Literal("\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x3F"), 1.0L},
        {Literal("\x00\x00\x00\x00\x00\x00\x00\xA0\x00\xC0"), -2.5L},
        {Literal("\xCD\xCC\xCC\xCC\xCC\xCC\xCC\xCC\xFB\x3F"), 0.1L},
        {Literal("\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00"), L::denorm_min()},
        {Literal("\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00"), L::min()},
        {Literal("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE\x7F"), L::max()},
        {Literal("\x00\x00\x00\x00\x00\x00\x00\x80\xFF\x7F"), L::infinity()},
        {Literal("\x00\x00\x00\x00\x00\x00\x00\x80\xFF\xFF"), -L::infinity()},
        {Literal("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x80"), -0.0L},
        {Literal("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"), 0.0L},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<double>(c.value));
        EXPECT_EQ(EncodeExtended(c.value), c.bytes);
        EXPECT_TRUE(SameBits(DecodeExtended(c.bytes), c.value));
    }
}

TEST(ExtFloat, NaNKeepsItsSignOnly) {
    const ExtendedBytes quiet = Literal("\x00\x00\x00\x00\x00\x00\x00\xC0\xFF\x7F");
    const ExtendedBytes payload = Literal("\x34\x12\x00\x00\x00\x00\x00\xC0\xFF\xFF");
    EXPECT_TRUE(std::isnan(DecodeExtended(quiet)));
    EXPECT_FALSE(std::signbit(DecodeExtended(quiet)));
    EXPECT_TRUE(std::isnan(DecodeExtended(payload)));
    EXPECT_TRUE(std::signbit(DecodeExtended(payload)));

    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    EXPECT_EQ(EncodeExtended(nan), quiet);
    // Encoding drops any payload and writes the quiet form, with the integer bit plus the top
    // fraction bit and exponent 0x7FFF, keeping the sign.
    EXPECT_EQ(EncodeExtended(-nan), Parts(true, 0x7FFF, kIntegerBit | kIntegerBit >> 1));
}

TEST(ExtFloat, PatternsThe387RejectsOrNormalises) {
    // Unnormals, pseudo-infinities and pseudo-NaNs are invalid operands.
    for (const ExtendedBytes& bytes : {Parts(false, 0x3FFF, kIntegerBit >> 1),
                                       Parts(true, 0x7FFF, 0), Parts(false, 0x7FFF, 1)}) {
        // An unnormal (nonzero exponent, integer bit clear), a pseudo-infinity and a pseudo-NaN
        // (exponent 0x7FFF, integer bit clear) all decode as NaN.
        EXPECT_TRUE(std::isnan(DecodeExtended(bytes)));
    }
    // A pseudo-denormal is worth what its bits say; written back it takes the normal form.
    const long double pseudo = DecodeExtended(Parts(false, 0, kIntegerBit | 1));
    // Exponent field 0 scales by 2 to the 1 - 16383 - 63 = -16445 whether or not the integer bit
    // is set; field 1 has the same scale, so the normal form keeps the value.
    EXPECT_EQ(pseudo, std::ldexp(static_cast<long double>(kIntegerBit | 1), -16445));
    if (kX87LongDouble) {
        EXPECT_EQ(EncodeExtended(pseudo), Parts(false, 1, kIntegerBit | 1));
    }
}

// Every value the x87 type can hold must come out exactly as the hardware lays it out in memory.
TEST(ExtFloat, MatchesX87MemoryLayout) {
    if (!kX87LongDouble) GTEST_SKIP() << "long double is not the x87 type here";
    std::mt19937_64 random(8087);
    const int edge_exponents[] = {0, 1, 0x3FFF, 0x7FFE, 0x7FFF};
    for (int i = 0; i < 100000; ++i) {
        const bool negative = random() & 1;
        const int exponent =
            random() % 4 == 0 ? edge_exponents[random() % 5] : static_cast<int>(random() % 0x8000);
        // One mantissa in eight is zero; the others are shifted right by a random amount to vary
        // their magnitude.
        uint64_t mantissa = random() % 8 == 0 ? 0 : random() >> (random() % 64);
        // The integer bit is set exactly when the exponent field is not zero.
        mantissa = exponent == 0 ? mantissa & ~kIntegerBit : mantissa | kIntegerBit;
        const ExtendedBytes bytes = Parts(negative, exponent, mantissa);
        long double in_memory = 0;
        // The same bytes read as a native long double give the hardware's value to compare
        // against.
        std::memcpy(&in_memory, bytes.data(), kExtendedSize);
        const long double decoded = DecodeExtended(bytes);
        SCOPED_TRACE(testing::Message() << std::hex << exponent << " " << mantissa);

        // Exponent 0x7FFF with any fraction is NaN, where only the sign is compared; with the
        // integer bit alone it is infinity and goes on to the exact checks.
        if (exponent == 0x7FFF && mantissa != kIntegerBit) {
            ASSERT_TRUE(std::isnan(decoded));
            ASSERT_EQ(std::signbit(decoded), negative);
            continue;
        }
        ASSERT_EQ(EncodeExtended(in_memory), bytes);
        ASSERT_TRUE(SameBits(decoded, in_memory));
    }
}

// A type narrower than the x87 one must get each value rounded once, to nearest-even, including
// in its own denormal range where rounding to its precision first and then scaling would not.
TEST(ExtFloat, NarrowerTypeRoundsOnce) {
    using D = std::numeric_limits<double>;
    struct Case {
        const char* name;
        int exponent;
        uint64_t mantissa;
        double expected;
    };
    // Double keeps 53 of the 64 bits, so 11 drop. 0x400 is exactly half the last kept bit, which
    // is even, so the first tie rounds down to 1.0. 0xC00 adds that half to an odd kept bit and
    // rounds up to 1 + 2 epsilon. 2 to the -1075 ties to 0, and 1.5 denorm_min ties up to 2.
    const Case cases[] = {
        {"0.1 to the nearest double", 0x3FFB, 0xCCCCCCCCCCCCCCCD, 0.1},
        {"tie to even, down", 0x3FFF, kIntegerBit | 0x400, 1.0},
        {"tie to even, up", 0x3FFF, kIntegerBit | 0xC00, 1.0 + 2 * D::epsilon()},
        {"tie at the top overflows", 0x3FFF + 1023, 0xFFFFFFFFFFFFFC00, D::infinity()},
        {"largest x87", 0x7FFE, ~uint64_t{0}, D::infinity()},
        {"smallest x87", 0, 1, 0.0},
        {"half the least denormal", 0x3FFF - 1075, kIntegerBit, 0.0},
        {"just over half of it", 0x3FFF - 1075, kIntegerBit | 1, D::denorm_min()},
        {"one and a half least denormals", 0x3FFF - 1074, kIntegerBit | kIntegerBit >> 1,
         2 * D::denorm_min()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeExtended<double>(Parts(false, c.exponent, c.mantissa)), c.expected);
        EXPECT_EQ(DecodeExtended<double>(Parts(true, c.exponent, c.mantissa)), -c.expected);
    }

    // Widening a double is exact, so the lowest 11 mantissa bits of 0.1 come out zero.
    EXPECT_EQ(EncodeExtended(0.1), Literal("\x00\xD0\xCC\xCC\xCC\xCC\xCC\xCC\xFB\x3F"));
    EXPECT_EQ(EncodeExtended(D::denorm_min()), Parts(false, 0x3FFF - 1074, kIntegerBit));
}

}  // namespace
}  // namespace kiso
