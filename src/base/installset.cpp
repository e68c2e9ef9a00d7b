/*
 * Reads and writes the install record as a fixed sequence of fields through TByteReader and
 * TByteWriter. Load first works out the layout version from the magic. The version decides whether
 * table values take 4 or 8 bytes and which trailing fields exist. Save always writes the newest
 * layout in the same field order. A record loaded from an older layout is therefore written back
 * upgraded, with its missing fields at their defaults.
 */
#include "base/installset.h"

#include <algorithm>

#include "base/bytestream.h"

namespace kiso {
namespace {

// Save writes the layout of this version.
constexpr std::string_view kNewestMagic = "is108";

// The version after an "is" magic; 0 for a file without one, which is then read from its start.
int ReadVersion(TByteReader& in) {
    // Reading the two bytes advanced the reader, so a file without the magic is rewound and read
    // from its first field.
    if (in.Remaining() < 2 || in.ReadBytes(2) != "is") {
        in.Seek(0);
        return 0;
    }
    const std::string_view digits = in.ReadBytes(3);
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        in.Fail("version \"" + std::string(digits) + "\" is not a number", 2);
    // Example: "is105" gives 1*100 + 0*10 + 5 = 105.
    return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

std::vector<std::string> ReadStrings(TByteReader& in, bool keep_empty) {
    const int32_t count = in.ReadCount(sizeof(int32_t));
    std::vector<std::string> strings;
    for (int32_t i = 0; i < count; ++i) {
        std::string s = in.ReadString();
        // Empty strings are dropped only when keep_empty is false, so the result can hold fewer
        // strings than the stored count.
        if (keep_empty || !s.empty()) strings.push_back(std::move(s));
    }
    return strings;
}

void WriteStrings(TByteWriter& out, const std::vector<std::string>& strings) {
    out.WriteCount(strings.size());
    for (const std::string& s : strings)
        out.WriteString(s);
}

}  // namespace

TKisoInstallSet TKisoInstallSet::Load(std::string_view bytes, const std::string& source_name) {
    TByteReader in(bytes, source_name);
    const int version = ReadVersion(in);
    // Version 100 already has 8-byte values although it lacks byte18. Older 4-byte values are
    // sign-extended into int64_t.
    const bool wide_values = version >= 100;
    auto read_value = [&] { return wide_values ? in.ReadInt64() : int64_t{in.ReadInt32()}; };

    TKisoInstallSet set;
    set.disc_index = in.ReadInt32();
    set.disc_id = in.ReadString();
    set.string3 = in.ReadString();
    set.string4 = in.ReadString();
    set.string5 = in.ReadString();
    set.byte6 = in.ReadByte();
    set.string7 = in.ReadString();
    set.byte8 = in.ReadByte();
    // The row count sits here in the file but the rows come after string14, so it is held until
    // then. The argument is the number of bytes one row takes: four values of 8 or 4 bytes, which
    // is 32 or 16.
    const int32_t rows = in.ReadCount(4 * (wide_values ? 8 : 4));
    set.string9 = in.ReadString();
    set.int10 = in.ReadInt32();
    set.byte11 = in.ReadByte();
    set.byte12 = in.ReadByte();
    set.string13 = in.ReadString();
    set.string14 = in.ReadString();
    set.table15.resize(rows);
    for (auto& row : set.table15) {
        for (int64_t& value : row)
            value = read_value();
    }
    for (int64_t& value : set.values16)
        value = read_value();
    set.byte17 = in.ReadByte();
    // Each test admits the fields added after that version; a field the version lacks keeps its
    // default.
    if (version > 100) set.byte18 = in.ReadByte();
    if (version > 101) set.strings19 = ReadStrings(in, /*keep_empty=*/false);
    if (version > 102) set.installed = in.ReadByte();
    if (version > 103) set.byte21 = in.ReadByte();
    if (version > 104) set.byte22 = in.ReadByte();
    if (version > 105) set.strings23 = ReadStrings(in, /*keep_empty=*/true);
    if (version > 106) set.string24 = in.ReadString();
    if (version > 107) {
        set.string25 = in.ReadString();
        set.string26 = in.ReadString();
    }
    // Bytes left after the version's last field are neither read nor checked.
    return set;
}

std::string TKisoInstallSet::Save() const {
    std::string bytes;
    TByteWriter out(bytes);
    out.WriteBytes(kNewestMagic);
    out.WriteInt32(disc_index);
    out.WriteString(disc_id);
    out.WriteString(string3);
    out.WriteString(string4);
    out.WriteString(string5);
    out.WriteByte(byte6);
    out.WriteString(string7);
    out.WriteByte(byte8);
    // Written where Load reads the row count; the rows themselves follow string14.
    out.WriteCount(table15.size());
    out.WriteString(string9);
    out.WriteInt32(int10);
    out.WriteByte(byte11);
    out.WriteByte(byte12);
    out.WriteString(string13);
    out.WriteString(string14);
    // Values are always 8 bytes here, matching the "is108" magic.
    for (const auto& row : table15) {
        for (int64_t value : row)
            out.WriteInt64(value);
    }
    for (int64_t value : values16)
        out.WriteInt64(value);
    out.WriteByte(byte17);
    out.WriteByte(byte18);
    // Every optional field is written, so this order must match the order of Load's version tests.
    WriteStrings(out, strings19);
    out.WriteByte(installed);
    out.WriteByte(byte21);
    out.WriteByte(byte22);
    WriteStrings(out, strings23);
    out.WriteString(string24);
    out.WriteString(string25);
    out.WriteString(string26);
    return bytes;
}

}  // namespace kiso
