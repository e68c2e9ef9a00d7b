// String functions: byte positions, and the J variants that count Shift-JIS characters.
#include <algorithm>
#include <climits>

#include "base/jconvert.h"
#include "base/sjis.h"
#include "expr/convert.h"
#include "expr/raise.h"
#include "expr/sysfunc_args.h"
#include "expr/sysfunc_groups.h"
#include "expr/sysfunc_text.h"

namespace kiso {
namespace {

// Without a count, a copy or deletion runs to the end of the text.
constexpr int32_t kToTheEnd = INT32_MAX;

// Left-pads with '0' up to min_digits, e.g. ("2A", 4) gives "002A". A width no larger than the
// text, including 0 or a negative one, returns it unchanged. The padded length is checked first,
// so a huge width raises before allocating.
std::string PadDigits(std::string digits, int32_t min_digits) {
    if (min_digits > static_cast<int32_t>(digits.size())) {
        CheckStringLength(static_cast<size_t>(min_digits));
        digits.insert(0, static_cast<size_t>(min_digits) - digits.size(), '0');
    }
    return digits;
}

namespace fn {

void IntToStr(TParamCollectionItem& dest, TCallArgs& a) {
    const int32_t value = a.Int(0);
    // With one argument the plain decimal form is returned.
    if (!a.Has(1)) return dest.SetStr(kiso::IntToStr(value));
    // The text is formatted with "%.Nd": at least N digits after the sign.
    const int32_t digits = a.Int(1);
    if (digits < 0) Raise("IntToStr:桁数が不正です");
    // Taken in unsigned arithmetic so INT32_MIN negates without overflow; the sign goes back in
    // front of the padded digits, so (-42, 5) gives "-00042".
    const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : value;
    const std::string text = PadDigits(std::to_string(magnitude), digits);
    dest.SetStr(value < 0 ? "-" + text : text);
}

void IntToHex(TParamCollectionItem& dest, TCallArgs& a) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    auto bits = static_cast<uint32_t>(a.Int(0));
    std::string digits;
    // The do-while emits at least one digit, so 0 gives "0"; negatives show their two's
    // complement, so -1 gives FFFFFFFF.
    do {
        digits.insert(digits.begin(), kHex[bits & 15]);
        bits >>= 4;
    } while (bits);
    // An absent width reads as 0 and adds no padding.
    dest.SetStr(PadDigits(std::move(digits), a.Int(1)));
}

void Length(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(static_cast<int32_t>(a.Str(0).size()));
}

void JLength(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(kiso::JLength(a.Str(0)));
}

void Copy(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetStr(CopyBytes(a.Str(0), a.Int(1), a.Int(2, kToTheEnd)));
}

void JCopy(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetStr(kiso::JCopy(a.Str(0), a.Int(1), a.Int(2, kToTheEnd)));
}

void Delete(TParamCollectionItem&, TCallArgs& a) {
    // Edited through Out, so only a variable argument keeps the deletion; a literal's edit goes to
    // a copy that is discarded.
    TCustomParam& text = a.Out(0);
    text.SetStr(DeleteBytes(text.GetStr(), a.Int(1), a.Int(2, kToTheEnd)));
}

void JDelete(TParamCollectionItem&, TCallArgs& a) {
    TCustomParam& text = a.Out(0);
    text.SetStr(kiso::JDelete(text.GetStr(), a.Int(1), a.Int(2, kToTheEnd)));
}

void Insert(TParamCollectionItem&, TCallArgs& a) {
    // Argument 0 is the piece to insert; argument 1 is the text it goes into, and that variable
    // receives the result.
    const std::string sub = a.Str(0);
    TCustomParam& text = a.Out(1);
    const std::string old = text.GetStr();
    // The combined length is checked before InsertBytes builds the new text.
    CheckStringLength(old.size() + sub.size());
    text.SetStr(InsertBytes(sub, old, a.Int(2)));
}

void JInsert(TParamCollectionItem&, TCallArgs& a) {
    const std::string sub = a.Str(0);
    TCustomParam& text = a.Out(1);
    const std::string old = text.GetStr();
    CheckStringLength(old.size() + sub.size());
    // Same length check as Insert, with the position counted by JInsert.
    text.SetStr(kiso::JInsert(sub, old, a.Int(2)));
}

void CompareStr(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(CompareBytes(a.Str(0), a.Str(1)));
}

void CompareText(TParamCollectionItem& dest, TCallArgs& a) {
    const int order = CompareFolded(a.Str(0), a.Str(1));
    // CompareFolded's sign is reduced to -1, 0 or 1, while CompareStr passes CompareBytes' value
    // on as it is.
    dest.SetInt(order < 0 ? -1 : order > 0 ? 1 : 0);
}

void Pos(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string sub = a.Str(0);
    // An empty search text gives 0; otherwise the 0-based offset from find becomes 1-based, so
    // Pos("c", "abc") is 3.
    const size_t at = sub.empty() ? std::string::npos : a.Str(1).find(sub);
    dest.SetInt(at == std::string::npos ? 0 : static_cast<int32_t>(at) + 1);
}

void JPos(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetInt(kiso::JPos(a.Str(0), a.Str(1)));
}

void Trim(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetStr(TrimControls(a.Str(0)));
}

void JTrim(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetStr(kiso::JTrim(a.Str(0)));
}

void FixStr(TParamCollectionItem& dest, TCallArgs& a) {
    std::string text = a.Str(0);
    const int size = static_cast<int>(text.size());
    // Drops a final lead byte that has no trail byte, such as text cut inside a double-byte
    // character. JIsTrailByte takes a 1-based index, so size names the last byte. A one-byte text
    // is never changed.
    if (size >= 2 && IsLeadByte(text.back()) && !JIsTrailByte(text, size)) text.pop_back();
    dest.SetStr(text);
}

void LowerCase(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetStr(AnsiLowerCase(a.Str(0)));
}

void UpperCase(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetStr(AnsiUpperCase(a.Str(0)));
}

void StringOfChar(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string unit = a.Str(0);
    const int32_t times = a.Int(1);
    // A count of zero or less, or an empty unit, gives an empty string.
    if (times <= 0 || unit.empty()) return dest.SetStr("");
    // unit.size() > limit / times is the same test as unit.size() * times > limit without forming
    // the product; when it holds, CheckStringLength(SIZE_MAX) raises the usual too-long error.
    if (unit.size() > kMaxStringLength / static_cast<size_t>(times)) CheckStringLength(SIZE_MAX);
    std::string text;
    text.reserve(unit.size() * static_cast<size_t>(times));
    for (int32_t i = 0; i < times; ++i)
        text += unit;
    dest.SetStr(text);
}

void StringReplace(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetStr(ReplaceText(a.Str(0), a.Str(1), a.Str(2), a.Flag(3), a.Flag(4)));
}

void HanToZen(TParamCollectionItem& dest, TCallArgs& a) {
    // Checked after converting, because the half-to-full-width result can be longer than its
    // input.
    const std::string text = kiso::HanToZen(a.Str(0));
    CheckStringLength(text.size());
    dest.SetStr(text);
}

void ZenToHan(TParamCollectionItem& dest, TCallArgs& a) {
    dest.SetStr(kiso::ZenToHan(a.Str(0)));
}

void AddDelimiter(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string text = a.Str(1);
    // An empty text stays empty and gets no delimiter.
    if (text.empty()) return dest.SetStr("");
    const std::string delimiter = a.Str(0);
    CheckStringLength(text.size() + delimiter.size());
    dest.SetStr(text + delimiter);
}

void StrToIntDef(TParamCollectionItem& dest, TCallArgs& a) {
    int32_t value;
    // The default argument is converted only when the text does not parse.
    dest.SetInt(TryStrToInt(a.Str(0), value) ? value : a.Int(1));
}

void StrToFloatDef(TParamCollectionItem& dest, TCallArgs& a) {
    Extended value;
    dest.SetFloat(TryStrToFloat(a.Str(0), value) ? value : a.Float(1));
}

void Chr(TParamCollectionItem& dest, TCallArgs& a) {
    // Only the low 8 bits are kept, so 321 (0x141) gives the byte 0x41.
    dest.SetStr(std::string(1, static_cast<char>(a.Int(0) & 0xFF)));
}

void Ord(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string text = a.Str(0);
    // The first byte read unsigned, 0..255, so a 0x82 lead byte gives 130; an empty text gives 0.
    dest.SetInt(text.empty() ? 0 : static_cast<uint8_t>(text[0]));
}

}  // namespace fn
}  // namespace

void RegisterStringFunctions(TSysFuncMan& funcs) {
    RegisterFunctions(funcs, {
                                 {"IntToStr", fn::IntToStr},
                                 {"IntToHex", fn::IntToHex},
                                 {"Length", fn::Length},
                                 {"JLength", fn::JLength},
                                 {"Copy", fn::Copy},
                                 {"JCopy", fn::JCopy},
                                 {"Delete", fn::Delete},
                                 {"JDelete", fn::JDelete},
                                 {"Insert", fn::Insert},
                                 {"JInsert", fn::JInsert},
                                 {"CompareStr", fn::CompareStr},
                                 {"CompareText", fn::CompareText},
                                 {"Pos", fn::Pos},
                                 {"JPos", fn::JPos},
                                 {"Trim", fn::Trim},
                                 {"JTrim", fn::JTrim},
                                 {"FixStr", fn::FixStr},
                                 {"LowerCase", fn::LowerCase},
                                 {"UpperCase", fn::UpperCase},
                                 {"StringOfChar", fn::StringOfChar},
                                 {"StringReplace", fn::StringReplace},
                                 {"HanToZen", fn::HanToZen},
                                 {"ZenToHan", fn::ZenToHan},
                                 {"AddDelimiter", fn::AddDelimiter},
                                 {"StrToIntDef", fn::StrToIntDef},
                                 {"StrToFloatDef", fn::StrToFloatDef},
                                 {"Chr", fn::Chr},
                                 {"Ord", fn::Ord},
                             });
}

}  // namespace kiso
