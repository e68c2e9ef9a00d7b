#pragma once

#include <stdexcept>
#include <string>

namespace kiso {

// A failure reported to the player or to a script. The message is Shift-JIS text, exactly as it is
// shown; the platform edge converts it for the terminal or a message box.
class EKisoError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Outside data ended early or carried a count, length or offset that cannot be right.
class EReadError : public EKisoError {
  public:
    using EKisoError::EKisoError;
};

}  // namespace kiso
