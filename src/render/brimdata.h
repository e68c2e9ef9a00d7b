#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "render/dibx.h"

namespace kiso {

// How the rows of one picture of a layered image are laid out in its (decompressed) data.
struct TBrimLayout {
    // Rows in the order of a permutation of the generator seeded with `seed` (seed 0: in order).
    bool permuted = false;
    int32_t seed = 0;
    // Tiles of this size when both are above 0.
    int32_t tile_width = 0;
    int32_t tile_height = 0;
};

// The picture a tile entry (a, b) with a >= 0 copies from: layer b of frame a (its alpha picture
// when alpha data is read), or null when there is no such picture yet.
using TBrimTileSource = std::function<const TDIBX*(int32_t frame, int32_t layer)>;

// Inflates a zlib stream that must give at least `min_size` and at most `max_size` bytes.
// Raises EReadError naming source_name otherwise.
std::string InflateBrimData(std::string_view data, size_t min_size, size_t max_size,
                            const std::string& source_name);

// Inflates a zlib stream of exactly `size` bytes into out. Raises EReadError naming source_name
// otherwise.
void InflateBrimDataExactly(std::string_view data, uint8_t* out, size_t size,
                            const std::string& source_name);

// The most bytes the data of a picture can take in a layout (rows, or tile table and tiles).
size_t MaxBrimDataSize(const TDIBX& picture, const TBrimLayout& layout);

// The fewest bytes the data of a picture of this size and format needs in a layout: all its rows,
// or the tile table.
size_t LeastBrimDataSize(int width, int height, const TPixelFormat& format,
                         const TBrimLayout& layout);

// The most bytes `compressed` bytes of a zlib stream can inflate to.
size_t MostInflatedSize(size_t compressed);

// Fills the picture (already sized, in storage order: the first data row is the bottom row) from
// its data, raw: see ClearFourthBytes. Raises EReadError naming source_name for short data or a
// bad tile reference.
void ReadBrimPixels(TDIBX& picture, std::string_view data, const TBrimLayout& layout,
                    const TBrimTileSource& tile_source, const std::string& source_name);

// Sets the fourth byte of every pixel of a 32-bit picture to 0 (files may store anything there);
// other depths are left alone.
void ClearFourthBytes(TDIBX& picture);

}  // namespace kiso
