/*
 * Writes project settings as a text listing and builds them back from one. Each line holds a key
 * and its values. ProjectListing writes a key only when the version stores it.
 * BuildProjectFromListing first resets the setting to its defaults. It requires a "project" line
 * before any other key and refuses a key older than its "since" version. Each value is read by its
 * handler from a key map. Errors are raised with the number of the listing line.
 */
#include "script/projectlisting.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>

#include "base/cp932.h"
#include "base/errors.h"
#include "expr/convert.h"
#include "script/listingtext.h"

namespace kiso {
namespace {

// Indexed by the stored type byte; index 0 is unused.
constexpr const char* kTypeNames[] = {"", "int", "float", "flag", "str"};

std::string Number(int64_t n) {
    return std::to_string(n);
}

// A float as decimal text when that reads back to the same ten bytes, else the bytes.
std::string FloatValue(const ExtendedBytes& bytes) {
    // Tries precisions 1 to 21 and keeps the first text that reads back to the same bytes and
    // contains '.' or 'e'. For example, 0.5 gives "0.5" at precision 1. %Lg drops trailing zeros,
    // so a whole number such as 3 never shows a '.' and ends as hex. When decoding and re-encoding
    // changes the bytes, the loop does not run.
    const Extended x = DecodeExtended(bytes);
    char text[64];
    for (int precision = 1; precision <= 21 && EncodeExtended(x) == bytes; ++precision) {
        std::snprintf(text, sizeof text, "%.*Lg", precision, x);
        Extended back;
        if (TryStrToFloat(text, back) && EncodeExtended(back) == bytes &&
            std::string_view(text).find_first_of(".e") != std::string_view::npos)
            return text;
    }
    return Concat("hex:", ToHex({reinterpret_cast<const char*>(bytes.data()), bytes.size()}));
}

std::string VariableLine(const TInitialVariable& v) {
    // An unknown type is written as its number, with no value; ReadVariable reads it back the same
    // way.
    const bool known = v.type >= 1 && v.type <= 4;
    std::string line =
        Concat("var ", known ? kTypeNames[v.type] : Number(v.type), " ", WordOrQuoted(v.name));
    switch (v.type) {
        case 1:
            return Concat(line, " ", Number(v.int_value));
        case 2:
            return Concat(line, " ", FloatValue(v.float_bytes));
        case 3:
            return Concat(line, " ", Number(v.flag_value));
        case 4:
            return Concat(line, " ", QuoteListing(v.str_value));
        default:
            return line;
    }
}

[[noreturn]] void Fail(int line, std::string_view what) {
    throw EKisoError(Concat("line ", std::to_string(line), ": ", what));
}

// The error carries no line number; the catch in BuildProjectFromListing adds it.
int64_t ReadNumber(TListingScanner& scan, int64_t low, int64_t high) {
    const int64_t n = scan.ReadInteger();
    if (n < low || n > high) throw EKisoError("number out of range");
    return n;
}

int32_t ReadInt32(TListingScanner& scan) {
    return static_cast<int32_t>(ReadNumber(scan, INT32_MIN, INT32_MAX));
}

uint8_t ReadByte(TListingScanner& scan) {
    return static_cast<uint8_t>(ReadNumber(scan, 0, 255));
}

ExtendedBytes ReadFloat(TListingScanner& scan) {
    const std::string word = scan.ReadWord();
    if (word.starts_with("hex:")) {
        // Only the text after "hex:" is parsed, and it must give exactly kExtendedSize bytes.
        const std::string bytes = TListingScanner(std::string_view(word).substr(4)).ReadHex();
        if (bytes.size() != kExtendedSize) throw EKisoError("a float takes 10 bytes");
        ExtendedBytes out;
        std::copy(bytes.begin(), bytes.end(), out.begin());
        return out;
    }
    Extended x;
    if (!TryStrToFloat(word, x)) throw EKisoError("a float expected");
    return EncodeExtended(x);
}

TInitialVariable ReadVariable(TListingScanner& scan) {
    TInitialVariable v;
    const std::string type = scan.ReadWord();
    v.type = 0;
    // A word that matches none of the four names must be a number from 0 to 255.
    for (uint8_t t = 1; t <= 4; ++t)
        if (type == kTypeNames[t]) v.type = t;
    if (v.type == 0) {
        TListingScanner number(type);
        v.type = ReadByte(number);
    }
    v.name = scan.ReadString();
    switch (v.type) {
        case 1:
            v.int_value = ReadInt32(scan);
            break;
        case 2:
            v.float_bytes = ReadFloat(scan);
            break;
        case 3:
            v.flag_value = ReadByte(scan);
            break;
        case 4:
            v.str_value = scan.ReadString();
            break;
    }
    return v;
}

}  // namespace

// The version tests match the "since" values in BuildProjectFromListing: above 103 means from 104,
// and above 112 means from 113. A listing written here is therefore accepted back. The tail line
// is written last and only when it is not empty.
std::string ProjectListing(const TProjectSetting& s, std::string_view tail) {
    std::string out;
    auto line = [&](std::string_view key, const std::string& value) {
        out.append(key).append(" ").append(value).append("\n");
    };
    line("project", Concat("version=", Number(s.version)));
    line("title", QuoteListing(s.title));
    line("screen", Concat(Number(s.screen_width), " ", Number(s.screen_height)));
    line("fullscreen", Concat(Number(s.fullscreen_width), " ", Number(s.fullscreen_height)));
    line("start", WordOrQuoted(s.start_page));
    if (s.version >= 110) line("exit", WordOrQuoted(s.exit_page));
    line("registry", QuoteListing(s.registry_key));
    line("image-param", Number(s.image_param));
    if (s.version > 103) line("store-status", Number(s.store_status));
    if (s.version >= 106) line("wait-option", Number(s.wait_option));
    if (s.version >= 109) line("media-exts", QuoteListing(s.media_exts));
    if (s.version > 112) line("pause-inactive", Number(s.pause_inactive));
    line("disc-prompt", QuoteListing(s.disc_prompt));
    line("exit-prompt", QuoteListing(s.exit_prompt));
    for (const TInitialVariable& v : s.variables)
        out += VariableLine(v) + "\n";
    for (int i = 0; i < s.folder_disks.Count(); ++i) {
        const auto& [folder, disc] = s.folder_disks.Entry(i);
        line("disc", Concat(WordOrQuoted(folder), " ", Number(disc)));
    }
    if (!tail.empty()) line("tail", ToHex(tail));
    return out;
}

std::string BuildProjectFromListing(std::string_view listing, TProjectSetting& s) {
    // Resets everything, including variables and disc entries, then sets the defaults a listing
    // may leave out.
    s = TProjectSetting();
    s.screen_width = s.fullscreen_width = 640;
    s.screen_height = s.fullscreen_height = 480;
    s.start_page = "start.ksb";
    s.store_status = 1;
    s.wait_option = 1;
    s.disc_prompt = Utf8ToCp932("ディスク%dを入れてから[OK]をクリックしてください");
    s.exit_prompt = Utf8ToCp932("終了します");
    std::string tail;
    // Each setting with the first version that stores it.
    constexpr int32_t kAlways = INT32_MIN;
    struct TSetting {
        int32_t since;
        std::function<void(TListingScanner&)> read;
    };
    // std::less<> allows lookups without building a new key string.
    const std::map<std::string, TSetting, std::less<>> settings = {
        {"title", {kAlways, [&](TListingScanner& in) { s.title = in.ReadString(); }}},
        {"screen",
         {kAlways,
          [&](TListingScanner& in) {
              s.screen_width = ReadInt32(in);
              s.screen_height = ReadInt32(in);
          }}},
        {"fullscreen",
         {kAlways,
          [&](TListingScanner& in) {
              s.fullscreen_width = ReadInt32(in);
              s.fullscreen_height = ReadInt32(in);
          }}},
        {"start", {kAlways, [&](TListingScanner& in) { s.start_page = in.ReadString(); }}},
        {"exit", {110, [&](TListingScanner& in) { s.exit_page = in.ReadString(); }}},
        {"registry", {kAlways, [&](TListingScanner& in) { s.registry_key = in.ReadString(); }}},
        {"image-param", {kAlways, [&](TListingScanner& in) { s.image_param = ReadInt32(in); }}},
        {"store-status", {104, [&](TListingScanner& in) { s.store_status = ReadByte(in); }}},
        {"wait-option", {106, [&](TListingScanner& in) { s.wait_option = ReadByte(in); }}},
        {"media-exts", {109, [&](TListingScanner& in) { s.media_exts = in.ReadString(); }}},
        {"pause-inactive", {113, [&](TListingScanner& in) { s.pause_inactive = ReadByte(in); }}},
        {"disc-prompt", {kAlways, [&](TListingScanner& in) { s.disc_prompt = in.ReadString(); }}},
        {"exit-prompt", {kAlways, [&](TListingScanner& in) { s.exit_prompt = in.ReadString(); }}},
        {"var", {kAlways, [&](TListingScanner& in) { s.variables.push_back(ReadVariable(in)); }}},
        {"disc",
         {kAlways,
          [&](TListingScanner& in) {
              // The folder is read into a variable first, so the two reads follow the listing's
              // order. As two arguments of one call, their order would be unspecified.
              std::string folder = in.ReadString();
              s.folder_disks.Add(std::move(folder), ReadInt32(in));
          }}},
        {"tail", {kAlways, [&](TListingScanner& in) { tail = in.ReadHex(); }}},
    };
    // Counts every line, blank and comment lines included, so error numbers match the listing.
    int number = 0;
    bool versioned = false;
    for (std::string_view text : ListingLines(listing)) {
        ++number;
        TListingScanner scan(text);
        if (scan.AtEnd() || scan.Peek() == '#') continue;
        try {
            const std::string key = scan.ReadWord();
            if (key == "project") {
                // "project" alone is the newest version.
                if (scan.TryConsume("version=")) s.version = ReadInt32(scan);
                versioned = true;
            } else {
                const auto found = settings.find(key);
                // An unknown key is reported before a missing "project" line.
                if (found == settings.end())
                    throw EKisoError("unknown setting " + Utf8ToCp932(key));
                if (!versioned) throw EKisoError("the first line is project [version=N]");
                if (s.version < found->second.since)
                    throw EKisoError(Concat(key, " is not stored at version ", Number(s.version)));
                found->second.read(scan);
            }
            // A line must be fully consumed by its handler.
            if (!scan.AtEnd()) throw EKisoError("unexpected text at the end");
        } catch (const EKisoError& e) {
            // Rethrows every error on the line, including those from the readers, with its line
            // number.
            Fail(number, e.what());
        }
    }
    return tail;
}

}  // namespace kiso
