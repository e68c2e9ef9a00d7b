// Path strings as games write them: '\' between folders, a drive's ':' in front. A '\' or ':'
// byte that is the second byte of a double-byte character (表 is 95 5C) is part of it.
#include "base/jconvert.h"
#include "base/paths.h"
#include "base/sjis.h"
#include "expr/sysfunc_args.h"
#include "expr/sysfunc_groups.h"

namespace kiso {
namespace {

// Offset of the last byte that is one of `set` and starts a character, or npos.
size_t LastDelimiterOf(std::string_view s, std::string_view set) {
    size_t last = std::string_view::npos;
    for (size_t i = 0; i < s.size(); i += CharLength(s, i)) {
        if (set.find(s[i]) != std::string_view::npos) last = i;
    }
    return last;
}

// Offset of the extension's dot, or npos when the file name has none.
size_t ExtensionDot(std::string_view path) {
    const size_t at = LastDelimiterOf(path, ".\\:");
    return at != std::string_view::npos && path[at] == '.' ? at : std::string_view::npos;
}

// The 1-based byte index of s, when it is in range and not the second byte of a character.
bool IsCharStartByte(std::string_view s, int32_t index) {
    return index >= 1 && static_cast<size_t>(index) <= s.size() && !JIsTrailByte(s, index);
}

namespace fn {

void ExtractFilePath(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string path = a.Str(0);
    const size_t at = LastDelimiterOf(path, "\\:");
    dest.SetStr(at == std::string::npos ? std::string() : path.substr(0, at + 1));
}

void ExtractFileName(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string path = a.Str(0);
    const size_t at = LastDelimiterOf(path, "\\:");
    dest.SetStr(at == std::string::npos ? path : path.substr(at + 1));
}

void ExtractFileExt(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string path = a.Str(0);
    const size_t dot = ExtensionDot(path);
    dest.SetStr(dot == std::string::npos ? std::string() : path.substr(dot));
}

void IsPathDelimiter(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string text = a.Str(0);
    const int32_t index = a.Int(1);
    dest.SetFlag(IsCharStartByte(text, index) && text[static_cast<size_t>(index) - 1] == '\\');
}

void AddBackSlash(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string path = IncludeTrailingBackslash(a.Str(0));
    CheckStringLength(path.size());
    dest.SetStr(path);
}

void ChangeFileExt(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string path = a.Str(0);
    const std::string extension = a.Str(1);
    const std::string stem = path.substr(0, ExtensionDot(path));
    CheckStringLength(stem.size() + extension.size());
    dest.SetStr(stem + extension);
}

void IsDelimiter(TParamCollectionItem& dest, TCallArgs& a) {
    const std::string delimiters = a.Str(0);
    const std::string text = a.Str(1);
    const int32_t index = a.Int(2);
    dest.SetFlag(IsCharStartByte(text, index) &&
                 delimiters.find(text[static_cast<size_t>(index) - 1]) != std::string::npos);
}

}  // namespace fn
}  // namespace

void RegisterPathFunctions(TSysFuncMan& funcs) {
    RegisterFunctions(funcs, {
                                 {"ExtractFilePath", fn::ExtractFilePath},
                                 {"ExtractFileName", fn::ExtractFileName},
                                 {"ExtractFileExt", fn::ExtractFileExt},
                                 {"IsPathDelimiter", fn::IsPathDelimiter},
                                 {"AddBackSlash", fn::AddBackSlash},
                                 {"ChangeFileExt", fn::ChangeFileExt},
                                 {"IsDelimiter", fn::IsDelimiter},
                             });
}

}  // namespace kiso
