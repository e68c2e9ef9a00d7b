// kisotool kmt-dump, kmt-build and kmt-frames.
#include <gtest/gtest.h>

#include <limits>

#include "kmt_fixture.h"
#include "motion/filmmanager.h"
#include "motion/pictureframes.h"
#include "motion/rectframes.h"
#include "support/programs.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using test::Quote;
using test::RunProgram;

// A film with a track of every kind and values a listing could lose: a Shift-JIS text, a NaN,
// an emitter with and one without its picture.
std::string EveryKindFilm() {
    // The film holds one track of each kind 0 to 7 plus a second kind-6 track, which gets no
    // picture.
    TFilmManager film;
    film.Kind = 1;
    film.LoopStart = 12;
    for (uint8_t kind = 0; kind < 8; ++kind)
        film.AddTrack(NewFrameList(kind));
    film.AddTrack(NewFrameList(6));
    auto& tracks = film.Tracks();
    // The text mixes non-ASCII bytes with a backslash and quotes, which a listing must escape and
    // then read back unchanged.
    dynamic_cast<TLabelFrameList&>(*tracks[1]).Text = "\x82\xa0\x5c\"x\"";
    dynamic_cast<TImageFrameList&>(*tracks[0]).EndValues.zoom_x =
        std::numeric_limits<double>::quiet_NaN();
    dynamic_cast<TImageFrameList&>(*tracks[0]).StartValues.zoom_y = 0.1;
    auto& particle = dynamic_cast<TParticleFrameList&>(*tracks[6]);
    particle.ImageFile = "..\\spark.brm";
    particle.Reals[4] = -2.5e-300;
    // A follow link and a negative length must also survive the trip through text.
    tracks[3]->AfterIndex = 2;
    tracks[5]->Length = -7;
    // Resolve runs before writing so that links like AfterIndex are in place.
    film.Resolve();
    return film.WriteTo();
}

TEST(KmtTool, DumpAndBuildRoundTripByteForByte) {
    test::TempDir dir;
    const std::string original = EveryKindFilm();
    dir.Write("a.kmt", original);
    // RunProgram returns the exit status and the output text.
    const auto dump = RunProgram("kisotool", "kmt-dump " + Quote(dir.File("a.kmt")));
    ASSERT_EQ(dump.status, 0) << dump.out;
    EXPECT_NE(dump.out.find("track particle"), std::string::npos);
    dir.Write("a.txt", dump.out);
    const auto build = RunProgram(
        "kisotool", "kmt-build " + Quote(dir.File("a.txt")) + " " + Quote(dir.File("b.kmt")));
    ASSERT_EQ(build.status, 0) << build.out;
    // Building from the dump must reproduce the original bytes exactly.
    EXPECT_EQ(dir.Read("b.kmt"), original);
}

TEST(KmtTool, OldFilesDumpAsTheNewestLayoutAndBadListingsNameTheLine) {
    test::TempDir dir;
    test::Bytes b = test::FilmHeader(104, 1);
    test::BoxTrack(b, 104, -1, 5, 0, 0, 100);
    dir.Write("old.kmt", b.out);
    const auto dump = RunProgram("kisotool", "kmt-dump " + Quote(dir.File("old.kmt")));
    ASSERT_EQ(dump.status, 0) << dump.out;
    // Version 104 counts at half rate, so the stored length of 5 is listed doubled, as the newest
    // layout's 10.
    EXPECT_NE(dump.out.find("length 10\n"), std::string::npos) << dump.out;
    // The third line has a color that is not a number, and the error must point at that line.
    dir.Write("bad.txt", "kmt cinema 108\nscreen-size 1 2\nback-color x\n");
    const auto bad = RunProgram(
        "kisotool", "kmt-build " + Quote(dir.File("bad.txt")) + " " + Quote(dir.File("bad.kmt")));
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.out.find("line 3"), std::string::npos) << bad.out;
    dir.Write("not.kmt", "hello, world, not a film");
    // A file without a film header makes kmt-dump fail rather than list an empty film.
    EXPECT_NE(RunProgram("kisotool", "kmt-dump " + Quote(dir.File("not.kmt"))).status, 0);
}

TEST(KmtTool, FramesPrintWhatEachTrackWrites) {
    test::TempDir dir;
    test::Bytes b = test::FilmHeader(108, 2);
    test::BoxTrack(b, 108, -1, 5, 0, 0, 100, 0, 128);
    test::BoxTrack(b, 108, 0, 2, 0, 0, 0);
    dir.Write("a.kmt", b.out);
    // Worked values: at frame 3, left is 100 * 3 / 5 = 60 and alpha is 255 + (-127 * 3 / 5 → -76)
    // = 179. Red is 255 * 3 / 5 = 153 and blue is 102, giving 0x990066. Track 1's boxes are
    // written from 0 to 0, yet it shows left 100, alpha 128 and pure red, which are track 0's end
    // values.
    const auto frames =
        RunProgram("kisotool", "kmt-frames " + Quote(dir.File("a.kmt")) + " --from 3 --to 5");
    ASSERT_EQ(frames.status, 0) << frames.out;
    // Track 0 is followed, so it moves over 6 steps; track 1 starts at its end.
    EXPECT_EQ(frames.out,
              "{\"frame\": 3, \"track\": 0, \"kind\": 2, \"props\": {\"PR_PRIORITY\": 0, "
              "\"PR_FLIPH\": 0, \"PR_FLIPV\": 0, \"PR_LEFT\": 60, \"PR_TOP\": 10, "
              "\"PR_WIDTH\": 20, \"PR_HEIGHT\": 10, \"PR_ALPHA\": 179, \"PR_COLOR\": 10027110, "
              "\"PR_BORDERWIDTH\": 1, \"PR_BORDERCOLOR\": -1, \"PR_CLIPLEFT\": 0, "
              "\"PR_CLIPTOP\": 0, \"PR_CLIPWIDTH\": 0, \"PR_CLIPHEIGHT\": 0}}\n"
              "{\"frame\": 4, \"track\": 0, \"kind\": 2, \"props\": {\"PR_PRIORITY\": 0, "
              "\"PR_FLIPH\": 0, \"PR_FLIPV\": 0, \"PR_LEFT\": 80, \"PR_TOP\": 10, "
              "\"PR_WIDTH\": 20, \"PR_HEIGHT\": 10, \"PR_ALPHA\": 154, \"PR_COLOR\": 13369395, "
              "\"PR_BORDERWIDTH\": 1, \"PR_BORDERCOLOR\": -1, \"PR_CLIPLEFT\": 0, "
              "\"PR_CLIPTOP\": 0, \"PR_CLIPWIDTH\": 0, \"PR_CLIPHEIGHT\": 0}}\n"
              "{\"frame\": 5, \"track\": 1, \"kind\": 2, \"props\": {\"PR_PRIORITY\": 0, "
              "\"PR_FLIPH\": 0, \"PR_FLIPV\": 0, \"PR_LEFT\": 100, \"PR_TOP\": 10, "
              "\"PR_WIDTH\": 20, \"PR_HEIGHT\": 10, \"PR_ALPHA\": 128, \"PR_COLOR\": 16711680, "
              "\"PR_BORDERWIDTH\": 1, \"PR_BORDERCOLOR\": -1, \"PR_CLIPLEFT\": 0, "
              "\"PR_CLIPTOP\": 0, \"PR_CLIPWIDTH\": 0, \"PR_CLIPHEIGHT\": 0}}\n");
}

}  // namespace
}  // namespace kiso
