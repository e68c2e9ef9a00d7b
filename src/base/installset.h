#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiso {

// The installer's record of an installation, install.dat. The player looks at the disc
// identifier, the disc index and the installed flag; every other field belongs to the installer
// and is kept only so that a rewritten record loses nothing. Fields are named by their place in
// the file.
struct TKisoInstallSet {
    // Reads every layout the installer has written: no magic (version 0), or "is" and three
    // decimal digits. Fields a version does not have keep their defaults. Raises EReadError
    // naming source_name when the data is short, a count cannot fit, or the version is not a
    // number.
    static TKisoInstallSet Load(std::string_view bytes, const std::string& source_name);
    // The newest layout, "is108".
    std::string Save() const;

    bool operator==(const TKisoInstallSet&) const = default;

    int32_t disc_index = 0;  // the disc this record came from, counted from 0
    std::string disc_id;     // identifies the game's discs, compared byte for byte
    std::string string3;
    std::string string4;
    std::string string5;
    uint8_t byte6 = 0;
    std::string string7;
    uint8_t byte8 = 0;
    // The number of rows of table15 is stored here in the file.
    std::string string9;
    int32_t int10 = 0;
    uint8_t byte11 = 0;
    uint8_t byte12 = 0;
    std::string string13;
    std::string string14;
    // Values are 8 bytes from version 100 on; older 4-byte values are sign-extended.
    std::vector<std::array<int64_t, 4>> table15;
    std::array<int64_t, 4> values16{};
    uint8_t byte17 = 0;
    uint8_t byte18 = 0;                  // from version 101
    std::vector<std::string> strings19;  // from version 102; empty strings are not kept
    uint8_t installed = 0;  // from version 103; non-zero: the game data sits beside the program
    uint8_t byte21 = 0;     // from version 104
    uint8_t byte22 = 0;     // from version 105
    std::vector<std::string> strings23;  // from version 106
    std::string string24;                // from version 107
    std::string string25;                // from version 108
    std::string string26;                // from version 108
};

}  // namespace kiso
