/*
 * Checks kisotool's map-build and map-dump commands, and the ParseMapFile, WriteMapFile and
 * MapAreaRegion functions, against map bytes assembled by the helpers here. The layout is an I32
 * area count, then for each area a counted name and one shape byte. That is followed either by
 * four edges or by a point count and that many x,y pairs. Tool tests write a listing into a
 * temporary directory, run the program and compare bytes. DumpAndBuild feeds map-dump's listing
 * back into map-build, so an exact byte match proves the listing loses nothing. Status 1 means bad
 * input and 2 means bad arguments.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "display/mapfile.h"
#include "support/le_bytes.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

// The map file layout written out by hand, apart from the code under test.
using test::I32;
// A rectangle or ellipse area: the name, the shape byte, then left, top, right and bottom.
std::string Edges(const std::string& name, char shape, int32_t l, int32_t t, int32_t r, int32_t b) {
    return test::CountedString(name) + shape + I32(l) + I32(t) + I32(r) + I32(b);
}
// A polygon area: the point count is xy.size() / 2, so six values give a count of 3 followed by
// the six values.
std::string Points(const std::string& name, char shape, const std::vector<int32_t>& xy) {
    std::string out = test::CountedString(name) + shape + I32(static_cast<int32_t>(xy.size() / 2));
    for (int32_t v : xy)
        out += I32(v);
    return out;
}

class MapToolTest : public ::testing::Test {
  protected:
    test::ProgramResult Tool(const std::string& args) { return test::RunProgram("kisotool", args); }
    // The listing is always written as areas.txt, which is why the error test looks for that file
    // name.
    test::ProgramResult Build(const std::string& listing, const std::string& out = "out.map") {
        tmp_.Write("areas.txt", listing);
        return Tool("map-build " + test::Quote(tmp_.File("areas.txt")) + " " +
                    test::Quote(tmp_.File(out)));
    }
    // map-dump of the bytes, then map-build of what it printed.
    std::string DumpAndBuild(const std::string& bytes) {
        tmp_.Write("in.map", bytes);
        const auto dump = Tool("map-dump " + test::Quote(tmp_.File("in.map")));
        EXPECT_EQ(dump.status, 0) << dump.out;
        const auto build = Build(dump.out, "back.map");
        EXPECT_EQ(build.status, 0) << build.out << "\n" << dump.out;
        // Failures in either step are recorded without stopping the test, so the caller's byte
        // comparison still runs.
        return tmp_.Read("back.map");
    }
    test::TempDir tmp_;
};

TEST_F(MapToolTest, AListingOfEveryShapeBuildsTheFileAndDumpsBack) {
    // The listing covers comment and blank lines, leading blanks, a CRLF ending, quoted names with
    // escapes, a non-ASCII name, the numbered "shape" form with a hex value, and both ends of the
    // int32 range.
    const std::string listing =
        "# areas of the title picture\n"
        "\n"
        "rect left 0 0 1 2\n"
        "  ellipse \"big one\" 100 100 110 110\r\n"
        "polygon 三角 200 200 210 200 205 210\n"
        "shape 7 odd -1 2 0x10 4\n"
        "rect \"say \\\"hi\\\" \\\\ there\" -2147483648 -6 2147483647 8\n";
    const auto result = Build(listing);
    ASSERT_EQ(result.status, 0) << result.out;
    // Shape bytes are 0 for rect, 1 for ellipse and 2 for polygon. "shape 7" with four numbers
    // becomes two points, and 0x10 is read as 16.
    const std::string expected = I32(5) + Edges("left", 0, 0, 0, 1, 2) +
                                 Edges("big one", 1, 100, 100, 110, 110) +
                                 Points("\x8E\x4F\x8A\x70", 2, {200, 200, 210, 200, 205, 210}) +
                                 Points("odd", 7, {-1, 2, 16, 4}) +
                                 Edges("say \"hi\" \\ there", 0, INT32_MIN, -6, INT32_MAX, 8);
    EXPECT_EQ(tmp_.Read("out.map"), expected);
    EXPECT_EQ(DumpAndBuild(expected), expected);
}

TEST_F(MapToolTest, NamesAndShapesTheListingCannotShowPlainlyStillRoundTrip) {
    // A control byte, a lone lead byte, an empty name, a name that looks like a number, and
    // polygons without points.
    const std::string bytes = I32(4) + Points("\x01z\x81", '\xC8', {}) + Edges("", 1, 1, 2, 3, 4) +
                              Points("12", 2, {}) + Edges("a=b #c", 0, 5, 6, 7, 8);
    EXPECT_EQ(DumpAndBuild(bytes), bytes);
    // A file with no areas round-trips too.
    EXPECT_EQ(DumpAndBuild(I32(0)), I32(0));
}

TEST_F(MapToolTest, ListingErrorsNameTheFileAndLine) {
    const char* bad[] = {
        "circle a 1 2 3 4",
        "rect a 1 2 3",
        "rect a 1 2 3 4 5",
        "polygon a 1 2 3",
        "ellipse a 1 2 3 4294967296",
        "rect \"open 1 2 3 4",
        "rect a 1 2 x 4",
        "shape 1 a 1 2 3 4",
        "shape 256 a",
        "polygon",
    };
    for (const char* line : bad) {
        const auto result = Build(std::string("# fine\nrect ok 0 0 1 1\n") + line + "\n");
        EXPECT_EQ(result.status, 1) << line;
        EXPECT_NE(result.out.find("areas.txt:3: "), std::string::npos)
            << line << ": " << result.out;
    }
    // Missing arguments give status 2, while a map file that is absent or too short gives status
    // 1.
    EXPECT_EQ(Tool("map-build").status, 2);
    EXPECT_EQ(Tool("map-build " + test::Quote(tmp_.File("areas.txt"))).status, 2);
    EXPECT_EQ(Tool("map-dump").status, 2);
    EXPECT_EQ(Tool("map-dump " + test::Quote(tmp_.File("missing.map"))).status, 1);
    // A count of 1 followed by a single byte cannot hold an area.
    tmp_.Write("short.map", I32(1) + "\x04");
    EXPECT_EQ(Tool("map-dump " + test::Quote(tmp_.File("short.map"))).status, 1);
    // The player ignores a tail, but a listing would drop it.
    tmp_.Write("tail.map", I32(0) + "x");
    const auto tail = Tool("map-dump " + test::Quote(tmp_.File("tail.map")));
    EXPECT_EQ(tail.status, 1);
    EXPECT_NE(tail.out.find("tail.map: 1 bytes after the last area"), std::string::npos)
        << tail.out;
}

TEST(MapFileTest, EveryTruncationOfAFileIsAReadErrorAndATailIsIgnored) {
    const std::string bytes = I32(3) + Edges("r", 0, 1, 2, 3, 4) + Points("p", 9, {5, 6, 7, 8}) +
                              Edges("e", 1, -1, -2, 3, 4);
    // The parser reads exactly three areas and ignores the trailing "tail".
    const std::vector<TMapFileArea> areas = ParseMapFile(bytes + "tail", "areas.map");
    ASSERT_EQ(areas.size(), 3u);
    EXPECT_EQ(areas[1].shape, 9);
    EXPECT_EQ(areas[1].points, (std::vector<std::pair<int32_t, int32_t>>{{5, 6}, {7, 8}}));
    EXPECT_EQ(areas[2].left, -1);
    EXPECT_EQ(areas[2].bottom, 4);
    // Writing the parsed areas back gives the original bytes without the tail.
    EXPECT_EQ(WriteMapFile(areas), bytes);
    // Every proper prefix, including the empty one, must throw EReadError.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
        EXPECT_THROW(ParseMapFile(bytes.substr(0, cut), "areas.map"), EReadError) << cut;
    // Counts that the remaining bytes cannot hold fail before anything is reserved.
    for (const std::string& impossible :
         {I32(-1), I32(0x7FFFFFFF), I32(1) + test::CountedString("p") + '\x02' + I32(0x10000000)}) {
        try {
            ParseMapFile(impossible, "areas.map");
            ADD_FAILURE() << "read";
        } catch (const EReadError& e) {
            EXPECT_NE(std::string(e.what()).find("areas.map"), std::string::npos) << e.what();
        }
    }
}

// Builds an area from a shape and four edges, with no points.
TMapFileArea Area(uint8_t shape, int32_t l, int32_t t, int32_t r, int32_t b) {
    TMapFileArea area;
    area.shape = shape;
    area.left = l;
    area.top = t;
    area.right = r;
    area.bottom = b;
    return area;
}

TEST(MapFileTest, RegionsTakeBothEdgesEvenAtTheEndOfTheRange) {
    // Right and bottom edges are inside the region: (1, 2) is contained, while x = 2 is past the
    // right edge.
    EXPECT_TRUE(MapAreaRegion(Area(kMapShapeRect, 0, 0, 1, 2)).Contains(1, 2));
    EXPECT_FALSE(MapAreaRegion(Area(kMapShapeRect, 0, 0, 1, 2)).Contains(2, 2));
    EXPECT_TRUE(
        MapAreaRegion(Area(kMapShapeRect, 0, 0, INT32_MAX, INT32_MAX)).Contains(9000, 9000));
    const TMapFileArea ellipse = Area(kMapShapeEllipse, 100, 100, 110, 110);
    // The ellipse spanning 100–110 contains the middle of its bottom edge, (105, 110), but not its
    // corner (100, 100).
    EXPECT_TRUE(MapAreaRegion(ellipse).Contains(105, 110));
    EXPECT_FALSE(MapAreaRegion(ellipse).Contains(100, 100));
    EXPECT_TRUE(MapAreaRegion(Area(kMapShapeEllipse, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX))
                    .Contains(0, 0));
    // Any other shape byte is a polygon.
    TMapFileArea polygon = Area(9, 0, 0, 0, 0);
    polygon.points = {{0, 0}, {10, 0}, {0, 10}};
    // The triangle (0,0), (10,0), (0,10) contains (2, 2) because 2 + 2 < 10, and not (8, 8)
    // because 16 > 10.
    EXPECT_TRUE(MapAreaRegion(polygon).Contains(2, 2));
    EXPECT_FALSE(MapAreaRegion(polygon).Contains(8, 8));
}

}  // namespace
}  // namespace kiso
