#pragma once

#include <string>
#include <string_view>
#include <vector>

// Paths as games write them: Shift-JIS, '\' between components, a drive ("C:") or a server
// ("\\SERVER\") in front. A '\' that is the second byte of a double-byte character (表 is 95 5C)
// is part of that character, never a separator.
namespace kiso {

// Position of the last byte c that is not the second byte of a double-byte character, or npos.
size_t LastDelimiter(std::string_view s, char c);
// Position of the first such byte at or after from, or npos.
size_t FindDelimiter(std::string_view s, char c, size_t from = 0);

bool HasTrailingBackslash(std::string_view path);
// Whether the path ends with the extension (".brm"), ASCII letters compared without case.
bool HasExtension(std::string_view path, std::string_view extension);
std::string IncludeTrailingBackslash(std::string_view path);

// The components of an upper-cased path, each with its trailing backslash: "C:\GAMES\ABC" gives
// "C:\", "GAMES\", "ABC\"; "\\SERVER\SHARE\X" gives "\\SERVER\", "SHARE\", "X\".
class TPathParser {
  public:
    void SetPath(std::string_view path);
    std::string GetPath() const;

    int Count() const { return static_cast<int>(components_.size()); }
    const std::string& Component(int index) const {
        return components_[static_cast<size_t>(index)];
    }
    void DeleteLast() { components_.pop_back(); }

  private:
    std::vector<std::string> components_;
};

// rel taken relative to the folder base (which ends with '\'); each leading "..\" of rel climbs
// one folder up. Absolute paths (a leading '\' or a drive) and one-character paths come back as
// they are.
std::string ExpandRelativePath(std::string_view rel, std::string_view base);

}  // namespace kiso
