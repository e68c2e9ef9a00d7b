/*
 * Tests TKisoInstallSet::Load and Save against records built here in each on-disk version. Build
 * writes an optional five-character magic with a three-digit version, then the fields in order.
 * Table values widen to 64 bits from version 100, and further fields are appended as the version
 * rises. CountLies swaps in false list counts. Sample fills every field a version carries, so the
 * loaded record must equal it, and Save is expected to write version 108 whatever was read.
 */
#include "base/installset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <optional>

#include "base/bytestream.h"
#include "base/errors.h"

namespace kiso {
namespace {

using testing::HasSubstr;

// A record with a distinct value in every field the version has; the others keep their defaults.
TKisoInstallSet Sample(int version) {
    TKisoInstallSet s;
    s.disc_index = 2;
    s.disc_id = "\x83\x51\x81\x5B\x83\x80 DISC";  // ゲーム DISC
    s.string3 = "three";
    s.string4 = "";
    s.string5 = "C:\\Program Files\\Game\\";
    s.byte6 = 6;
    s.string7 = "seven";
    s.byte8 = 0x88;
    s.string9 = "nine";
    s.int10 = -10;
    s.byte11 = 11;
    s.byte12 = 12;
    s.string13 = "thirteen";
    s.string14 = "fourteen";
    // From version 100 table and value entries are 64-bit, so these need values beyond 32 bits;
    // older layouts get values that fit an int32 and survive the narrowing write.
    if (version >= 100) {
        s.table15 = {{int64_t{1} << 40, -(int64_t{1} << 40), 0, 15}, {1, 2, 3, 4}};
        s.values16 = {std::numeric_limits<int64_t>::min(), -1, 16,
                      std::numeric_limits<int64_t>::max()};
    } else {
        s.table15 = {{-7, std::numeric_limits<int32_t>::min(), 0, 15}, {1, 2, 3, 4}};
        s.values16 = {-1, 0xFFFF, 16, std::numeric_limits<int32_t>::max()};
    }
    s.byte17 = 17;
    // Fields newer than the version stay at their defaults, which is what the loaded record must
    // hold when they are absent.
    if (version > 100) s.byte18 = 18;
    if (version > 101) s.strings19 = {"save\\shot1.brm", "save\\shot2.brm"};
    if (version > 102) s.installed = 1;
    if (version > 103) s.byte21 = 21;
    if (version > 104) s.byte22 = 22;
    if (version > 105) s.strings23 = {"", "twenty-three"};
    if (version > 106) s.string24 = "twenty-four";
    if (version > 107) {
        s.string25 = "twenty-five";
        s.string26 = "twenty-six";
    }
    return s;
}

// Counts written in place of the true ones.
struct CountLies {
    // An empty optional writes the true count.
    std::optional<int32_t> table15, strings19, strings23;
};

// Writes the record in the layout of the given version, as the installer does.
std::string Build(int version, const TKisoInstallSet& s, const CountLies& lies = {}) {
    std::string bytes;
    TByteWriter out(bytes);
    // Version 0 stands for the layout with no magic at all.
    if (version != 0) {
        char magic[6];
        // "is" plus three digits, e.g. 108 gives is108; the buffer holds those five characters and
        // the terminator.
        std::snprintf(magic, sizeof magic, "is%03d", version);
        out.WriteBytes(magic);
    }
    auto value = [&](int64_t v) {
        if (version >= 100) {
            out.WriteInt64(v);
        } else {
            out.WriteInt32(static_cast<int32_t>(v));
        }
    };
    auto strings = [&](const std::vector<std::string>& list, std::optional<int32_t> lie) {
        out.WriteInt32(lie.value_or(static_cast<int32_t>(list.size())));
        for (const std::string& item : list)
            out.WriteString(item);
    };
    out.WriteInt32(s.disc_index);
    for (const std::string* t : {&s.disc_id, &s.string3, &s.string4, &s.string5})
        out.WriteString(*t);
    out.WriteByte(s.byte6);
    out.WriteString(s.string7);
    out.WriteByte(s.byte8);
    // The table's row count comes early, before string9, while its rows follow string14.
    out.WriteInt32(lies.table15.value_or(static_cast<int32_t>(s.table15.size())));
    out.WriteString(s.string9);
    out.WriteInt32(s.int10);
    out.WriteByte(s.byte11);
    out.WriteByte(s.byte12);
    out.WriteString(s.string13);
    out.WriteString(s.string14);
    for (const auto& row : s.table15) {
        for (int64_t v : row)
            value(v);
    }
    // No count is written before these values.
    for (int64_t v : s.values16)
        value(v);
    out.WriteByte(s.byte17);
    if (version > 100) out.WriteByte(s.byte18);
    if (version > 101) strings(s.strings19, lies.strings19);
    if (version > 102) out.WriteByte(s.installed);
    if (version > 103) out.WriteByte(s.byte21);
    if (version > 104) out.WriteByte(s.byte22);
    if (version > 105) strings(s.strings23, lies.strings23);
    if (version > 106) out.WriteString(s.string24);
    if (version > 107) {
        out.WriteString(s.string25);
        out.WriteString(s.string26);
    }
    return bytes;
}

// Every version at which the layout changes, one before the first and one far after.
const int kVersions[] = {0, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 200};

TEST(InstallSet, EveryVersionReadsBackAndRewritesAsIs108) {
    for (int version : kVersions) {
        SCOPED_TRACE(version);
        const std::string file = Build(version, Sample(version));
        const TKisoInstallSet loaded = TKisoInstallSet::Load(file, "install.dat");
        EXPECT_EQ(loaded, Sample(version));

        const std::string rewritten = loaded.Save();
        // Whatever version was read, the rewrite starts with is108 and reloads to the same record.
        EXPECT_EQ(rewritten.substr(0, 5), "is108");
        EXPECT_EQ(TKisoInstallSet::Load(rewritten, "install.dat"), loaded);
        if (version == 108) {
            // Only at 108 must the rewrite match the input byte for byte.
            EXPECT_EQ(rewritten, file);
        }
    }
}

TEST(InstallSet, EmptyStringsOfTheFirstListAreDropped) {
    TKisoInstallSet s = Sample(108);
    s.strings19 = {"", "a.brm", "", "b.brm", ""};
    const TKisoInstallSet loaded = TKisoInstallSet::Load(Build(108, s), "install.dat");
    // Empty entries are dropped from strings19 only; strings23 keeps its empty first entry.
    EXPECT_EQ(loaded.strings19, (std::vector<std::string>{"a.brm", "b.brm"}));
    EXPECT_EQ(loaded.strings23, (std::vector<std::string>{"", "twenty-three"}));
}

TEST(InstallSet, TruncationAtAnyLengthIsAReadError) {
    for (int version : kVersions) {
        SCOPED_TRACE(version);
        const std::string file = Build(version, Sample(version));
        // Every proper prefix, the empty one included, must throw rather than yield a partial
        // record.
        for (size_t length = 0; length < file.size(); ++length) {
            SCOPED_TRACE(length);
            EXPECT_THROW(TKisoInstallSet::Load(std::string_view(file).substr(0, length), "x"),
                         EReadError);
        }
    }
}

TEST(InstallSet, ImpossibleCountsAreReadErrors) {
    // -1 is negative, the maximum cannot fit, and 1000 exceeds the bytes left; each is put in each
    // of the three counted lists in turn.
    const int32_t bad_counts[] = {-1, std::numeric_limits<int32_t>::max(), 1000};
    for (int32_t count : bad_counts) {
        SCOPED_TRACE(count);
        for (const CountLies& lies :
             {CountLies{count, {}, {}}, CountLies{{}, count, {}}, CountLies{{}, {}, count}}) {
            const std::string file = Build(108, Sample(108), lies);
            try {
                TKisoInstallSet::Load(file, "D:\\install.dat");
                ADD_FAILURE() << "loaded";
            } catch (const EReadError& e) {
                // The message must carry the name passed to Load.
                EXPECT_THAT(e.what(), HasSubstr("D:\\install.dat"));
            }
        }
    }
}

TEST(InstallSet, VersionMustBeThreeDigits) {
    const std::string body = Build(0, Sample(0));
    // Each starts with is but has a letter, a sign, a space or, for is10, the first byte of the
    // body in its three digit places.
    for (const char* magic : {"is1x8", "isabc", "is-10", "is 99", "is10"}) {
        SCOPED_TRACE(magic);
        const std::string file = magic + body;
        try {
            TKisoInstallSet::Load(file, "install.dat");
            ADD_FAILURE() << "loaded";
        } catch (const EReadError& e) {
            EXPECT_THAT(e.what(), HasSubstr("is not a number"));
        }
    }
}

}  // namespace
}  // namespace kiso
