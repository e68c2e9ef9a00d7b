// Reading motion and cinema files of every version, the timing of tracks and the values they
// move through.
#include <gtest/gtest.h>

#include <vector>

#include "base/errors.h"
#include "display/props.h"
#include "kmt_fixture.h"
#include "motion/filmmanager.h"
#include "motion/interpolate.h"
#include "motion/pictureframes.h"
#include "motion/rectframes.h"

namespace kiso {
namespace {

using test::Bytes;

// The value of one property track `index` writes at frame t, or -999 without a frame there.
int32_t PropAt(const TFilmManager& film, size_t index, int32_t t, uint8_t id) {
    // PropAt returns -999 when the track has no frame at t and -998 when its frame does not write
    // id. If id appears more than once, the last value wins.
    TFrameProps props;
    if (!film.TrackFrame(index, t, props)) return -999;
    int32_t value = -998;
    for (const TFrameProp& p : props.Items()) {
        if (p.id == id) value = p.i;
    }
    return value;
}

// The range includes both from and to.
std::vector<int32_t> Series(const TFilmManager& film, size_t index, int32_t from, int32_t to,
                            uint8_t id) {
    std::vector<int32_t> out;
    for (int32_t t = from; t <= to; ++t)
        out.push_back(PropAt(film, index, t, id));
    return out;
}

TEST(FilmRead, EveryVersionReadsItsGatedFields) {
    for (int32_t version = 100; version <= 108; ++version) {
        SCOPED_TRACE(version);
        // The header describes a cinema file of two tracks with a loop start of 4.
        Bytes b = test::FilmHeader(version, 2, false, 4);
        test::BoxTrack(b, version, -1, 5, 0, 0, 100, 0, 128);
        test::ImageTrack(b, version, -1, 5, 0, 10, 50, 0, 0, 90, 1.0, 2.0, "pic.brm");
        TFilmManager film;
        film.LoadStream(b.out, "film\\a.kmt");
        ASSERT_EQ(film.Tracks().size(), 2u);
        EXPECT_EQ(film.Version, version);
        EXPECT_EQ(film.ScreenWidth, 640);
        EXPECT_EQ(film.BackColor, 0x102030);
        // Only headers after version 103 carry the origin fields, which the fixture sets to 100
        // and 50.
        EXPECT_EQ(film.OriginX, version > 103 ? 100 : 0);
        // Versions up to 106 count at half rate, so lengths and loop starts double: a length of 5
        // becomes 10.
        const int32_t scale = version <= 106 ? 2 : 1;
        EXPECT_EQ(film.LoopStart, version > 105 ? 4 * scale : 0);
        EXPECT_EQ(film.Duration(), 5 * scale);
        const auto& image = dynamic_cast<const TImageFrameList&>(*film.Tracks()[1]);
        EXPECT_EQ(image.ImageFile, "pic.brm");
        // 7 is the value the fixture's Common writes into every track record.
        EXPECT_EQ(image.Reserved, 7);
        // Files before zoom Y had one zoom for both axes.
        EXPECT_EQ(image.EndValues.zoom_y, 2.0);
        // A zoom of 2.0 is 512 in 256ths.
        EXPECT_EQ(PropAt(film, 1, 5 * scale - 1, PR_ZOOMY), 512);
    }
}

TEST(FilmRead, AVersion106TrackCountsAtHalfRate) {
    Bytes b = test::FilmHeader(106, 1);
    // At half rate, a start of 10 and a length of 20 become frames 20 through 59, and the film
    // lasts 60 frames.
    test::BoxTrack(b, 106, -1, 20, 10, 0, 100);
    TFilmManager film;
    film.LoadStream(b.out, "a.kmt");
    const TCustomFrameList& track = *film.Tracks()[0];
    EXPECT_FALSE(track.Contains(19));
    EXPECT_TRUE(track.Contains(20));
    EXPECT_TRUE(track.Contains(59));
    EXPECT_FALSE(track.Contains(60));
    EXPECT_EQ(film.Duration(), 60);
}

TEST(FilmRead, UnknownOrShortFilesLoadEmptyAndDamagedOnesFail) {
    TFilmManager film;
    // These are a header too short to hold its version, a foreign tag, and a version that is not a
    // number. Each one loads as an empty film without throwing.
    for (const std::string& bytes :
         {std::string("KisoCinema10"), std::string("NotAFilm108\0\0\0\0", 15),
          std::string("KisoMotionABC") + std::string(40, '\0')}) {
        film.LoadStream(bytes, "a.kmt");
        EXPECT_TRUE(film.Tracks().empty());
        EXPECT_EQ(film.Duration(), 0);
    }
    Bytes b = test::FilmHeader(108, 1);
    test::BoxTrack(b, 108, -1, 5, 0, 0, 100);
    // These are a track cut 3 bytes short, a header claiming a million tracks with none following,
    // and a header followed by bytes that do not form a track record. Each one throws and leaves
    // the film with no tracks.
    for (const std::string& damaged :
         {b.out.substr(0, b.out.size() - 3), test::FilmHeader(108, 1000000).out,
          test::FilmHeader(108, 1).out + std::string(40, '\x09')}) {
        EXPECT_THROW(film.LoadStream(damaged, "a.kmt"), EKisoError);
        EXPECT_TRUE(film.Tracks().empty());
    }
}

TEST(FilmRead, TheNewestLayoutWritesBackByteForByte) {
    Bytes b = test::FilmHeader(108, 3, true, 3);
    test::BoxTrack(b, 108, -1, 5, 0, 0, 100, 0, 128);
    test::ImageTrack(b, 108, 0, 5, 0, 10, 50, 1, 0, 90, 1.0, 2.0, "pic.brm");
    test::BoxTrack(b, 108, 7, 5, 2, 0, 100);
    TFilmManager film;
    film.LoadStream(b.out, "a.kmt");
    // Writing back must give exactly the bytes that were read.
    EXPECT_EQ(film.WriteTo(), b.out);
}

TEST(FilmTiming, AfterChainsStartWhereTheirTrackEndsAndCyclesAreCut) {
    Bytes b = test::FilmHeader(108, 5);
    // Worked timings: A covers frames 0 to 29 and B, after A, covers 30 to 39, which is why the
    // duration is 40. C and D refer to each other, so C loses its After link and stands at its own
    // start of 0, putting D at 0 + 5 = 5. E points at a missing track and keeps its own start of
    // 4.
    test::BoxTrack(b, 108, -1, 30, 0, 0, 100);  // A
    test::BoxTrack(b, 108, 0, 10, 99, 100, 0);  // B after A: its own start is ignored
    test::BoxTrack(b, 108, 3, 5, 0, 0, 0);      // C after D ...
    test::BoxTrack(b, 108, 2, 5, 1, 0, 0);      // ... D after C: a cycle
    test::BoxTrack(b, 108, 9, 5, 4, 0, 0);      // E after a track that does not exist
    TFilmManager film;
    film.LoadStream(b.out, "a.kmt");
    const auto& t = film.Tracks();
    EXPECT_EQ(t[1]->AbsoluteStart(), 30);
    EXPECT_EQ(t[2]->After, nullptr);
    EXPECT_EQ(t[3]->AbsoluteStart(), 5);
    EXPECT_EQ(t[4]->After, nullptr);
    EXPECT_EQ(t[4]->AbsoluteStart(), 4);
    EXPECT_EQ(film.Duration(), 40);
    // A moves over 31 steps, so its last frame stops one step short of 100, where B starts.
    EXPECT_EQ(PropAt(film, 0, 29, PR_LEFT), 96);
    EXPECT_EQ(PropAt(film, 1, 30, PR_LEFT), 100);
    // B is not followed, so it reaches its end value on its last frame, frame 39.
    EXPECT_EQ(PropAt(film, 1, 39, PR_LEFT), 0);
}

// Values worked out by hand from the interpolation rules, over 5 frames.
TEST(FilmValues, CurvesAnglesZoomsAndAlpha) {
    struct Case {
        const char* what;
        size_t track;
        uint8_t id;
        std::vector<int32_t> expected;
    };
    Bytes b = test::FilmHeader(108, 5);
    test::BoxTrack(b, 108, -1, 5, 0, 0, 100, 0, 128);
    test::ImageTrack(b, 108, -1, 5, 0, 0, 100, 1);
    test::ImageTrack(b, 108, -1, 5, 0, 0, 100, 2);
    test::ImageTrack(b, 108, -1, 5, 0, 0, 0, 0, 0, 90, 1.0, 2.0);
    test::ImageTrack(b, 108, -1, 5, 0, 0, 0, 0, 0, -90);
    TFilmManager film;
    film.LoadStream(b.out, "a.kmt");
    // Steps truncate toward zero, so falling values land high. Blue goes 255 + (-255 * 1 / 4 →
    // -63) = 192 = 0xC0, and alpha goes 255 + (-127 * 1 / 4 → -31) = 224.
    const Case cases[] = {
        {"linear", 0, PR_LEFT, {0, 25, 50, 75, 100}},
        {"alpha 0 is 255", 0, PR_ALPHA, {255, 224, 192, 160, 128}},
        {"red to blue per channel",
         0,
         PR_COLOR,
         {0x0000FF, 0x3F00C0, 0x7F0080, 0xBF0040, 0xFF0000}},
        {"slow start", 1, PR_LEFT, {0, 19, 41, 69, 100}},
        {"slow end", 2, PR_LEFT, {0, 31, 59, 81, 100}},
        {"angle divides by n", 3, PR_ANGLE, {0, 13, 26, 38, 64}},
        {"angle below zero wraps", 4, PR_ANGLE, {0, 243, 230, 218, 192}},
        {"zoom in 256ths", 3, PR_ZOOMX, {256, 320, 384, 448, 512}},
        {"anchor", 3, PR_OFFSETX, {4, 4, 4, 4, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Series(film, c.track, 0, 4, c.id), c.expected) << c.what;
}

// The clip moves each axis by its own easing; the following track starts from its end.
TEST(FilmValues, ClipRectanglesMoveAndFollow) {
    TFilmManager film;
    for (int i = 0; i < 2; ++i)
        film.AddTrack(NewFrameList(2));
    auto& first = dynamic_cast<TBoxFrameList&>(*film.Tracks()[0]);
    auto& second = dynamic_cast<TBoxFrameList&>(*film.Tracks()[1]);
    first.Length = second.Length = 4;
    // first is followed, so, like A in the timing test, it moves over Length + 1 = 5 steps: x goes
    // 30 * 1 / 4 → 7 and width goes 10 + 30 * 1 / 4 → 17. second reaches its end on its last
    // frame, going 30, 20, 10, 0.
    first.Clip = {{0, 0, 10, 10}, {30, 60, 40, 70}, kEaseLinear, kEaseOut};
    second.AfterIndex = 0;
    second.Clip.end = {0, 0, 0, 0};
    // Resolve links AfterIndex to the track it names and sets each track's start from that link.
    film.Resolve();
    const std::vector<std::vector<int32_t>> expected = {
        {0, 0, 10, 10},   {7, 19, 17, 29},  {15, 35, 25, 45}, {22, 49, 32, 59},
        {30, 60, 40, 70}, {20, 40, 27, 47}, {10, 20, 14, 24}, {0, 0, 0, 0}};
    for (int32_t t = 0; t < 8; ++t) {
        const size_t track = t < 4 ? 0 : 1;
        EXPECT_EQ((std::vector<int32_t>{
                      PropAt(film, track, t, PR_CLIPLEFT), PropAt(film, track, t, PR_CLIPTOP),
                      PropAt(film, track, t, PR_CLIPWIDTH), PropAt(film, track, t, PR_CLIPHEIGHT)}),
                  expected[static_cast<size_t>(t)])
            << t;
    }
}

TEST(FilmValues, InterpolationEdges) {
    // A single frame shows the end; eased curves stay inside the range at large values.
    EXPECT_EQ(Interpolate(kEaseLinear, 5, 1, 0, 9), 5);
    EXPECT_EQ(Interpolate(kEaseLinear, 5, 0, 3, 9), 9);
    EXPECT_EQ(Interpolate(kEaseOut, INT32_MIN, 4, 2, INT32_MAX), 889516851);
    EXPECT_EQ(InterpolateAlpha(-10, 2, 1, -10), 266);
    // A full turn wraps back to 0.
    EXPECT_EQ(AngleUnits(360.0), 0);
    // Huge zooms saturate rather than overflow.
    EXPECT_EQ(ZoomUnits(1e300), INT32_MAX);
}

TEST(FilmTiming, CellsRepeatOverThePeriodAndPeriodZeroIsOne) {
    TImageFrameList track;
    // These are cell lengths summing to 6. With a period of 6, cell 0 covers elapsed 0–1, cell 1
    // covers 2 and cell 2 covers 3–5. Elapsed 7 wraps to 1, which is cell 0. With a period of 10,
    // elapsed 8 is past the cells and shows the last one.
    track.Cells = {2, 1, 3};
    struct Case {
        int32_t period, elapsed, cell;
    } const cases[] = {{0, 5, 0}, {6, 0, 0}, {6, 1, 0}, {6, 2, 1},
                       {6, 3, 2}, {6, 7, 0}, {10, 8, 2}};
    for (const Case& c : cases) {
        track.Period = c.period;
        EXPECT_EQ(track.CellAt(c.elapsed), c.cell) << c.period << " " << c.elapsed;
    }
}

TEST(FilmRead, OldSoundVolumesAndLabelsConvert) {
    for (int32_t version : {102, 107, 108}) {
        SCOPED_TRACE(version);
        Bytes b = test::FilmHeader(version, 2);
        test::Common(b, 4, -1, 10, 0);
        // Versions up to 107 store the sound's volumes in another scale than 108. Both must read
        // back as 500 and 1000.
        b.Str("se.ogg").I32(version <= 107 ? -5000 : 500).I32(version <= 107 ? 0 : 1000);
        b.I32(-100).I32(100).U8(0).U8(0);
        test::Common(b, 1, -1, 10, 0);
        b.I32(0).I32(0).I32(0).I32(0).I32(0).I32(0).U8(0).U8(0).I32(0).I32(0);
        b.out += test::F64(1.0) + test::F64(1.0);
        b.U8(0).I32(0).I32(0).U8(0);
        if (version > 100) {
            for (int i = 0; i < 8; ++i)
                b.I32(0);
            b.U8(0).U8(0);
        }
        if (version >= 105) b.out += test::F64(1.0) + test::F64(1.0) + std::string(1, '\0');
        b.Str("hello").U8(1).Str("font").I32(24).I32(6).U8(1).I32(0xFFFFFF);
        // Only files after version 102 carry the alignment byte.
        if (version > 102) b.U8(2);
        TFilmManager film;
        film.LoadStream(b.out, "a.kmt");
        ASSERT_EQ(film.Tracks().size(), 2u);
        EXPECT_EQ(PropAt(film, 0, 0, PR_VOLUME), 500);
        // The track's last frame is 9, or 19 where half-rate lengths double.
        EXPECT_EQ(PropAt(film, 0, version <= 106 ? 19 : 9, PR_VOLUME), 1000);
        EXPECT_EQ(PropAt(film, 1, 0, PR_LINESPACE), version >= 103 ? 6 : 0);
        EXPECT_EQ(PropAt(film, 1, 0, PR_HALIGN), version > 102 ? 2 : 0);
        EXPECT_EQ(PropAt(film, 1, 0, PR_FONTHEIGHT), 24);
    }
}

}  // namespace
}  // namespace kiso
