// Loading a table from tab-separated text. The new table is built aside and replaces the old one
// only when the whole text was accepted, so a refused file leaves the table as it was.
#include <algorithm>
#include <string>

#include "base/jconvert.h"
#include "base/stringlists.h"
#include "db/dbs.h"
#include "expr/convert.h"
#include "expr/raise.h"
#include "expr/sysfunc_text.h"

namespace kiso {
namespace {

constexpr int32_t kDefaultStringSize = 80;

[[noreturn]] void Refuse(std::string_view source, size_t line, const char* what) {
    Raise("", source, ":" + std::to_string(line) + "行目:" + what);
}

bool IsDecimalNumber(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The size an item declares: a number, 80 when there is none. A decimal number too large for an
// integer is refused like a negative one rather than taken for no number.
int32_t DeclaredSize(std::string_view text, std::string_view source) {
    int32_t size = 0;
    if (!TryStrToInt(text, size)) {
        if (IsDecimalNumber(text)) Refuse(source, 1, "フィールドのサイズが不正です");
        size = kDefaultStringSize;
    }
    if (size < 0 || size > kMaxStringFieldSize) Refuse(source, 1, "フィールドのサイズが不正です");
    return size;
}

uint8_t TypeOfWord(std::string_view word) {
    if (word == "int") return ftInteger;
    if (word == "float") return ftFloat;
    if (word == "bool") return ftBoolean;
    return ftString;
}

// Adds the fields the first line declares, each item "name type size" with blanks between: the
// name is the text before the first blank, the type the next word, the rest the size. False at
// an item without a name.
bool DeclareFields(TDBTable& table, std::string_view line, std::string_view source) {
    TTabStrings items;
    items.SetText(line);
    for (int i = 0; i < items.Count(); ++i) {
        const std::string item = items.Field(i);
        const size_t blank = item.find(' ');
        const std::string name = TrimControls(std::string_view(item).substr(0, blank));
        if (name.empty()) return false;
        std::string rest =
            blank == std::string::npos ? std::string() : TrimControls(item.substr(blank + 1));
        const uint8_t type = TypeOfWord(TrimControls(JSplitToken(rest, " ")));
        const int32_t size = DeclaredSize(TrimControls(rest), source);
        if (!table.AddField(name, type, size)) Refuse(source, 1, "レコードが大きすぎます");
    }
    return true;
}

}  // namespace

bool TDBTable::LoadFromLines(std::span<const std::string_view> lines, std::string_view source) {
    TDBTable loaded(name_, table_class_);
    if (lines.empty() || !DeclareFields(loaded, lines[0], source)) {
        ClearAll();
        return false;
    }
    TTabStrings items;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (lines[i].empty()) continue;
        if (!loaded.Append()) Refuse(source, i + 1, "テーブルが大きすぎます");
        items.SetText(UnescapeText(lines[i]));
        const int count = std::min(items.Count(), loaded.fields_.Count());
        for (int field = 0; field < count; ++field)
            loaded.SetStr(loaded.rec_no_, field, items.Field(field));
    }
    *this = std::move(loaded);
    return true;
}

}  // namespace kiso
