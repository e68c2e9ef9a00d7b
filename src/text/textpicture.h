#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace kiso {

class TCustomDIBX;

// A picture an <IMG> tag shows, as the image cache hands it out.
class ITextPicture {
  public:
    virtual ~ITextPicture() = default;
    // The size of the first frame.
    virtual int32_t Width() const = 0;
    virtual int32_t Height() const = 0;
    // The frame shown now, and its alpha map (nullptr without one).
    virtual const TCustomDIBX* Picture() const = 0;
    virtual const TCustomDIBX* AlphaMap() const = 0;
    // Advances the frame timing by elapsed ms; true when another frame is shown.
    virtual bool Animate(int32_t elapsed) = 0;
};

class ITextPictures {
  public:
    virtual ~ITextPictures() = default;
    // nullptr when the game has no such file or it cannot be read. source is Shift-JIS.
    virtual std::unique_ptr<ITextPicture> Load(std::string_view source) = 0;
};

}  // namespace kiso
