/*
 * Converts Shift-JIS text to UTF-8 with Cp932ToUtf8 and appends it to out as one quoted JSON
 * string, escaping quotes, backslashes and control characters.
 */
#include "base/jsontext.h"

#include <cstdint>
#include <cstdio>

#include "base/cp932.h"

namespace kiso {

void AppendJsonString(std::string& out, std::string_view sjis) {
    out += '"';
    for (char c : Cp932ToUtf8(sjis)) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (static_cast<uint8_t>(c) < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

}  // namespace kiso
