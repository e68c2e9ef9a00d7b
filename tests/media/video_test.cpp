/*
 * Plays a generated WMV clip through the library's video entries. It checks the clip's size and
 * length, that the due picture follows the sound pulled from the mixer, and that this picture
 * matches FFmpeg's own decode of picture 5. It then checks that the end is reported and that junk
 * makes no video.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "media_fixtures.h"

namespace kiso::test {
namespace {

// A Windows Media clip (wmv2 pictures, wmav2 sound, 10 pictures a second) against FFmpeg's own
// decode of the picture that is due.
TEST(Video, PicturesFollowTheSoundOutputsClock) {
    TempDir dir;
    const std::string clip = dir.File("clip.wmv");
    MakeFixture(
        "ffmpeg -loglevel quiet -y -f lavfi -i testsrc=size=160x120:rate=10:duration=2 "
        "-f lavfi -i sine=frequency=440:duration=2 -c:v wmv2 -b:v 2M -c:a wmav2 " +
        clip);
    MakeFixture("ffmpeg -loglevel quiet -y -i " + clip +
                " -vf 'select=eq(n\\,5)' -vframes 1 -f rawvideo -pix_fmt bgr0 " +
                dir.File("frame5.raw"));
    const std::string reference = dir.Read("frame5.raw");
    // 160 × 120 pixels of four bytes each: blue, green, red and an unused byte.
    ASSERT_EQ(reference.size(), 160u * 120 * 4);

    TLibraryHarness harness;
    const TKisoEntries& e = harness.Entries();
    auto stream = TFileRangeStream::WholeFile(clip);
    const KisoHandle video = e.kisoVidmanAdd("clip.wmv", stream.get(), 0);
    ASSERT_NE(video, 0u);
    EXPECT_EQ(e.kisoVideoGetSourceWidth(video), 160);
    EXPECT_EQ(e.kisoVideoGetSourceHeight(video), 120);
    const double probed = std::stod(
        CommandOutput("ffprobe -v error -show_entries format=duration -of csv=p=0 " + clip));
    EXPECT_NEAR(e.kisoVideoGetLen(video), probed * 1000, 1);

    e.kisoVideoPlay(video);
    // Picture 5 is due 546 ms after the start (the pictures begin 46 ms after the sound).
    const std::vector<int16_t> sound = harness.Pull(44100 * 55 / 100);
    EXPECT_GT(Rms(sound.data() + 10000, 20000), 1000.0);
    EXPECT_EQ(e.kisoVideoGetPosition(video), 550);
    // NeedPaint is set until GetDC takes the picture.
    ASSERT_NE(e.kisoVideoNeedPaint(video), 0);
    const KisoVideoFrame* frame = e.kisoVideoGetDC(video);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(e.kisoVideoNeedPaint(video), 0);  // taken, and no newer one is due
    double error = 0;
    for (int y = 0; y < 120; ++y) {
        // Our rows step by frame->pitch, the reference's by 160 × 4 = 640 bytes. The fourth byte
        // of each pixel must be 0 and is left out of the error.
        for (int x = 0; x < 160 * 4; ++x) {
            const int ours = frame->pixels[y * frame->pitch + x];
            const int theirs = static_cast<uint8_t>(reference[static_cast<size_t>(y * 640 + x)]);
            if (x % 4 == 3) {
                EXPECT_EQ(ours, 0);
                continue;
            }
            error += (ours - theirs) * (ours - theirs);
        }
    }
    // The mean squared error covers the three colour bytes of 19,200 pixels. Identical pictures
    // get 99 dB instead of a division by zero.
    const double mse = error / (160.0 * 120 * 3);
    const double psnr = mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
    EXPECT_GT(psnr, 40.0);

    // Two more seconds carry the output past the 2 s clip's end.
    harness.Pull(44100 * 2);
    EXPECT_NE(e.kisoVideoIsEnd(video), 0);
    e.kisoVidmanDel(video);
    dir.Write("junk.wmv", "not a video");
    auto junk = TFileRangeStream::WholeFile(dir.File("junk.wmv"));
    EXPECT_EQ(e.kisoVidmanAdd("junk.wmv", junk.get(), 0), 0u);
}

}  // namespace
}  // namespace kiso::test
