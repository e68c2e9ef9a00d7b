#pragma once

// The text layer of the page and project listings: quoted strings, bare words, braced
// expressions and hex, read from and written to UTF-8 lines. Script text is Shift-JIS; a
// character that would not survive the trip through UTF-8 is written as \x escapes, so a listing
// always builds back to the same bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiso {

// The parts joined; for building texts from pieces without temporaries.
template <class... T>
std::string Concat(const T&... parts) {
    std::string out;
    (out.append(std::string_view(parts)), ...);
    return out;
}

// The lines of a listing: each ends at an LF, a CR before it dropped, and a final LF adds no empty
// line. Line n of the file (counted from 1) is element n - 1; the views point into listing.
std::vector<std::string_view> ListingLines(std::string_view listing);

// True when every character of the Shift-JIS text converts to UTF-8 and back unchanged.
bool SurvivesUtf8(std::string_view sjis);

// The text as a quoted listing string (UTF-8): \" \\ \r \n \t and \xHH for other bytes that
// cannot be shown.
std::string QuoteListing(std::string_view sjis);
// The text as a bare word when it can be one (no blanks, quotes, braces, brackets, '=' or '#',
// not empty, not beginning with ':' or a digit), else quoted.
std::string WordOrQuoted(std::string_view sjis);
std::string ToHex(std::string_view bytes);

// Reads the tokens of one listing line. Errors raise EKisoError with a message that names what
// was expected; the listing reader adds the line number.
class TListingScanner {
  public:
    explicit TListingScanner(std::string_view line) : text_(line) {}

    void SkipBlanks();
    bool AtEnd();
    char Peek();
    bool TryConsume(std::string_view token);
    // The rest of the line without surrounding blanks.
    std::string_view Rest();

    // A quoted string or a bare word, as Shift-JIS.
    std::string ReadString();
    // Characters up to a blank, '=', or the end.
    std::string ReadWord();
    int64_t ReadInteger();
    // The text between '{' and its '}' (quoted parts of the expression may hold braces).
    std::string ReadBraced();
    std::string ReadHex();
    // Letters followed by ':' (the colon consumed), as in "i:" or "fn:".
    std::string ReadTag();

  private:
    [[noreturn]] void Fail(std::string_view what) const;
    std::string ReadQuoted();

    std::string_view text_;
    size_t pos_ = 0;
};

// The end of a braced expression: the index of its closing '}' in text, skipping quoted parts
// (with \" and \\ escapes), or npos when it does not close.
size_t ClosingBrace(std::string_view text, size_t open);

}  // namespace kiso
