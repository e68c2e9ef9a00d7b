// Layers stored with lossy compression: the colour data is a JPEG image, the alpha data zlib.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>

#include "base/errors.h"
#include "brim_fixture.h"
#include "render/brims.h"

namespace kiso {
namespace {

// A baseline JPEG of a top-down picture (0x00RRGGBB pixels) at quality 95.
std::string EncodeJpeg(const test::Picture& p) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // jpeg_mem_dest lets libjpeg allocate and grow the buffer; after jpeg_finish_compress, buffer
    // and size describe the whole image, and std::free releases it below.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(p.w);
    info.image_height = static_cast<JDIMENSION>(p.h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space has to be set before this call.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(p.w) * 3);
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            const uint32_t c = p.At(x, y);
            // Splits 0x00RRGGBB into samples in R, G, B order, as JCS_RGB expects.
            row[static_cast<size_t>(x) * 3] = static_cast<JSAMPLE>(c >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<JSAMPLE>(c >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<JSAMPLE>(c);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string out(reinterpret_cast<char*>(buffer), size);
    std::free(buffer);
    return out;
}

TEST(BrimLossyTest, JpegColourAndZlibAlphaDecode) {
    // The gradient raises red by 10 per column and green by 15 per row, with blue fixed at 0x80;
    // the maxima 230 and 225 still fit a byte.
    test::Picture p{24, 16, 32, {}};
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x)
            p.pixels.push_back(static_cast<uint32_t>(x * 10) << 16 |
                               static_cast<uint32_t>(y * 15) << 8 | 0x80);
    }
    test::Picture alpha{24, 16, 8, {}};
    // Alpha counts 0 to 255 over and over in top-down order, so pixel (5, 0) holds 5.
    for (int i = 0; i < 24 * 16; ++i)
        alpha.pixels.push_back(static_cast<uint32_t>(i % 256));
    test::FileSpec f;
    // The version stays at the default 106, so Encode writes the 40-byte header, including this
    // compression byte.
    f.compression = 2;
    test::FrameSpec fr{.w = 24, .h = 16, .bits = 32};
    fr.layers.push_back(
        {.alpha_flag = true, .color = EncodeJpeg(p), .alpha = test::Zlib(test::Rows(alpha))});
    f.frames.push_back(fr);
    const std::string bytes = test::Encode(f);
    TBrimFrameList list;
    list.LoadFromBytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, {},
                       "lossy.brm");
    const TDIBX& picture = *list.Frame(0).picture;
    double squared = 0;
    for (int y = 0; y < p.h; ++y) {
        for (int x = 0; x < p.w; ++x) {
            const uint32_t got = picture.GetPixel(x, y), want = p.At(x, y);
            for (int shift : {0, 8, 16}) {
                const double d = static_cast<double>(got >> shift & 0xFF) - (want >> shift & 0xFF);
                squared += d * d;
            }
        }
    }
    // The mean squared error over all 24 * 16 * 3 samples, expressed in decibels against a peak of
    // 255.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (squared / (24 * 16 * 3)));
    EXPECT_GT(psnr, 35.0);
    ASSERT_TRUE(list.Frame(0).alpha);
    EXPECT_EQ(list.Frame(0).alpha->GetPixel(5, 0), 5u);

    // A JPEG header of another size (here one that would take hundreds of megabytes) is refused
    // before the decoder allocates anything; so is data that is no JPEG at all.
    std::string other_size = EncodeJpeg(p);
    const size_t sof = other_size.find("\xFF\xC0");
    // ASSERT_NE ends the test if the marker is missing, so replace never runs at npos + 5.
    ASSERT_NE(sof, std::string::npos);
    other_size.replace(sof + 5, 4, "\x2F\xFF\x2F\xFF");  // 12287 x 12287
    // Both broken colour streams sit in an otherwise unchanged file, so the EReadError can only
    // come from the colour data.
    for (const std::string& color : {other_size, std::string("not a jpeg")}) {
        f.frames[0].layers[0].color = color;
        const std::string broken = test::Encode(f);
        TBrimFrameList bad;
        EXPECT_THROW(
            bad.LoadFromBytes({reinterpret_cast<const uint8_t*>(broken.data()), broken.size()}, {},
                              "lossy.brm"),
            EReadError);
    }
}

}  // namespace
}  // namespace kiso
