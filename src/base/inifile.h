#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiso {

// An initialisation file held in memory: "[Section]" lines and "Key=Value" lines, section and key
// names compared ignoring case. Every line the file had (comments, blank lines, other sections)
// comes back unchanged from Text(), so rewriting a file only touches the keys that were written.
class TIniFile {
  public:
    TIniFile() = default;
    explicit TIniFile(std::string_view text);

    bool ValueExists(std::string_view section, std::string_view key) const;
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view fallback) const;
    // A value that is not an integer (decimal, or hexadecimal after "$" or "0x") gives the
    // fallback.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t fallback) const;
    // Any non-zero integer reads as true.
    bool ReadBool(std::string_view section, std::string_view key, bool fallback) const;

    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, int32_t value);
    // Written as 1 or 0.
    void WriteBool(std::string_view section, std::string_view key, bool value);

    // The file's lines, each ended by CR LF.
    std::string Text() const;

  private:
    struct Line {
        std::string raw;      // the line as it stood, without its line break
        std::string section;  // the section the line belongs to
        std::string key;      // empty unless this is a Key=Value line
        std::string value;
    };

    static constexpr size_t kNotFound = static_cast<size_t>(-1);

    // Index of the key's line.
    size_t Find(std::string_view section, std::string_view key) const;

    std::vector<Line> lines_;
};

}  // namespace kiso
