/*
 * Tests the image controls drawn onto a 32 x 24 surface filled with one background colour: plain
 * pictures, boxes, tiles and selection images. The fixture serves pictures from an in-memory file
 * table through a TBrimMan cache. Its loader counts reads per name and throws EKisoError for
 * unknown names. The list is attached to an image context that points at that cache. Most pictures
 * are 4 x 3 and built by Brim, so expected pixels come from Source, and blends are checked with
 * the channel oracle's Mix, Add and Same. The list holds pictures from the cache, so the fixture's
 * destructor destroys the list first.
 */
#include "display/images.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "../render/blend_oracle.h"
#include "../render/brim_fixture.h"
#include "base/errors.h"
#include "display/baselist.h"
#include "display/box.h"
#include "display/mapimage.h"
#include "display/tile.h"
#include "display_helpers.h"
#include "expr/parser.h"
#include "render/brimwriter.h"

namespace kiso {
namespace {

using testing::GetInt;
using testing::GetStr;
using testing::NewControl;
using testing::SetInt;
using testing::SetStr;

// The save version passed to LoadFromStream in the round-trip tests.
constexpr int32_t kVersion = 138;
// The fill of the surface before each draw; any pixel still equal to it was left undrawn.
constexpr uint32_t kBackground = 0x40A0C8;

// A 4 x 3 picture whose pixels all differ; frames after the first are flat.
std::string Brim(std::initializer_list<int32_t> delays, bool alpha = false, int width = 4) {
    TBrimFrameList list;
    int n = 0;
    for (int32_t delay : delays) {
        auto frame = std::make_unique<TBrimFrame>();
        frame->delay = delay;
        frame->picture = std::make_unique<TDIBX>(width, 3, 32);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < width; ++x)
                frame->picture->SetPixel(
                    x, y, n == 0 ? 0x30507Fu + x * 0x200810 + y * 0x1F0003 : 0x111111u * n);
        }
        // Columns 0-1 get alpha 127 and the rest 128, one step either side of the level the
        // capture-mask test expects to decide a hit.
        if (alpha) {
            frame->alpha = std::make_unique<TDIBX>(width, 3, 8);
            for (int y = 0; y < 3; ++y) {
                for (int x = 0; x < 4; ++x)
                    frame->alpha->SetPixel(x, y, x < 2 ? 127 : 128);
            }
        }
        list.AddFrame(std::move(frame));
        ++n;
    }
    return WriteBrim(list);
}

class ImagesTest : public ::testing::Test {
  protected:
    // The loader receives the file name; it returns its bytes or throws.
    ImagesTest()
        : cache_(
              [this](std::string_view name) {
                  // A read is counted before the lookup, so reads of missing names count too.
                  ++reads_[std::string(name)];
                  const auto it = files_.find(std::string(name));
                  if (it == files_.end()) throw EKisoError("missing " + std::string(name));
                  return it->second;
              },
              0) {
        files_["pic.brm"] = Brim({100});
        files_["masked.brm"] = Brim({100}, true);
        files_["three.brm"] = Brim({100, 100, 100});
        files_["two.brm"] = Brim({100, 100});
        files_["seven.brm"] = Brim({100}, false, 7);
        files_["narrow.brm"] = Brim({100}, false, 3);
        files_["regions.brm"] = WithRegions();
        files_["flat.brm"] = Flat();
        files_["areas.map"] = Map();
        context_.cache = &cache_;
        // Pictures named by controls in this list are loaded through context_.cache.
        TImageContext::Attach(list_.get(), &context_);
        list_->SetSize(32, 24);
        surface_.SetSize(32, 24, 32);
        surface_.Fill(kBackground);
    }
    // The list goes before the cache its pictures come from.
    ~ImagesTest() override { list_.reset(); }

    TKisoControl& Image(const char* name, const char* source, int32_t left = 0, int32_t top = 0) {
        TKisoControl& image = NewControl(*list_, LT_IMAGES, name, &list_->ActiveBase());
        SetStr(image, PR_SOURCE, source);
        SetInt(image, PR_LEFT, left);
        SetInt(image, PR_TOP, top);
        // Called so that Width and Height already reflect the loaded picture when a test reads
        // them.
        image.UpdateStaleSize();
        return image;
    }

    // pic.brm's first frame, listing two rectangles as the pixels worth drawing.
    static std::string WithRegions() {
        // The same pixels as pic.brm's first frame, so drawn pixels can be checked with Source.
        test::Picture p{.w = 4, .h = 3, .bits = 32, .pixels = {}};
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x)
                p.pixels.push_back(Source(x, y));
        }
        test::FileSpec f;
        f.compression = 1;
        test::FrameSpec fr{.delay = 100, .w = 4, .h = 3, .bits = 32};
        fr.layers.push_back({.color = test::Rows(p)});
        // Rectangles stop before their right and bottom edges. {0,0,2,1} covers columns 0-1 of row
        // 0, and {3,2,4,3} covers only pixel (3,2), as the region test expects.
        fr.list1 = std::vector<TRect>{{0, 0, 2, 1}, {3, 2, 4, 3}};
        f.frames.push_back(fr);
        return test::Encode(f);
    }

    static constexpr uint32_t kFlat = 0x0A0B0C;
    // A single 4 x 3 frame of one colour, used as the hover picture of the selection image.
    static std::string Flat() {
        TBrimFrameList list;
        auto frame = std::make_unique<TBrimFrame>();
        frame->picture = std::make_unique<TDIBX>(4, 3, 32);
        frame->picture->Fill(kFlat);
        list.AddFrame(std::move(frame));
        return WriteBrim(list);
    }

    // Columns 0-1 ("left"), column 3 ("right"), an ellipse and a triangle far away.
    static std::string Map() {
        std::string out;
        // The file starts with the number of entries, then each entry's name, shape byte and
        // coordinates.
        test::Put32(out, 4);
        auto rect = [&](const char* name, uint8_t shape, int32_t l, int32_t t, int32_t r,
                        int32_t b) {
            test::PutString(out, name);
            out.push_back(static_cast<char>(shape));
            for (int32_t v : {l, t, r, b})
                test::Put32(out, v);
        };
        // Rectangle edges are inclusive here, unlike the picture regions: "left" covers columns
        // 0-1 and rows 0-2.
        rect("left", 0, 0, 0, 1, 2);
        rect("right", 0, 3, 0, 3, 2);
        rect("oval", 1, 100, 100, 109, 103);
        test::PutString(out, "tri");
        // Shape byte 7 is followed by a point count and then x, y pairs: the triangle (200,200),
        // (210,200), (200,210).
        out.push_back(7);
        test::Put32(out, 3);
        for (int32_t v : {200, 200, 210, 200, 200, 210})
            test::Put32(out, v);
        return out;
    }

    // Pixel (x, y) of frame 0 of pic.brm.
    static uint32_t Source(int x, int y) { return 0x30507Fu + x * 0x200810 + y * 0x1F0003; }

    std::map<std::string, std::string> files_;
    // Cleared per ordering in the sharing test, which then expects exactly one read of pic.brm.
    std::map<std::string, int> reads_;
    TBrimMan cache_;
    TImageContext context_;
    // Held by unique_ptr so the destructor can destroy the list before cache_ is destroyed.
    std::unique_ptr<TKisoBaseList> list_ = std::make_unique<TKisoBaseList>();
    TDIBX surface_;
};

// Each alpha maps to the blend the test expects: 255 copies the source, 128 mixes it half and
// half, 300 adds it with weight 300 - 256 = 44, and 0 leaves the surface alone.
TEST_F(ImagesTest, AnImageDrawsByTheAlphaRule) {
    const test::Channels ch{surface_.PixelFormat()};
    struct Case {
        int32_t alpha;
        std::function<uint32_t(uint32_t d, uint32_t s)> expect;
    };
    const Case cases[] = {
        {255, [](uint32_t, uint32_t s) { return s; }},
        {128, [&](uint32_t d, uint32_t s) { return ch.Mix(d, s, 128); }},
        {300, [&](uint32_t d, uint32_t s) { return ch.Add(d, s, 44); }},
        {0, [](uint32_t d, uint32_t) { return d; }},
    };
    TKisoControl& image = Image("img", "pic.brm", 5, 6);
    // With no zoom or size given, the control takes the picture's 4 x 3.
    ASSERT_EQ(image.Width(), 4);
    ASSERT_EQ(image.Height(), 3);
    for (const Case& c : cases) {
        surface_.Fill(kBackground);
        SetInt(image, PR_ALPHA, c.alpha);
        image.Draw(surface_);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                // The picture lands at the control's left and top, 5 and 6, and nothing outside
                // that rectangle changes.
                const bool inside = x >= 5 && x < 9 && y >= 6 && y < 9;
                const uint32_t want =
                    inside ? c.expect(kBackground, Source(x - 5, y - 6)) : kBackground;
                ASSERT_TRUE(ch.Same(surface_.GetPixel(x, y), want))
                    << "alpha " << c.alpha << " at " << x << "," << y;
            }
        }
    }
}

// Unzoomed, only the listed rectangles are drawn, and this holds mirrored too. Once zoomed, the
// whole picture is drawn.
TEST_F(ImagesTest, UnzoomedPicturesDrawOnlyTheirListedRectangles) {
    TKisoControl& image = Image("img", "regions.brm", 5, 6);
    auto pixel = [&](int x, int y) { return surface_.GetPixel(x, y) & 0xFFFFFF; };
    for (bool flip : {false, true}) {
        if (flip) {
            // Flipped, the anchor is counted from the right edge: 4 - 0 - 1 = 3, so left 8 gives
            // the screen left 8 - 3 = 5, as unflipped.
            SetInt(image, PR_LEFT, 8);  // the flipped anchor is the right edge
            SetInt(image, PR_FLIPH, 1);
        }
        ASSERT_EQ(image.GetScreenLeft(), 5);
        surface_.Fill(kBackground);
        image.Draw(surface_);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                // Mirroring maps screen column x to source column 3 - x, and the listed regions
                // follow the source columns.
                const int sx = flip ? 3 - x : x;
                const bool listed = (sx < 2 && y == 0) || (sx == 3 && y == 2);
                EXPECT_EQ(pixel(5 + x, 6 + y), listed ? Source(sx, y) : kBackground)
                    << flip << " " << x << "," << y;
            }
        }
    }
    // Zoomed, the whole picture is stretched.
    SetInt(image, PR_FLIPH, 0);
    SetInt(image, PR_LEFT, 5);
    SetInt(image, PR_ZOOMX, 512);
    image.UpdateStaleSize();
    surface_.Fill(kBackground);
    image.Draw(surface_);
    // At X zoom 512 each source column is two screen columns wide. Screen column 7 is local column
    // 2, which is source column 1.
    EXPECT_EQ(pixel(5 + 2, 6 + 1), Source(1, 1));
}

TEST_F(ImagesTest, FlipsAndAGivenSizeStretch) {
    TKisoControl& image = Image("img", "pic.brm");
    // The anchor counts from the right edge once flipped: place the picture back at 0.
    SetInt(image, PR_LEFT, 3);
    SetInt(image, PR_FLIPH, 1);
    ASSERT_EQ(image.GetScreenLeft(), 0);
    image.Draw(surface_);
    EXPECT_EQ(surface_.GetPixel(0, 0) & 0xFFFFFF, Source(3, 0));
    EXPECT_EQ(surface_.GetPixel(3, 2) & 0xFFFFFF, Source(0, 2));
    SetInt(image, PR_LEFT, 0);
    SetInt(image, PR_FLIPH, 0);
    // A given width sets the X zoom to 0 and stretches 4 source columns over 8, so column 7 still
    // shows source column 3.
    SetInt(image, PR_WIDTH, 8);
    EXPECT_EQ(GetInt(image, PR_ZOOMX), 0);
    EXPECT_EQ(image.Width(), 8);
    surface_.Fill(kBackground);
    image.Draw(surface_);
    EXPECT_EQ(surface_.GetPixel(7, 0) & 0xFFFFFF, Source(3, 0));
    EXPECT_EQ(surface_.GetPixel(8, 0) & 0xFFFFFF, kBackground);
    // A vertical flip works the height out again, leaving the given width.
    SetInt(image, PR_FLIPV, 1);
    EXPECT_EQ(image.Width(), 8);
    EXPECT_EQ(image.Height(), 3);
    // Working the size out again from the zoom now gives nothing.
    SetInt(image, PR_ZOOMY, 512);
    image.UpdateStaleSize();
    EXPECT_EQ(image.Width(), 0);
    EXPECT_EQ(image.Height(), 6);
}

TEST_F(ImagesTest, APictureZoomedWithItsParentSpansItsScaledEdges) {
    TKisoControl& parent = Image("parent", "seven.brm");
    SetInt(parent, PR_ZOOMX, 300);
    parent.UpdateStaleSize();
    // 7 * 300 / 256 = 8.2, which truncates to 8.
    ASSERT_EQ(parent.Width(), 8);
    TKisoControl& child = NewControl(*list_, LT_IMAGES, "child", &parent);
    SetStr(child, PR_SOURCE, "narrow.brm");
    SetInt(child, PR_ZOOMX, 300);
    SetInt(child, PR_LEFT, 2);
    child.UpdateStaleSize();
    // A plain zoomed size truncates: 3 * 300 / 256 = 3.5 gives 3.
    EXPECT_EQ(child.Width(), 3) << "3 * 300 / 256 while not placed by zoom";
    // Edges 2 and 5 of the parent's 7 pixels land on 2 and 6 of its 8.
    SetInt(child, PR_POSZOOMED, 1);
    child.UpdateStaleSize();
    // Placed by zoom, the edges 2 and 5 are scaled by the parent's 8 / 7 (2.29 and 5.71) and
    // rounded to 2 and 6, so the width is 4.
    EXPECT_EQ(child.Width(), 4);
    // Its left edge is the parent's pixel 5 scaled (5.71, up to 6), but a turn goes round its
    // position scaled on its own, 5 * 300 / 256.
    SetInt(child, PR_LEFT, 5);
    // 64 is a quarter turn, as in the rotation test below.
    SetInt(child, PR_ANGLE, 64);
    auto& turned = dynamic_cast<TKisoCustomImage&>(child);
    int32_t x = 0, y = 0;
    turned.GetScreenOrigin(x, y);
    EXPECT_EQ(child.GetScreenLeft(), 6);
    // The turn's origin truncates: 5 * 300 / 256 = 5.86 gives 5, while the placed left rounds the
    // same edge up to 6.
    EXPECT_EQ(x, 5);
    SetInt(child, PR_ANGLE, 0);
    SetInt(child, PR_LEFT, 2);
    child.UpdateStaleSize();
    // A zoom change makes the children placed by zoom work their size out again, not theirs:
    // a grandchild keeps the width it was given.
    TKisoControl& grandchild = NewControl(*list_, LT_IMAGES, "grandchild", &child);
    SetStr(grandchild, PR_SOURCE, "narrow.brm");
    SetInt(grandchild, PR_POSZOOMED, 1);
    grandchild.UpdateStaleSize();
    SetInt(grandchild, PR_WIDTH, 5);
    // Back at zoom 256 the parent is 7 wide again. The zooms of parent and child now differ, so
    // the child falls back to the plain 3 * 300 / 256.
    SetInt(parent, PR_ZOOMX, 256);
    list_->Update();
    EXPECT_EQ(parent.Width(), 7);
    EXPECT_EQ(child.Width(), 3) << "zooms differ now: 3 * 300 / 256";
    EXPECT_EQ(grandchild.Width(), 5);
}

// The box runs from (2,3) and is 6 wide and 5 high, so it covers columns 2-7 and rows 3-7. The
// one-pixel border takes the outer ring and the fill the rest.
TEST_F(ImagesTest, ABoxFillsAndFramesByTheAlphaRule) {
    const test::Channels ch{surface_.PixelFormat()};
    TKisoControl& box = NewControl(*list_, LT_BOX, "box", &list_->ActiveBase(), 2, 3, 6, 5);
    SetInt(box, PR_COLOR, 0x204060);
    SetInt(box, PR_BORDERWIDTH, 1);
    SetInt(box, PR_BORDERCOLOR, 0x0000FF);
    const uint32_t fill = surface_.ColorToPixel(0x204060);
    const uint32_t border = surface_.ColorToPixel(0x0000FF);
    // Scales each 8-bit channel of a colour by s / 256 before converting it to the surface's pixel
    // format.
    auto scaled = [&](int32_t color, int s) {
        return surface_.ColorToPixel(((color & 0xFF) * s / 256) |
                                     (((color >> 8) & 0xFF) * s / 256) << 8 |
                                     (((color >> 16) & 0xFF) * s / 256) << 16);
    };
    // Only 255, 128 and 300 change the surface. Alpha 0 and 600 both leave the background
    // everywhere, since want keeps kBackground for them.
    for (int32_t alpha : {255, 128, 300, 0, 600}) {
        surface_.Fill(kBackground);
        SetInt(box, PR_ALPHA, alpha);
        box.Draw(surface_);
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 32; ++x) {
                const bool inside = x >= 2 && x < 8 && y >= 3 && y < 8;
                const bool edge = inside && (x == 2 || x == 7 || y == 3 || y == 7);
                const uint32_t s = edge ? border : fill;
                uint32_t want = kBackground;
                if (inside && alpha == 255) want = s;
                if (inside && alpha == 128) want = ch.Mix(kBackground, s, 128);
                if (inside && alpha == 300)
                    want = ch.Add(kBackground, scaled(edge ? 0x0000FF : 0x204060, 44), 256);
                ASSERT_TRUE(ch.Same(surface_.GetPixel(x, y), want))
                    << "alpha " << alpha << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(ImagesTest, ATileRepeatsThePictureOverItsRectangle) {
    // The tile covers columns 2-14 and rows 1-7.
    TKisoControl& tile = NewControl(*list_, LT_TILE, "tile", &list_->ActiveBase(), 2, 1, 13, 7);
    SetStr(tile, PR_SOURCE, "pic.brm");
    tile.UpdateStaleSize();
    EXPECT_EQ(tile.Width(), 13) << "a tile keeps the size it is given";
    // Repeat reads 1 on a new tile without being set.
    EXPECT_EQ(GetInt(tile, PR_REPEAT), 1);
    auto pixel = [&](int x, int y) { return surface_.GetPixel(x, y) & 0xFFFFFF; };
    // Distance 1 is less than half the picture: the copies touch.
    SetInt(tile, PR_DISTANCEX, 1);
    tile.Draw(surface_);
    for (int y = 1; y < 8; ++y) {
        for (int x = 2; x < 15; ++x)
            ASSERT_EQ(pixel(x, y), Source((x - 2) % 4, (y - 1) % 3)) << x << "," << y;
    }
    EXPECT_EQ(pixel(15, 1), kBackground);
    EXPECT_EQ(pixel(2, 8), kBackground);
    // Distance 6 counts: a copy every 6 pixels, the two columns between left alone.
    SetInt(tile, PR_DISTANCEX, 6);
    surface_.Fill(kBackground);
    tile.Draw(surface_);
    for (int x = 2; x < 15; ++x) {
        const int in_period = (x - 2) % 6;
        EXPECT_EQ(pixel(x, 4), in_period < 4 ? Source(in_period, 0) : kBackground) << x;
    }
    // A scroll moves the copies left by the same amount whichever way they are drawn: as a
    // pattern, as stretched copies, or region by region.
    SetInt(tile, PR_SCROLLX, 1);
    // With scroll 1, screen column x shows column (x - 2 + 1) of the period. At distance 6,
    // regions.brm draws only its listed row-0 columns 0-1. At distance 1 it draws every column
    // like pic.brm.
    for (const int distance : {1, 6}) {
        for (const char* source : {"pic.brm", "regions.brm"}) {
            SetInt(tile, PR_DISTANCEX, distance);
            SetStr(tile, PR_SOURCE, source);
            surface_.Fill(kBackground);
            tile.Draw(surface_);
            const bool regions = std::string(source) == "regions.brm" && distance == 6;
            for (int x = 2; x < 15; ++x) {
                const int period = distance == 6 ? 6 : 4;
                const int column = (x - 2 + 1) % period;
                const bool drawn = column < 4 && (!regions || column < 2);
                EXPECT_EQ(pixel(x, 1), drawn ? Source(column, 0) : kBackground)
                    << source << " distance " << distance << " at " << x;
            }
        }
    }
}

TEST_F(ImagesTest, CaptureMaskLetsFaintPixelsThrough) {
    TKisoControl& image = Image("img", "masked.brm", 10, 10);
    auto& pictured = dynamic_cast<TKisoCustomImage&>(image);
    // The picture sits at (10,10), so screen column 10 is source column 0.
    EXPECT_TRUE(pictured.HitsPicture(10, 10)) << "without the mask every pixel takes the point";
    SetInt(image, PR_CAPTUREMASK, 1);
    // Screen column 11 is source column 1, whose alpha is 127; column 12 is source column 2, alpha
    // 128.
    EXPECT_FALSE(pictured.HitsPicture(11, 10));  // alpha 127
    EXPECT_TRUE(pictured.HitsPicture(12, 10));   // alpha 128
    // The base's hit test falls through a faint pixel to the base beneath.
    EXPECT_EQ(list_->ActiveBase().HitTest(11, 10, {IM_NONE}), &list_->ActiveBase());
    EXPECT_EQ(list_->ActiveBase().HitTest(12, 10, {IM_NONE}), &image);
    // Flipped, left 13 minus the anchor 3 keeps the screen left at 10. Column 11 now shows
    // mirrored source column 2, alpha 128, which hits.
    SetInt(image, PR_LEFT, 13);  // the flipped anchor is the right edge
    SetInt(image, PR_FLIPH, 1);
    ASSERT_EQ(image.GetScreenLeft(), 10);
    EXPECT_TRUE(pictured.HitsPicture(11, 10));
    SetInt(image, PR_LEFT, 10);
    // Through the zoom: at 300 the picture is 4 wide, and its third column shows source
    // column 1 (2 * 256 / 300), not column 2.
    SetInt(image, PR_FLIPH, 0);
    // 4 * 300 / 256 = 4.69 truncates to width 4. Screen column 13 is local column 3, and 3 * 256 /
    // 300 = 2.56 gives source column 2, which hits.
    SetInt(image, PR_ZOOMX, 300);
    image.UpdateStaleSize();
    ASSERT_EQ(image.Width(), 4);
    EXPECT_FALSE(pictured.HitsPicture(12, 10));
    EXPECT_TRUE(pictured.HitsPicture(13, 10));
    // A size given by hand leaves the zoom at 0; the picture is still found.
    SetInt(image, PR_WIDTH, 8);
    EXPECT_FALSE(pictured.HitsPicture(13, 10));
    EXPECT_TRUE(pictured.HitsPicture(14, 10));
}

TEST_F(ImagesTest, FramesAdvanceAndTheEndIsReported) {
    // Each Update counts as 100 ms, exactly one frame's delay.
    context_.frame_elapsed_ms = 100;
    TKisoControl& image = Image("img", "three.brm");
    SetStr(image, PR_ONPLAYEND, "ended");
    const int32_t handle = image.Handle();
    EXPECT_EQ(GetInt(image, PR_COUNT), 3);
    EXPECT_EQ(GetInt(image, PR_INDEX), 0);
    list_->Update();
    EXPECT_EQ(GetInt(image, PR_INDEX), 1);
    list_->Update();
    EXPECT_EQ(GetInt(image, PR_INDEX), 2);
    EXPECT_FALSE(list_->Events().Has(handle, PR_ONPLAYEND));
    // The third update finds the last frame over with no repeat. The index stays at 2, the end
    // event is queued, and playing drops to 0.
    list_->Update();
    EXPECT_EQ(GetInt(image, PR_INDEX), 2);
    EXPECT_TRUE(list_->Events().Has(handle, PR_ONPLAYEND));
    EXPECT_EQ(GetInt(image, PR_PLAYING), 0);
    // Resting there it asks again at every update: once more while the handler runs, but never
    // a second waiting copy.
    auto ends = [&] {
        return std::count_if(list_->Events().Entries().begin(), list_->Events().Entries().end(),
                             [&](const TTimerData& e) { return e.id == PR_ONPLAYEND; });
    };
    // Marks the waiting end event as taken, so the next update may queue one new copy beside it.
    list_->Events().NextWaiting()->claim = 1;
    list_->Update();
    list_->Update();
    // Two updates add only one, because a copy is already waiting after the first.
    EXPECT_EQ(ends(), 2);
    list_->Events().Clear();
    // With repeat set, the update after the last frame returns to index 0.
    SetInt(image, PR_REPEAT, 1);
    list_->Update();
    EXPECT_EQ(GetInt(image, PR_INDEX), 0);
    SetInt(image, PR_REPEAT, 0);
    // From index 0: two updates reach frame 2, and the third ends the play and scraps the image,
    // so its handle no longer resolves.
    SetInt(image, PR_AUTOSCRAP, 1);
    for (int i = 0; i < 3; ++i)
        list_->Update();
    EXPECT_EQ(list_->Resolve(handle), nullptr);
}

// An index outside the frames is kept and read back, but the last frame stays on show and
// the animation stops.
TEST_F(ImagesTest, AnIndexOutsideTheFramesLeavesTheLastFrameShown) {
    context_.frame_elapsed_ms = 100;
    TKisoControl& image = Image("img", "three.brm");
    SetInt(image, PR_INDEX, 2);
    for (const int32_t index : {7, -1}) {
        SetInt(image, PR_INDEX, index);
        list_->Update();
        EXPECT_EQ(GetInt(image, PR_INDEX), index);
        EXPECT_EQ(image.Width(), 4);
        surface_.Fill(kBackground);
        image.Draw(surface_);
        // 0x222222 is frame 2 of three.brm, which stays on show for both 7 and -1.
        EXPECT_EQ(surface_.GetPixel(1, 1) & 0xFFFFFF, 0x222222u) << index;
    }
    // A new source drops it.
    SetStr(image, PR_SOURCE, "pic.png");
    surface_.Fill(kBackground);
    image.Draw(surface_);
    EXPECT_EQ(surface_.GetPixel(1, 1) & 0xFFFFFF, kBackground);
}

// The unzoomed size of the picture shown, whatever size the control has.
TEST_F(ImagesTest, TheOriginalSizeIsThePictures) {
    TKisoControl& zoomed = Image("zoomed", "pic.brm");
    SetInt(zoomed, PR_ZOOMX, 512);
    zoomed.UpdateStaleSize();
    // A given height changes the control's size but not the original size read back.
    TKisoControl& sized = Image("sized", "pic.brm");
    SetInt(sized, PR_HEIGHT, 9);
    TKisoControl& tile = NewControl(*list_, LT_TILE, "tile", &list_->ActiveBase(), 0, 0, 13, 7);
    SetStr(tile, PR_SOURCE, "pic.brm");
    // With no source the original size is 0.
    TKisoControl& empty = Image("empty", "");
    for (TKisoControl* control : {&zoomed, &sized, &tile}) {
        EXPECT_EQ(GetInt(*control, PR_ORIGWIDTH), 4) << control->Name();
        EXPECT_EQ(GetInt(*control, PR_ORIGHEIGHT), 3) << control->Name();
    }
    EXPECT_EQ(zoomed.Width(), 8);
    EXPECT_EQ(GetInt(empty, PR_ORIGWIDTH), 0);
}

// A tile sits at its parent's scrolled corner plus LEFT/TOP whatever its anchor, zoom or plus
// offsets say, and its children are placed from there.
TEST_F(ImagesTest, ATileIsPlacedByItsCornerAlone) {
    // The frame is at (100,50), so the tile goes to (110,55) and keeps its 30 x 20 size. The
    // offsets, plus values and zoom set below change none of this.
    TKisoControl& frame = testing::NewBox(*list_, "frame", &list_->ActiveBase(), 100, 50, 200, 200);
    TKisoControl& tile = NewControl(*list_, LT_TILE, "tile", &frame, 10, 5, 30, 20);
    SetStr(tile, PR_SOURCE, "pic.brm");
    for (const int id : {PR_OFFSETX, PR_OFFSETY, PR_PLUSX, PR_PLUSY})
        SetInt(tile, id, 3);
    SetInt(tile, PR_ZOOMX, 512);
    SetInt(tile, PR_POSZOOMED, 1);
    SetInt(tile, PR_SCROLLX, 4);
    TKisoControl& child = testing::NewBox(*list_, "child", &tile, 2, 1, 5, 5);
    tile.UpdateStaleSize();
    EXPECT_EQ(tile.GetScreenRect(), (TRect{110, 55, 140, 75}));
    // The child is placed from the tile's scrolled corner: 110 - 4 + 2. There is no Y scroll, so
    // its top is 55 + 1.
    EXPECT_EQ(child.GetScreenLeft(), 110 - 4 + 2);
    EXPECT_EQ(child.GetScreenTop(), 56);
}

// A tile always repeats; one frame going round must not keep the update busy.
TEST_F(ImagesTest, ASingleRepeatingFrameRestsOnItself) {
    // 20 updates of 15 ms cover three times the 100 ms delay, yet a single repeating frame stays
    // at index 0 and keeps playing.
    context_.frame_elapsed_ms = 15;
    TKisoControl& image = Image("img", "pic.brm");
    SetInt(image, PR_REPEAT, 1);
    TKisoControl& tile = NewControl(*list_, LT_TILE, "tile", &list_->ActiveBase(), 0, 0, 8, 8);
    SetStr(tile, PR_SOURCE, "pic.brm");
    for (int i = 0; i < 20; ++i)
        list_->Update();
    EXPECT_EQ(GetInt(image, PR_INDEX), 0);
    EXPECT_EQ(GetInt(tile, PR_INDEX), 0);
    EXPECT_EQ(GetInt(image, PR_PLAYING), 1);
}

TEST_F(ImagesTest, TheLastFrameWaitsWhatItsExpressionGives) {
    context_.frame_elapsed_ms = 100;
    // The context's evaluator stands for the expression's result and returns 50 for any parser.
    context_.evaluate = [](TKisoParser&) { return std::optional<int32_t>(50); };
    auto& image = dynamic_cast<TKisoCustomImages&>(Image("img", "three.brm"));
    image.SetLastFrameWait(std::make_unique<TKisoParser>());
    list_->Update();
    // After one 100 ms update the image is on frame 1, with the full 100 ms left.
    EXPECT_EQ(image.TimeLeft(), 100);
    list_->Update();
    EXPECT_EQ(image.Index(), 2);
    // On the last frame the time left is its delay of 100 plus the expression's 50.
    EXPECT_EQ(image.TimeLeft(), 150);
}

// Picture at (10,10) turned a quarter: source rows become columns 10 down to 8, and source columns
// become rows 10-13.
TEST_F(ImagesTest, AQuarterTurnTurnsTheRectangleTheDrawingAndTheHitTest) {
    TKisoControl& image = Image("img", "pic.brm", 10, 10);
    auto& pictured = dynamic_cast<TKisoCustomImage&>(image);
    SetInt(image, PR_ANGLE, 64);
    // Source (x, y) lands on (10 - y, 10 + x).
    const TRect r = image.GetScreenRect();
    // The rectangle ends before Right and Bottom: columns 8-10 and rows 10-13.
    EXPECT_EQ(r.Left, 8);
    EXPECT_EQ(r.Top, 10);
    EXPECT_EQ(r.Right, 11);
    EXPECT_EQ(r.Bottom, 14);
    image.Draw(surface_);
    EXPECT_EQ(surface_.GetPixel(8, 10) & 0xFFFFFF, Source(0, 2));
    EXPECT_EQ(surface_.GetPixel(10, 13) & 0xFFFFFF, Source(3, 0));
    // Column 11 lies outside the turned picture and is neither drawn nor hit.
    EXPECT_EQ(surface_.GetPixel(11, 10) & 0xFFFFFF, kBackground);
    EXPECT_TRUE(pictured.HitsPicture(8, 10));
    EXPECT_TRUE(pictured.HitsPicture(10, 13));
    EXPECT_FALSE(pictured.HitsPicture(11, 10));
}

TEST_F(ImagesTest, TwoFramesDropTheOvershootThreeCarryIt) {
    // 130 ms is one frame's 100 plus 30 over.
    context_.frame_elapsed_ms = 130;
    auto& two = dynamic_cast<TKisoCustomImages&>(Image("two", "two.brm"));
    auto& three = dynamic_cast<TKisoCustomImages&>(Image("three", "three.brm"));
    list_->Update();
    EXPECT_EQ(two.Index(), 1);
    // With two frames the 30 ms overshoot is dropped and frame 1 gets its full 100.
    EXPECT_EQ(two.TimeLeft(), 100);
    EXPECT_EQ(three.Index(), 1);
    // With three frames the overshoot is carried: 100 - 30 = 70.
    EXPECT_EQ(three.TimeLeft(), 70);
}

// Three holders of one picture (a plain image, one with a private brightness copy, a tile) and a
// cinema copy: in every order of moving each holder to another picture or deleting it, the file
// is decoded once, what is left draws from live frames, and the last holder frees it.
TEST_F(ImagesTest, SharersDecodeOnceAndTheLastReleaseFreesInEveryOrder) {
    struct TStep {
        int holder;
        bool remove;
    };
    std::vector<TStep> steps;
    for (int holder = 0; holder < 3; ++holder) {
        steps.push_back({holder, false});
        steps.push_back({holder, true});
    }
    // Orders by holder, then by move before removal. The steps start sorted in that order, so
    // next_permutation runs through all 6! = 720 orders.
    auto order = [](const TStep& a, const TStep& b) {
        return std::pair(a.holder, a.remove) < std::pair(b.holder, b.remove);
    };
    do {
        reads_.clear();
        TKisoControl* holders[3] = {
            &Image("plain", "pic.brm"), &Image("bright", "pic.brm", 4),
            &NewControl(*list_, LT_TILE, "tile", &list_->ActiveBase(), 8, 0, 9, 5)};
        SetInt(*holders[1], PR_BRIGHTNESS, 40);
        SetStr(*holders[2], PR_SOURCE, "pic.brm");
        // The cinema copy is made after the three holders. It is expected not to stay a user of
        // the cached file, which ends empty at the end of each ordering.
        TKisoImage cinema(list_.get());
        cinema.SetSource("pic.brm");
        for (const TStep& step : steps) {
            TKisoControl*& holder = holders[step.holder];
            // Steps for a holder already removed are skipped, so a move may follow its own removal
            // harmlessly.
            if (!holder) continue;
            if (step.remove) {
                list_->Release(*holder);
                holder = nullptr;
            } else {
                SetStr(*holder, PR_SOURCE, "three.brm");
            }
            int users = 0;
            for (int h = 0; h < 3; ++h) {
                if (!holders[h]) continue;
                // Each remaining holder is drawn, so a freed picture still in use would show up
                // here.
                holders[h]->Draw(surface_);
                // Only holders still naming pic.brm count as users; moved ones use three.brm.
                if (GetStr(*holders[h], PR_SOURCE) == "pic.brm") ++users;
            }
            const TBrimItem* item = cache_.Find("pic.brm");
            // The cache keeps pic.brm exactly while some holder still names it.
            ASSERT_EQ(item != nullptr, users > 0);
            EXPECT_EQ(item ? item->Users() : 0, users);
            // reads_ is cleared per ordering, so pic.brm is decoded once however the holders and
            // the cinema share it.
            EXPECT_EQ(reads_["pic.brm"], 1);
        }
        // With every holder gone, three.brm has been freed too, and the cache is empty.
        EXPECT_EQ(cache_.Count(), 0);
        // The cinema's own copy outlives the cached file.
        EXPECT_EQ(cinema.OwnPicture().GetPixel(2, 2) & 0xFFFFFF, Source(2, 2));
    } while (std::next_permutation(steps.begin(), steps.end(), order));
}

TEST_F(ImagesTest, MissingAndForeignSourcesShowNothing) {
    TKisoControl& missing = Image("missing", "none.brm");
    // A name the loader throws for still leaves the control 8 wide, and nothing is drawn.
    EXPECT_EQ(missing.Width(), 8);
    missing.Draw(surface_);
    EXPECT_EQ(surface_.GetPixel(0, 0) & 0xFFFFFF, kBackground);
    TKisoControl& other = Image("other", "pic.png");
    EXPECT_EQ(other.Width(), 0);
    EXPECT_EQ(other.Height(), 0);
}

TEST_F(ImagesTest, BrightnessSaturatesAndMovesTheKey) {
    TKisoControl& image = Image("img", "pic.brm");
    // Brightness is clamped to 255, and at 255 every channel saturates to white.
    SetInt(image, PR_BRIGHTNESS, 1000);
    EXPECT_EQ(GetInt(image, PR_BRIGHTNESS), 255);
    image.Draw(surface_);
    EXPECT_EQ(surface_.GetPixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    SetInt(image, PR_BRIGHTNESS, -0x30);
    image.Draw(surface_);
    const uint32_t s = Source(3, 2);
    // A negative brightness subtracts from each channel, floored at 0.
    auto sub = [](uint32_t c) { return c > 0x30 ? c - 0x30 : 0; };
    EXPECT_EQ(surface_.GetPixel(3, 2) & 0xFFFFFF,
              sub(s & 0xFF) | sub((s >> 8) & 0xFF) << 8 | sub((s >> 16) & 0xFF) << 16);
}

TEST_F(ImagesTest, ACinemaPictureIsACopyDarkenedBelow255) {
    TKisoImage cinema(list_.get());
    // 255 - 0x20 darkens each channel of the private copy by 0x20, floored at 0.
    cinema.SetBrightness(255 - 0x20);
    cinema.SetSource("pic.brm");
    EXPECT_EQ(cinema.Width(), 4);
    // Once the copy is made, the cache holds nothing for the cinema picture.
    EXPECT_EQ(cache_.Count(), 0) << "the file is let go once copied";
    const uint32_t s = Source(1, 2);
    auto sub = [](uint32_t c) { return c > 0x20 ? c - 0x20 : 0; };
    EXPECT_EQ(cinema.OwnPicture().GetPixel(1, 2) & 0xFFFFFF,
              sub(s & 0xFF) | sub((s >> 8) & 0xFF) << 8 | sub((s >> 16) & 0xFF) << 16);
    // 900 is clamped to 255, which leaves the copy equal to the source.
    cinema.SetBrightness(900);
    EXPECT_EQ(cinema.Brightness(), 255);
    EXPECT_EQ(cinema.OwnPicture().GetPixel(1, 2) & 0xFFFFFF, s);
    std::string bytes;
    TByteWriter out(bytes);
    cinema.SaveToStream(out);
    TKisoImage copy(list_.get());
    TByteReader in(bytes, "save.dat");
    // Loading keeps the source name and rebuilds the copy at the saved brightness.
    copy.LoadFromStream(in, kVersion);
    EXPECT_EQ(copy.Source(), "pic.brm");
    EXPECT_EQ(copy.OwnPicture().GetPixel(1, 2) & 0xFFFFFF, s);
}

TEST_F(ImagesTest, MapFilesGiveRectanglesEllipsesAndPolygons) {
    const std::vector<TMapArea> areas = ReadMapFile(Map(), "areas.map");
    ASSERT_EQ(areas.size(), 4u);
    EXPECT_EQ(areas[0].name, "left");
    EXPECT_TRUE(areas[0].region.Contains(1, 2)) << "both edges are inside";
    // Column 2 lies just past the "left" rectangle's inclusive right edge 1.
    EXPECT_FALSE(areas[0].region.Contains(2, 2));
    EXPECT_TRUE(areas[2].region.Contains(105, 101));
    // The ellipse spans 100-109 by 100-103; (105,101) is inside it and its corner (100,100) is
    // not.
    EXPECT_FALSE(areas[2].region.Contains(100, 100)) << "the corner is outside the ellipse";
    EXPECT_TRUE(areas[3].region.Contains(202, 202));
    EXPECT_FALSE(areas[3].region.Contains(209, 209));
    const std::string bytes = Map();
    // Files cut after 2 bytes, after 10 bytes and one byte short of the end must all throw
    // EReadError.
    for (size_t cut : {size_t{2}, size_t{10}, bytes.size() - 1})
        EXPECT_THROW(ReadMapFile(bytes.substr(0, cut), "areas.map"), EReadError) << cut;
    // A few hundred bytes could otherwise ask for gigabytes of rows or hours of filling.
    TMapFileArea tall, spiky;
    tall.left = tall.top = INT32_MIN;
    tall.right = tall.bottom = INT32_MAX;
    spiky.shape = kMapShapePolygon;
    for (int i = 0; i < 2000; ++i)
        spiky.points.emplace_back(i, i % 2 ? -16384 : 16384);
    // Two rectangles spanning the whole int32 range are accepted, but twenty are refused. A
    // 2000-point polygon swinging between +16384 and -16384 is refused too.
    EXPECT_NO_THROW(ReadMapFile(WriteMapFile({tall, tall}), "big.map"));
    EXPECT_THROW(ReadMapFile(WriteMapFile(std::vector(20, tall)), "big.map"), EReadError);
    EXPECT_THROW(ReadMapFile(WriteMapFile({spiky}), "spiky.map"), EReadError);
}

// The map image is placed at left 2 and shows pic.brm. The area under the mouse is drawn from
// flat.brm, and entering or leaving an area queues the in or out handler.
TEST_F(ImagesTest, ASelectionImageLightsTheHoveredAreaAndReportsTheMove) {
    TKisoControl& control = NewControl(*list_, LT_MAPIMG, "map", &list_->ActiveBase());
    auto& map = dynamic_cast<TKisoMapImage&>(control);
    SetStr(map, PR_SOURCE, "pic.brm");
    SetStr(map, PR_HOVERSOURCE, "flat.brm");
    SetStr(map, PR_MAPSOURCE, "areas.map");
    SetStr(map, PR_ONMAPIN, "in");
    SetStr(map, PR_ONMAPOUT, "out");
    SetInt(map, PR_LEFT, 2);
    EXPECT_EQ(map.Width(), 4);
    // Screen (3,1) is local column 1, inside "left", area 0.
    map.MouseMove(3, 1);
    EXPECT_EQ(map.Hovered(), 0);
    EXPECT_TRUE(list_->Events().Has(map.Handle(), PR_ONMAPIN));
    EXPECT_FALSE(list_->Events().Has(map.Handle(), PR_ONMAPOUT));
    // Moving to local column 3 enters "right", area 1, and queues the out event for leaving
    // "left".
    map.MouseMove(5, 1);
    EXPECT_EQ(map.Hovered(), 1);
    EXPECT_TRUE(list_->Events().Has(map.Handle(), PR_ONMAPOUT));
    map.Draw(surface_);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(surface_.GetPixel(2 + x, 1) & 0xFFFFFF, x == 3 ? kFlat : Source(x, 1)) << x;
    // The cached map stays whole for everyone else showing the picture.
    EXPECT_EQ(cache_.Find("pic.brm?m")->Frame(0).alpha_map->GetPixel(3, 1), 255u);
    // After the mouse leaves, no area is highlighted and column 3 shows pic.brm again.
    map.MouseOut();
    surface_.Fill(kBackground);
    map.Draw(surface_);
    EXPECT_EQ(surface_.GetPixel(5, 1) & 0xFFFFFF, Source(3, 1));
    // Given twice the width, both pictures are stretched over it (a stretched map of 255 weighs
    // 255 * 255 >> 8); the area stays in the pictures' own pixels.
    SetInt(map, PR_WIDTH, 8);
    map.MouseMove(5, 1);
    ASSERT_EQ(map.Hovered(), 1);
    surface_.Fill(kBackground);
    map.Draw(surface_);
    const test::Channels ch{surface_.PixelFormat()};
    for (int x = 0; x < 8; ++x) {
        // Stretched to 8, the area's column 3 covers screen columns 6-7. Every pixel is mixed at
        // 254, the stretched map weight.
        const uint32_t want = ch.Mix(kBackground, x >= 6 ? kFlat : Source(x / 2, 1), 254);
        EXPECT_TRUE(ch.Same(surface_.GetPixel(2 + x, 1), want)) << x;
    }
}

// A right click anywhere goes first to the selection images that close on it, in creation
// order, and only those shown in the active base and taking right clicks; the one that closes
// swallows the press.
TEST_F(ImagesTest, ARightClickClosesTheSelectionImageTwoUpdatesLater) {
    std::string chosen = "unset";
    int32_t chosen_index = 7;
    // Records what the selection reports when it closes. Closing without a choice is expected to
    // give an empty text and index -1.
    list_->select = [&](std::string_view text, int32_t index) {
        chosen = std::string(text);
        chosen_index = index;
    };
    auto scrap_map = [&](const char* name, TKisoControl* parent) -> TKisoMapImage& {
        auto& map = dynamic_cast<TKisoMapImage&>(NewControl(*list_, LT_MAPIMG, name, parent));
        SetInt(map, PR_RCLICKSCRAP, 1);
        return map;
    };
    // Each decoy fails one condition: in the back base, hidden, ignoring right clicks, or created
    // after map.
    TKisoMapImage& behind = scrap_map("behind", &list_->BackBase());
    TKisoMapImage& hidden = scrap_map("hidden", &list_->ActiveBase());
    SetInt(hidden, PR_VISIBLE, 0);
    TKisoMapImage& deaf = scrap_map("deaf", &list_->ActiveBase());
    SetInt(deaf, PR_IGNOREMOUSE, IM_RCLICK);
    TKisoMapImage& map = scrap_map("map", &list_->ActiveBase());
    TKisoMapImage& later = scrap_map("later", &list_->ActiveBase());
    TKisoControl& target = NewControl(*list_, LT_BOX, "target", &list_->ActiveBase(), 0, 0, 50, 50);
    SetStr(target, PR_ONRBTNDOWN, "pressed");
    list_->MouseMoveTo(10, 10);
    list_->MouseDown(1);
    list_->MouseUp();
    list_->ProcessInput(15);
    EXPECT_EQ(chosen, "");
    EXPECT_EQ(chosen_index, -1);
    EXPECT_TRUE(map.IsBusy());
    for (const TKisoMapImage* other : {&behind, &hidden, &deaf, &later})
        EXPECT_FALSE(other->IsBusy()) << other->Name();
    // The image that closes swallows the press, so the box beneath gets no right-button event.
    EXPECT_FALSE(list_->Events().Has(target.Handle(), PR_ONRBTNDOWN)) << "the press is taken";
    // A second right click is refused while the image is busy closing.
    EXPECT_FALSE(map.ConsumeRightClick()) << "busy while closing";
    const int32_t handle = map.Handle();
    // The image still exists after one update and is gone after the second.
    list_->Update();
    EXPECT_NE(list_->Resolve(handle), nullptr);
    list_->Update();
    EXPECT_EQ(list_->Resolve(handle), nullptr);
    list_->MouseDown(1);
    list_->MouseUp();
    list_->ProcessInput(15);
    // With map gone, the next right click goes to later, the next candidate in creation order.
    EXPECT_TRUE(later.IsBusy()) << "the next one in creation order";
}

// Escape closes a selection image that closes on a right click, but it turns busy (and stops
// raising events) only on the next update; a loaded image closing is not busy either.
TEST_F(ImagesTest, EscapeClosesTheSelectionImageFromItsNextUpdate) {
    std::string chosen = "unset";
    list_->select = [&](std::string_view text, int32_t) { chosen = std::string(text); };
    auto& map =
        dynamic_cast<TKisoMapImage&>(NewControl(*list_, LT_MAPIMG, "map", &list_->ActiveBase()));
    SetInt(map, PR_RCLICKSCRAP, 1);
    SetStr(map, PR_ONKEYREPEAT, "keys");
    // Key 27 is Escape.
    list_->SetKeyPushed(27);
    list_->ProcessInput(15);
    // The key-repeat handler is still queued in this tick, because the image is not busy until the
    // next update.
    map.KeyRepeat({"27"});
    EXPECT_EQ(chosen, "");
    EXPECT_FALSE(map.IsBusy());
    EXPECT_TRUE(list_->Events().Has(map.Handle(), PR_ONKEYREPEAT));
    list_->Update();
    EXPECT_TRUE(map.IsBusy());
    std::string bytes;
    TByteWriter out(bytes);
    map.SaveToStream(out);
    // The copy has no parent and is loaded from the busy image's save.
    auto& copy = dynamic_cast<TKisoMapImage&>(NewControl(*list_, LT_MAPIMG, "copy", nullptr));
    TByteReader in(bytes, "save.dat");
    copy.LoadFromStream(in, kVersion);
    // Loading does not carry the busy state over, yet the copy is scrapped at the same update as
    // map.
    EXPECT_FALSE(copy.IsBusy());
    const int32_t handles[] = {map.Handle(), copy.Handle()};
    list_->Update();
    for (const int32_t handle : handles)
        EXPECT_EQ(list_->Resolve(handle), nullptr);
}

TEST_F(ImagesTest, SaveBlocksRoundTrip) {
    TKisoControl& image = Image("img", "three.brm", 3, 4);
    SetInt(image, PR_ALPHA, 200);
    SetInt(image, PR_ZOOMY, 512);
    SetInt(image, PR_FLIPV, 1);
    SetInt(image, PR_REPEAT, 1);
    SetInt(image, PR_INDEX, 2);
    SetInt(image, PR_BRIGHTNESS, 9);
    SetStr(image, PR_ONPLAYEND, "done");
    SetStr(image, PR_ONIDLE, "idle");
    TKisoControl& box = NewControl(*list_, LT_BOX, "box", &list_->ActiveBase(), 1, 2, 3, 4);
    SetInt(box, PR_BORDERWIDTH, 2);
    SetInt(box, PR_BORDERCOLOR, 0x123456);
    SetInt(box, PR_ALPHA, 77);
    SetStr(box, PR_ONPLAYEND, "boxdone");
    SetInt(box, PR_PAUSED, 1);
    // Each property is compared only on the kinds that implement it.
    const uint8_t props[] = {PR_ALPHA,       PR_ZOOMY,       PR_FLIPV,      PR_REPEAT,
                             PR_INDEX,       PR_COUNT,       PR_BRIGHTNESS, PR_WIDTH,
                             PR_HEIGHT,      PR_SOURCE,      PR_ONPLAYEND,  PR_ONIDLE,
                             PR_BORDERWIDTH, PR_BORDERCOLOR, PR_PAUSED};
    TKisoControl& tile = NewControl(*list_, LT_TILE, "tile", &list_->ActiveBase(), 1, 2, 30, 40);
    SetStr(tile, PR_SOURCE, "three.brm");
    SetInt(tile, PR_SCROLLX, -7);
    SetInt(tile, PR_SCROLLY, 5);
    SetInt(tile, PR_DISTANCEX, 9);
    SetInt(tile, PR_DISTANCEY, 11);
    SetInt(tile, PR_INDEX, 1);
    TKisoControl& map = NewControl(*list_, LT_MAPIMG, "map", &list_->ActiveBase());
    SetStr(map, PR_SOURCE, "pic.brm");
    SetStr(map, PR_HOVERSOURCE, "flat.brm");
    SetStr(map, PR_MAPSOURCE, "areas.map");
    SetStr(map, PR_ONMAPIN, "in");
    SetStr(map, PR_ONSELECT, "sel");
    SetInt(map, PR_RCLICKSCRAP, 1);
    SetInt(map, PR_BRIGHTNESS, -4);
    for (TKisoControl* original : {&image, &box, &tile, &map}) {
        std::string bytes;
        TByteWriter out(bytes);
        original->SaveToStream(out);
        TKisoControl& copy = NewControl(*list_, original->Kind(), "copy", nullptr);
        TByteReader in(bytes, "save.dat");
        copy.LoadFromStream(in, kVersion);
        // Loading must consume exactly the bytes the save wrote.
        EXPECT_EQ(in.Position(), bytes.size());
        for (uint8_t id : props) {
            if (!KindImplements(original->Kind(), id)) continue;
            const TPropValue a = GetPropertyById(*original, id), b = GetPropertyById(copy, id);
            EXPECT_EQ(a.i, b.i) << int(id);
            EXPECT_EQ(a.s, b.s) << int(id);
        }
        // Each copy is released before the next kind is tried.
        list_->Release(copy);
    }
}

}  // namespace
}  // namespace kiso
