#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "render/rgbaimage.h"

namespace kiso {

// The largest side of a cursor image: what the directory's one-byte sizes can express.
inline constexpr int kMaxCursorSide = 256;
// The size a Windows pointer is shown at; the entry nearest to it is the one shown.
inline constexpr int kCursorDisplaySide = 32;

// A pointer picture: straight (not premultiplied) alpha in every pixel, and the point of the
// picture that is the pointer's position.
struct TCursorImage {
    TRgbaImage image;
    int32_t hot_x = 0;
    int32_t hot_y = 0;
};

// Reads a Windows cursor (.cur) or icon (.ico) file and decodes one of its images, stored as a
// device-independent bitmap (1, 4, 8, 16, 24 or 32 bits, with the AND mask) or as a PNG.
//
// The image shown is the one whose size is nearest to 32 x 32 (the size Windows shows pointers
// at, which cannot be scaled here); between equally near ones the one with more bits per pixel,
// then the first in the file. An icon's hotspot is its centre, as when Windows makes a pointer
// of an icon.
//
// Pixels the AND mask makes transparent have alpha 0; pixels Windows would invert on the screen
// (mask set, colour not black) show black, since a colour pointer cannot invert. A 32-bit image
// whose alpha bytes are not all zero takes its transparency from them instead of the mask.
//
// Anything malformed, animated cursors (.ani) and images larger than 256 x 256 raise EReadError
// naming `file_name` (Shift-JIS).
TCursorImage ReadCursorFile(std::span<const uint8_t> bytes, std::string_view file_name);

}  // namespace kiso
