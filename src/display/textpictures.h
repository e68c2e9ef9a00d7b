#pragma once

#include <functional>
#include <memory>
#include <string_view>

#include "display/brimman.h"
#include "text/textpicture.h"

namespace kiso {

// The pictures of <IMG> tags, from the image cache: a picture shows when the game has its file.
class TKisoTextPictures : public ITextPictures {
  public:
    using TExists = std::function<bool(std::string_view name)>;

    // cache and exists must outlive the pictures handed out.
    TKisoTextPictures(TBrimMan& cache, TExists exists)
        : cache_(cache), exists_(std::move(exists)) {}

    std::unique_ptr<ITextPicture> Load(std::string_view source) override;

  private:
    TBrimMan& cache_;
    TExists exists_;
};

}  // namespace kiso
