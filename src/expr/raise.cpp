/*
 * Converts the UTF-8 parts of a message to Shift-JIS and throws it as EKisoError; the Shift-JIS
 * middle part is spliced in unconverted.
 */
#include "expr/raise.h"

#include "base/cp932.h"
#include "base/errors.h"

namespace kiso {

void Raise(std::string_view utf8_message) {
    throw EKisoError(Utf8ToCp932(utf8_message));
}

void Raise(std::string_view utf8_before, std::string_view sjis, std::string_view utf8_after) {
    throw EKisoError(Utf8ToCp932(utf8_before) + std::string(sjis) + Utf8ToCp932(utf8_after));
}

}  // namespace kiso
