/*
 * Converts a film between its in-memory form and a line-based text listing, and back. Printing and
 * parsing share one visitor interface: the film header and each track visit their fields in a
 * fixed order, TFieldPrinter writes each visit as a "name values" line, and TFieldParser reads
 * lines in that same order, checking each leading name. A listing is a "kmt KIND VERSION" line,
 * the header fields, then for each track a "track KIND" line followed by that track's fields.
 * Reals print either as their shortest round-trip text or as raw bits, so a printed value parses
 * back to the same double. Parse errors are raised again prefixed with the listing line they
 * occurred on.
 */
#include "kmt_listing.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/errors.h"
#include "motion/filmmanager.h"
#include "script/listingtext.h"

namespace kiso::tool {
namespace {

// The position in this array is the track's kind byte: printing indexes it with KindByte() and
// parsing searches it by name, so the order fixes which name means which kind.
constexpr std::array<std::string_view, 8> kTrackNames = {"image", "label", "box",      "wipe",
                                                         "sound", "tile",  "particle", "fire"};

// A real as the shortest text that reads back to it; values without such a text (infinities,
// NaNs) as their bits.
std::string RealText(double value) {
    // Infinities and NaNs are written as the hex of their 64-bit pattern; +infinity, for example,
    // prints as "bits:7ff0000000000000", and a NaN keeps its exact bits.
    if (!std::isfinite(value)) {
        const auto bits = std::bit_cast<uint64_t>(value);
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, bits, 16).ptr;
        return "bits:" + std::string(buffer, end);
    }
    char buffer[32];
    // to_chars with no format yields the shortest text that reads back to the same double, so 0.1
    // prints as "0.1".
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

double ParseReal(std::string_view text) {
    // After the five characters of "bits:", the rest must be hex digits in its entirety; anything
    // trailing raises an error.
    if (text.starts_with("bits:")) {
        uint64_t bits = 0;
        const auto [end, error] =
            std::from_chars(text.data() + 5, text.data() + text.size(), bits, 16);
        if (error != std::errc() || end != text.data() + text.size())
            throw EKisoError("bad real bits");
        return std::bit_cast<double>(bits);
    }
    double value = 0;
    // The whole word must be a number: "1.5x" raises an error, and the message quotes the text
    // that was found.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        throw EKisoError("a real expected, found \"" + std::string(text) + "\"");
    return value;
}

class TFieldPrinter final : public TFieldVisitor {
  public:
    explicit TFieldPrinter(std::string& out) : out_(out) {}

    void Ints(std::string_view name, std::initializer_list<int32_t*> values) override {
        // Each group of values becomes one line, the name followed by each value after a space,
        // for example "pos 10 -3".
        out_.append(name);
        for (const int32_t* v : values)
            out_ += " " + std::to_string(*v);
        out_ += "\n";
    }
    void Bytes(std::string_view name, std::initializer_list<uint8_t*> values) override {
        out_.append(name);
        for (const uint8_t* v : values)
            out_ += " " + std::to_string(*v);
        out_ += "\n";
    }
    void Reals(std::string_view name, std::initializer_list<double*> values) override {
        out_.append(name);
        for (const double* v : values)
            out_ += " " + RealText(*v);
        out_ += "\n";
    }
    void Text(std::string_view name, std::string& value) override {
        // The text is quoted so that spaces and other specials survive the round trip; the parser
        // reads it back with ReadString.
        out_ += std::string(name) + " " + QuoteListing(value) + "\n";
    }

  private:
    std::string& out_;
};

// The lines of a listing without blanks and comments, with their numbers.
struct TLine {
    size_t number;
    std::string_view text;
};

// Consumes the lines strictly in order: each visit must match the next line's leading word, so the
// header and tracks must visit their fields in the order the printer wrote them.
class TFieldParser final : public TFieldVisitor {
  public:
    explicit TFieldParser(const std::vector<TLine>& lines) : lines_(lines) {}

    void Ints(std::string_view name, std::initializer_list<int32_t*> values) override {
        TListingScanner scan = Expect(name);
        for (int32_t* v : values) {
            const int64_t value = scan.ReadInteger();
            // Integers are read as 64-bit values and anything outside int32 is rejected, for
            // example 3000000000.
            if (value < INT32_MIN || value > INT32_MAX) throw EKisoError("out of range");
            *v = static_cast<int32_t>(value);
        }
        End(scan);
    }
    void Bytes(std::string_view name, std::initializer_list<uint8_t*> values) override {
        TListingScanner scan = Expect(name);
        for (uint8_t* v : values) {
            const int64_t value = scan.ReadInteger();
            // Only 0 to 255 are accepted; -1 and 256 both raise an error.
            if (value < 0 || value > 255) throw EKisoError("a byte expected");
            *v = static_cast<uint8_t>(value);
        }
        End(scan);
    }
    void Reals(std::string_view name, std::initializer_list<double*> values) override {
        TListingScanner scan = Expect(name);
        // Each real is a single word, so the "bits:" form is accepted alongside decimal text.
        for (double* v : values)
            *v = ParseReal(scan.ReadWord());
        End(scan);
    }
    void Text(std::string_view name, std::string& value) override {
        TListingScanner scan = Expect(name);
        value = scan.ReadString();
        End(scan);
    }

    bool AtEnd() const { return next_ >= lines_.size(); }
    // The next line, which must start with the word.
    TListingScanner Expect(std::string_view word) {
        if (AtEnd())
            throw EKisoError("the listing ends where \"" + std::string(word) + "\" was expected");
        // The line's number is recorded before it is checked, so an error on this line reports it.
        // The numbers count blank and comment lines too, so they match the file.
        current_ = lines_[next_++].number;
        TListingScanner scan(lines_[next_ - 1].text);
        scan.SkipBlanks();
        // The leading word must equal the expected name exactly, so a misspelt or reordered field
        // stops the parse.
        if (scan.ReadWord() != word) throw EKisoError("\"" + std::string(word) + "\" expected");
        scan.SkipBlanks();
        return scan;
    }
    void End(TListingScanner& scan) {
        // Leftover text after the expected values raises an error, so an extra value is never
        // silently dropped.
        if (!scan.AtEnd()) throw EKisoError("more on the line than expected");
    }
    size_t CurrentLine() const { return current_; }

  private:
    const std::vector<TLine>& lines_;
    size_t next_ = 0;
    size_t current_ = 0;
};

}  // namespace

std::string FilmListing(const TFilmManager& film) {
    // The header line names the kind and always states the newest version, which is the only
    // version the parser accepts.
    std::string out = std::string("kmt ") + (film.Kind == 1 ? "motion" : "cinema") + " " +
                      std::to_string(kNewestFilmVersion) + "\n";
    TFieldPrinter printer(out);
    // The printer only reads the fields it visits.
    auto& fields = const_cast<TFilmManager&>(film);
    fields.VisitHeader(printer);
    for (const auto& track : film.Tracks()) {
        out += "track " + std::string(kTrackNames[track->KindByte()]) + "\n";
        track->Visit(printer);
    }
    return out;
}

void ParseFilmListing(std::string_view listing, TFilmManager& film) {
    std::vector<TLine> lines;
    size_t number = 0;
    // Every listing line counts toward the number, including skipped ones, so error messages point
    // at real lines of the file.
    for (std::string_view line : ListingLines(listing)) {
        ++number;
        const size_t first = line.find_first_not_of(" \t");
        // A line with nothing but blanks, or whose first non-blank character is '#', is skipped,
        // so indented comments are skipped as well.
        if (first == std::string_view::npos || line[first] == '#') continue;
        lines.push_back({number, line});
    }
    TFieldParser parser(lines);
    try {
        TListingScanner head = parser.Expect("kmt");
        const std::string kind = head.ReadWord();
        if (kind != "cinema" && kind != "motion") throw EKisoError("cinema or motion expected");
        head.SkipBlanks();
        if (head.ReadInteger() != kNewestFilmVersion)
            throw EKisoError("only version " + std::to_string(kNewestFilmVersion) +
                             " listings are built");
        film.Kind = kind == "motion" ? 1 : 0;
        film.VisitHeader(parser);
        // After the header, what remains must be a run of track blocks; a line starting with any
        // other word fails inside Expect.
        while (!parser.AtEnd()) {
            TListingScanner scan = parser.Expect("track");
            const std::string name = scan.ReadWord();
            size_t kind_byte = 0;
            // A linear search through the names yields the kind byte as the matching index.
            while (kind_byte < kTrackNames.size() && kTrackNames[kind_byte] != name)
                ++kind_byte;
            if (kind_byte == kTrackNames.size())
                throw EKisoError("unknown track kind \"" + name + "\"");
            // A fresh track of that kind then reads its own fields from the lines that follow.
            std::unique_ptr<TCustomFrameList> track = NewFrameList(static_cast<uint8_t>(kind_byte));
            track->Visit(parser);
            film.AddTrack(std::move(track));
        }
    } catch (const EKisoError& e) {
        // Each error is wrapped with the number of the last line taken; when the listing ends too
        // early, that is the last non-blank, non-comment line.
        throw EKisoError("line " + std::to_string(parser.CurrentLine()) + ": " + e.what());
    }
    // Resolve runs only after every track has been added, and outside the try, so its errors carry
    // no line number.
    film.Resolve();
}

}  // namespace kiso::tool
