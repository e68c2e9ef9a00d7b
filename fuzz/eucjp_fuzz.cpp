// The EUC-JP conversion of fetched pages on arbitrary bytes: nothing may read past the end of
// its input, every byte gives at most one, and text in the shared single-byte range is kept.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/jconvert.h"
#include "base/stringlists.h"

#define CHECK(condition)                                                         \
    do {                                                                         \
        if (!(condition)) {                                                      \
            std::fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                        \
        }                                                                        \
    } while (false)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    // A heap block of exactly the input's size, so a read one byte past the end is caught.
    const std::vector<char> exact(data, data + size);
    const std::string_view euc(exact.data(), exact.size());
    const std::string sjis = EucJpToShiftJis(euc);
    CHECK(sjis.size() <= euc.size());
    // What an HTTP component shows: the lines joined by 0x01.
    std::string joined;
    for (std::string_view line : SplitLines(sjis))
        joined += std::string(line) + '\x01';
    CHECK(joined.size() <= sjis.size() + 1);

    std::string ascii;
    for (char c : euc) {
        if (c > 0) ascii += c;
    }
    CHECK(EucJpToShiftJis(ascii) == ascii);
    return 0;
}
