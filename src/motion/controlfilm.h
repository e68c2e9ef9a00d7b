#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "display/kmotion.h"

namespace kiso {

class TKisoControl;

// The film of a motion file driving one control (motion mode); raises EReadError when the file
// is damaged. A file without a known magic gives a film without frames. `trace` gets the lines
// the film writes about what it cannot show.
std::unique_ptr<TMotionFilm> LoadControlFilm(TKisoControl& target, std::string_view name,
                                             std::string_view bytes,
                                             std::function<void(std::string_view)> trace = nullptr);

}  // namespace kiso
