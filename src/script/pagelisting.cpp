/*
 * Converts a compiled page to a line-based UTF-8 text listing and builds a page back from such a
 * listing. Writing emits a header line, then property-set or raw-table lines, a blank line, one
 * line per command, and an optional tail of hex bytes; a TListingWriter renders each command's
 * fields while the command's VisitFields walks them. Reading first sorts every line into header
 * state or TCommandLine records, then sets the property sets, adds the commands and fills their
 * fields with a TListingReader, and resolves label and loop targets last, because a target may
 * name a later command. Both directions read field layouts through TSchema and rely on VisitFields
 * visiting fields in the same order on every pass. Both also use AutoTarget, so what the writer
 * leaves out is what the builder computes again.
 */
#include "script/pagelisting.h"

#include <map>
#include <optional>
#include <vector>

#include "base/cp932.h"
#include "base/errors.h"
#include "base/sjis.h"
#include "display/props.h"
#include "expr/compiler.h"
#include "script/controlcoms.h"
#include "script/exprsource.h"
#include "script/listingtext.h"
#include "script/propnames.h"
#include "text/markupsource.h"

namespace kiso {
namespace {

// Depths shown as indentation; others are written as an attribute.
constexpr int32_t kMaxIndentDepth = 40;
// Indexed by the type byte. Index 0 is never written or matched as a name, since ByteText and
// ParseByte only look at 1 to 4.
constexpr std::string_view kVarTypes[] = {"", "int", "float", "flag", "str"};
// Indexed by the scope byte, 0 to 3; any other value is written and read as a number.
constexpr std::string_view kVarScopes[] = {"global", "auto", "local", "status"};

// Page strings are CP932 and listings are UTF-8; every text taken from a page passes through here.
std::string Utf8(std::string_view sjis) {
    return Cp932ToUtf8(sjis);
}

// Loop and block structure: what page-build fills in for targets left out.

std::optional<int> MatchingWhileLoop(const TPage& page, int w) {
    // Scans forward from the While at w, skipping deeper commands as its body. The first command
    // at depth d or shallower ends the search: a WhileLoop at depth d matches, and anything else
    // means no match. Example: a While at index 3 with depth 1, body at depth 2 in 4 and 5, and a
    // WhileLoop at depth 1 in 6 gives 6.
    const int32_t d = page.Command(w).depth_;
    for (int j = w + 1; j < page.Count(); ++j) {
        const TCommand& c = page.Command(j);
        if (c.depth_ > d) continue;
        if (c.depth_ == d && c.Kind() == ckWhileLoop) return j;
        return std::nullopt;
    }
    return std::nullopt;
}

// The mirror of MatchingWhileLoop: scans backward from the WhileLoop at l, skipping deeper
// commands, for a While at the same depth.
std::optional<int> MatchingWhile(const TPage& page, int l) {
    const int32_t d = page.Command(l).depth_;
    for (int j = l - 1; j >= 0; --j) {
        const TCommand& c = page.Command(j);
        if (c.depth_ > d) continue;
        if (c.depth_ == d && c.Kind() == ckWhile) return j;
        return std::nullopt;
    }
    return std::nullopt;
}

// Climbs the nesting backward: commands at the current depth or deeper are skipped, and each
// shallower one is an ancestor. A While ancestor is the answer; any other ancestor lowers d to its
// own depth and the climb goes on. Example: a Break at depth 3 in an If at depth 2 in a While at
// depth 1 passes the If (d becomes 2) and returns the While.
std::optional<int> EnclosingWhile(const TPage& page, int i) {
    int32_t d = page.Command(i).depth_;
    for (int j = i - 1; j >= 0; --j) {
        const TCommand& c = page.Command(j);
        if (c.depth_ >= d) continue;
        if (c.Kind() == ckWhile) return j;
        d = c.depth_;
    }
    return std::nullopt;
}

// The string fields that name the page a command's target lies in: the page of a jump, call or
// reset, the resume page of a save.
bool NamesTargetPage(std::string_view key) {
    return key == "page" || key == "resume";
}

// The kinds whose targets page-build works out when a listing leaves them out.
bool IsLoopKind(uint8_t kind) {
    return kind == ckWhile || kind == ckWhileLoop || kind == ckBreak || kind == ckContinue;
}

// The target page-build gives a loop command without one; nothing for other kinds, or when
// the loop is not well formed.
std::optional<int32_t> AutoTarget(const TPage& page, int i) {
    // Example with a While at 3 whose WhileLoop is at 6: the While gets 7, the WhileLoop 3, a
    // Break inside 7 and a Continue inside 6.
    switch (page.Command(i).Kind()) {
        case ckWhile: {
            auto loop = MatchingWhileLoop(page, i);
            if (!loop) return std::nullopt;
            return *loop + 1;
        }
        case ckWhileLoop:
            return MatchingWhile(page, i);
        case ckBreak:
        case ckContinue: {
            auto w = EnclosingWhile(page, i);
            // A Break or Continue outside any While gets -1. It is a value, not a failure, so such
            // a command's target can still be left out and rebuilt.
            if (!w) return -1;
            auto loop = MatchingWhileLoop(page, *w);
            if (!loop) return std::nullopt;
            return page.Command(i).Kind() == ckBreak ? *loop + 1 : *loop;
        }
        default:
            return std::nullopt;
    }
}

// The field layout of a command, as its VisitFields walks it.
struct TFieldInfo {
    // One type for each TFieldVisitor method, so a schema lists fields in the order and kind that
    // VisitFields visits them.
    enum TType { Str, Int, Target, Byte, Expr, ExprList, Data, Props } type;
    const char* key;
    bool positional;
    const char* fallback;
};

// Records, for each field VisitFields visits, its type, key, positional flag and fallback, without
// touching the values.
class TSchema : public TFieldVisitor {
  public:
    void Str(TField f, std::string&) override { Add(TFieldInfo::Str, f); }
    void Int(TField f, int32_t&) override { Add(TFieldInfo::Int, f); }
    void Target(TField f, int32_t&) override { Add(TFieldInfo::Target, f); }
    void Byte(TField f, uint8_t&) override { Add(TFieldInfo::Byte, f); }
    void Expr(TField f, TKisoParser&) override { Add(TFieldInfo::Expr, f); }
    void ExprList(TField f, TExprList&) override { Add(TFieldInfo::ExprList, f); }
    void Data(TField f, std::string&) override { Add(TFieldInfo::Data, f); }
    // The property list has no key of its own; the reader matches it by property names instead.
    void Props(TPropList&) override { Add(TFieldInfo::Props, {""}); }

    std::vector<TFieldInfo> fields;

  private:
    void Add(TFieldInfo::TType type, TField f) {
        fields.push_back({type, f.key, f.positional, f.fallback});
    }
};

// Needs a non-const command only because VisitFields takes mutable fields; TSchema never writes to
// them.
std::vector<TFieldInfo> SchemaOf(TCommand& command) {
    TSchema schema;
    command.VisitFields(schema);
    return schema.fields;
}

// Kinds whose whole record is one expression or one string take the rest of the line.
bool TakesRestOfLine(const std::vector<TFieldInfo>& schema) {
    // Example: a kind whose only field is one expression is listed as "Kind a + 1", with no key or
    // braces.
    return schema.size() == 1 &&
           (schema[0].type == TFieldInfo::Expr || schema[0].type == TFieldInfo::Str);
}

// Only lower-case letters, digits and '_' form a key, so "X=1" is read as one positional value,
// not as key X.
bool IsKeyChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A command whose only positional expression is its first positional field takes that
// expression bare at the start of its fields, up to the first KEY= of its own fields.
int LeadingExprField(const std::vector<TFieldInfo>& schema) {
    // Counts every positional field and the positional expressions among them. It returns the
    // first positional field only when that field is an expression and no other positional
    // expression exists. Example: [Expr, Int] gives 0, [Int, Expr] gives -1, and [Expr, Expr]
    // gives -1.
    int first = -1, exprs = 0;
    for (size_t i = 0; i < schema.size(); ++i) {
        if (!schema[i].positional) continue;
        if (first < 0) first = static_cast<int>(i);
        exprs += schema[i].type == TFieldInfo::Expr;
    }
    return first >= 0 && schema[static_cast<size_t>(first)].type == TFieldInfo::Expr && exprs == 1
               ? first
               : -1;
}

// Where the fields after a leading expression begin: the first blank followed by KEY= (a
// lower-case word, then '=' but not "=="), or the end.
size_t LeadingExprEnd(std::string_view rest) {
    // A key may start only at position 0 or right after a blank. Example: in "a == 1 count=2", "a"
    // fails because the next character is a blank, and "count" at 7 is followed by '=' and then
    // '2', so 7 is returned. "x==1" has no key and gives its full length.
    for (size_t p = 0; p < rest.size(); ++p) {
        if ((p > 0 && rest[p - 1] != ' ') || rest[p] < 'a' || rest[p] > 'z') continue;
        size_t k = p;
        while (k < rest.size() && IsKeyChar(rest[k]))
            ++k;
        if (k < rest.size() && rest[k] == '=' && (k + 1 >= rest.size() || rest[k + 1] != '='))
            return p;
    }
    return rest.size();
}

// An expression after a kind that takes the rest of the line: source text, or the raw form.
std::string ExprText(const TKisoParser& expr) {
    // ExpressionSource gives nothing when the compiled bytes have no source form; raw{...} then
    // keeps them exactly.
    if (std::optional<std::string> source = ExpressionSource(expr)) return Utf8(*source);
    return Concat("raw{", RawExpression(expr), "}");
}

// The expression is what a listing that leaves the field out gets.
bool IsFallback(const TKisoParser& expr, const char* fallback) {
    // Compiles the fallback text each time and compares bytes, so two sources that compile alike
    // count as equal. A field with no fallback never matches.
    if (!fallback) return false;
    TKisoParser compiled;
    CompileExpression(fallback, compiled, FindScriptConstant);
    return ExpressionBytes(compiled) == ExpressionBytes(expr);
}

// "text" with nothing after its closing quote: a listing reads it as one value.
bool IsOneStringLiteral(std::string_view text) {
    // Skips two characters at each backslash so an escaped quote does not end the literal.
    // Example: "a" + "b" closes at index 2 of 9 characters and is not one literal.
    if (!text.starts_with('"')) return false;
    size_t i = 1;
    while (i < text.size() && text[i] != '"')
        i += text[i] == '\\' ? 2 : 1;
    return i == text.size() - 1;
}

// An expression as a field value: a single word as it is, {source}, or raw{...}.
std::string ExprValue(const TKisoParser& expr) {
    // Bare words and single string literals are written as they stand, because Tokenize reads each
    // of them as one value. Anything with a blank or '=' goes in braces. Example: x stays x, "hi
    // there" stays quoted, and a + 1 becomes {a + 1}.
    if (std::optional<std::string> source = ExpressionSource(expr)) {
        const std::string text = Utf8(*source);
        const bool word = text.find_first_of(" =") == std::string::npos && !text.starts_with('{') &&
                          !text.starts_with("raw{");
        return word || IsOneStringLiteral(text) ? text : Concat("{", text, "}");
    }
    return Concat("raw{", RawExpression(expr), "}");
}

// Gives the names that ParseByte accepts back, so type 1 to 4 and scope 0 to 3 round-trip as
// words.
std::string ByteText(const char* key, uint8_t value) {
    const std::string_view k = key;
    if (k == "type" && value >= 1 && value <= 4) return std::string(kVarTypes[value]);
    if (k == "scope" && value <= 3) return std::string(kVarScopes[value]);
    return std::to_string(value);
}

// Writes the fields of one command.
class TListingWriter : public TFieldVisitor {
  public:
    // The leading key is found once here, so Expr can tell whether its field may be written bare
    // at the start of the line.
    TListingWriter(const TPage& page, int index) : page_(page), index_(index) {
        schema_ = SchemaOf(page.Command(index));
        const int lead = LeadingExprField(schema_);
        if (lead >= 0) leading_key_ = schema_[static_cast<size_t>(lead)].key;
    }

    // The page field must be visited before the target for the label check in LabelAt to use it.
    // The page is recorded even when empty, before it is left out.
    void Str(TField f, std::string& v) override {
        if (NamesTargetPage(f.key)) target_page_ = v;
        // Leaving out a positional field turns positional output off, so every later value carries
        // a key. Without that, the reader would put it in the gap.
        if (v.empty()) return Omit(f);
        Emit(f, WordOrQuoted(v));
    }
    // Zero is left out; the reader leaves the field as it is when no value is given.
    void Int(TField f, int32_t& v) override {
        if (v == 0) return Omit(f);
        Emit(f, std::to_string(v));
    }
    void Target(TField f, int32_t& v) override {
        // A loop command's target is left out only where page-build can work it out again.
        const std::optional<int32_t> automatic = AutoTarget(page_, index_);
        const std::optional<std::string> label = LabelAt(v);
        // With an automatic target, the field is left out only when it equals that target.
        // Otherwise it is left out only when it is 0, is not a label, and the kind is not a loop
        // kind, because the reader sets 0 there. A loop kind with no computable target must always
        // be written, or ResolveTargets would fail on it.
        if (automatic ? v == *automatic
                      : v == 0 && !label && !IsLoopKind(page_.Command(index_).Kind()))
            return Omit(f);
        // A target at a usable label is written as :name, so it follows the label if commands
        // move.
        if (label) return Emit(f, Concat(":", *label));
        Emit(f, std::to_string(v));
    }
    void Byte(TField f, uint8_t& v) override {
        // "type" is written even when 0, as the number 0, since ByteText names only 1 to 4.
        if (v == 0 && std::string_view(f.key) != "type") return Omit(f);
        Emit(f, ByteText(f.key, v));
    }
    void Expr(TField f, TKisoParser& e) override {
        // The fallback is checked first, because the reader compiles the fallback again when the
        // field is absent.
        if (IsFallback(e, f.fallback)) return Omit(f);
        // An empty expression with a fallback is written as "{}", which ParseExpression reads as
        // empty instead of falling back. Without a fallback, the empty expression is simply left
        // out.
        if (e.Ops().empty()) return f.fallback ? Emit(f, "{}") : Omit(f);
        // The bare form is used only for the leading field as the first part of the line, and only
        // when the source holds no blank-then-KEY= that the builder would take as the end of the
        // expression.
        if (f.key == leading_key_ && positional_parts_.empty() && positional_) {
            if (std::optional<std::string> source = ExpressionSource(e)) {
                const std::string text = Utf8(*source);
                if (LeadingExprEnd(text) == text.size()) return Emit(f, text);
            }
        }
        Emit(f, ExprValue(e));
    }
    void ExprList(TField f, TExprList& list) override {
        // Each element repeats the field key, and the reader collects all of them, in order, into
        // the list.
        for (auto& e : list)
            keyed_parts_.push_back(Concat(f.key, "=", e->Ops().empty() ? "{}" : ExprValue(*e)));
        positional_ = false;
    }
    // A message reads as the markup it was compiled from; a stream no markup compiles to
    // stays in hex.
    void Data(TField f, std::string& bytes) override {
        if (bytes.empty()) return Omit(f);
        if (const std::optional<std::string> markup = MarkupOfGlyphStream(bytes))
            return Emit(
                f, markup->starts_with("hex:") ? QuoteListing(*markup) : WordOrQuoted(*markup));
        Emit(f, Concat("hex:", ToHex(bytes)));
    }
    // Only properties with a non-empty expression are written, each under its listing name.
    void Props(TPropList& props) override {
        for (size_t i = 0; i < props.Count(); ++i) {
            if (!props.ExprAt(i).Ops().empty())
                keyed_parts_.push_back(
                    Concat(PropertyListingName(props.IdAt(i)), "=", ExprValue(props.ExprAt(i))));
        }
        positional_ = false;
    }

    // Positional values first, then the keyed ones.
    std::vector<std::string> Parts() const {
        std::vector<std::string> parts = positional_parts_;
        parts.insert(parts.end(), keyed_parts_.begin(), keyed_parts_.end());
        return parts;
    }

  private:
    // After a gap, every later positional field must carry its key to reach the right slot in the
    // reader.
    void Omit(TField f) {
        if (f.positional) positional_ = false;
    }
    void Emit(TField f, const std::string& value) {
        if (f.positional && positional_)
            positional_parts_.push_back(value);
        else
            keyed_parts_.push_back(Concat(f.key, "=", value));
    }
    // The name of the label at target, when the target lies in this page.
    std::optional<std::string> LabelAt(int32_t target) const {
        // With no page field, or one naming this page, the target is an index into this page; any
        // other page's labels are not known here.
        const bool same_page = !target_page_ || SameText(*target_page_, page_.Name());
        if (!same_page || target < 0 || target >= page_.Count()) return std::nullopt;
        const TCommand& at = page_.Command(target);
        if (at.Kind() != ckLabel) return std::nullopt;
        const std::string& name = static_cast<const TComLabel&>(at).name_;
        // Only the first label of a name is used, since the reader resolves :name with FindLabel
        // and would otherwise land on a different index.
        if (page_.FindLabel(name) != target || name.empty()) return std::nullopt;
        const std::string word = WordOrQuoted(name);
        // Names needing quotes are written as numbers, because the reader takes the text after ':'
        // as the name as it stands.
        if (word.front() == '"') return std::nullopt;
        return word;
    }

    const TPage& page_;
    int index_;
    std::vector<TFieldInfo> schema_;
    std::string_view leading_key_;
    bool positional_ = true;
    std::optional<std::string> target_page_;  // none when the command names no page
    std::vector<std::string> positional_parts_;
    std::vector<std::string> keyed_parts_;
};

// Attributes appear only where a value differs from what ParseCommandLine and AddCommand assume.
// Those assumptions are depth from indentation, line index+1, continue 1, disabled 0, and the kind
// byte given by the name. Example: the command at index 4 with line_ 9 and continue_ 0 gets
// "[line=9 nocontinue] ".
std::string Attributes(const TCommand& c, int index, bool indented) {
    std::vector<std::string> attrs;
    if (!indented) attrs.push_back(Concat("depth=", std::to_string(c.depth_)));
    if (c.line_ != index + 1) attrs.push_back(Concat("line=", std::to_string(c.line_)));
    if (c.continue_ == 0)
        attrs.push_back("nocontinue");
    else if (c.continue_ != 1)
        attrs.push_back(Concat("continue=", std::to_string(c.continue_)));
    if (c.disabled_ == 1)
        attrs.push_back("disabled");
    else if (c.disabled_ != 0)
        attrs.push_back(Concat("disabled=", std::to_string(c.disabled_)));
    if (c.kind_byte_ != c.Kind()) attrs.push_back(Concat("kind=", std::to_string(c.kind_byte_)));
    if (attrs.empty()) return {};
    std::string out = "[";
    for (size_t i = 0; i < attrs.size(); ++i)
        out.append(i ? " " : "").append(attrs[i]);
    return out + "] ";
}

// The rest-of-line form of a one-field command: the expression or the string as it stands.
std::string RestOfLine(TCommand& command) {
    struct TOne : TFieldVisitor {
        void Str(TField, std::string& v) override {
            // Text is written bare only when the builder would read it back unchanged. That means
            // it is not empty, survives conversion to UTF-8, does not start with a quote, and has
            // no blank at either end, since the builder trims the rest of the line.
            const bool bare = !v.empty() && SurvivesUtf8(v) && v.front() != '"' &&
                              v.front() != ' ' && v.back() != ' ';
            text = bare ? Utf8(v) : QuoteListing(v);
            // An empty string writes nothing, so the builder finds no value and leaves the field
            // as it is.
            if (v.empty()) text.clear();
        }
        void Int(TField, int32_t&) override {}
        void Target(TField, int32_t&) override {}
        void Byte(TField, uint8_t&) override {}
        void Expr(TField f, TKisoParser& e) override {
            // A fallback value writes nothing; with no value, the reader compiles the fallback
            // again.
            if (IsFallback(e, f.fallback)) return;
            text = e.Ops().empty() ? (f.fallback ? "{}" : "") : ExprText(e);
        }
        void ExprList(TField, TExprList&) override {}
        void Data(TField, std::string&) override {}
        void Props(TPropList&) override {}
        std::string text;
    } one;
    command.VisitFields(one);
    return one.text;
}

std::string CommandLine(const TPage& page, int index) {
    TCommand& c = page.Command(index);
    // Depths 0 to 40 show as two blanks each, so depth 3 gives six blanks. A depth of -1 or 41 is
    // written as [depth=...] at column 0.
    const bool indented = c.depth_ >= 0 && c.depth_ <= kMaxIndentDepth;
    std::string line(indented ? static_cast<size_t>(c.depth_) * 2 : 0, ' ');
    line += Attributes(c, index, indented);
    line += CommandKindName(c.Kind());
    // The fields are walked once for the schema and again for the values; one-field kinds take the
    // plain rest-of-line form.
    if (TakesRestOfLine(SchemaOf(c))) {
        const std::string rest = RestOfLine(c);
        if (!rest.empty()) line.append(" ").append(rest);
        return line;
    }
    TListingWriter writer(page, index);
    c.VisitFields(writer);
    for (const std::string& part : writer.Parts())
        line.append(" ").append(part);
    return line;
}

std::string PropsLine(uint8_t kind, const TPropertySet& set) {
    std::string line = Concat("props ", CommandKindName(kind));
    // Bit id&7 of byte id>>3 marks property id, and names are written in id order. Example: byte 1
    // = 0x04 lists property 10.
    for (int id = 0; id < kPropertySetBytes * 8; ++id) {
        if (set[static_cast<size_t>(id >> 3)] & (1u << (id & 7)))
            line.append(" ").append(PropertyListingName(id));
    }
    return line;
}

// Reading listings.

[[noreturn]] void Fail(int line, std::string_view what) {
    // Messages carry the prefix "line N: ". The catch blocks test for this prefix so that an error
    // is not numbered twice.
    throw EKisoError(Concat("line ", std::to_string(line), ": ", what));
}

struct TToken {
    std::string key;    // empty for a positional value
    std::string value;  // as written (UTF-8)
};

// Splits on blanks and tabs. A value is a {...} or raw{...} group closed by ClosingBrace, a quoted
// string with backslash escapes, or a run up to the next blank. Example: count=2 {a + b} "x y"
// gives (count, 2), then the bare {a + b}, then the bare quoted "x y". "a=" followed by a blank
// gives key a with an empty value.
std::vector<TToken> Tokenize(std::string_view text) {
    std::vector<TToken> tokens;
    size_t i = 0;
    auto blank = [&](size_t at) {
        return at >= text.size() || text[at] == ' ' || text[at] == '\t';
    };
    while (true) {
        while (i < text.size() && blank(i))
            ++i;
        if (i >= text.size()) return tokens;
        TToken token;
        size_t k = i;
        while (k < text.size() && IsKeyChar(text[k]))
            ++k;
        // A key counts only when '=' follows the key characters directly; otherwise the whole word
        // is a positional value.
        if (k > i && k < text.size() && text[k] == '=') {
            token.key = text.substr(i, k - i);
            i = k + 1;
        }
        size_t end = i;
        // For raw{ the brace position is i+3, so ClosingBrace starts at the '{' itself.
        const size_t brace = text.substr(i).starts_with("raw{")    ? i + 3
                             : (i < text.size() && text[i] == '{') ? i
                                                                   : std::string_view::npos;
        if (brace != std::string_view::npos) {
            end = ClosingBrace(text, brace);
            if (end == std::string_view::npos) throw EKisoError("unclosed '{'");
            ++end;
        } else if (i < text.size() && text[i] == '"') {
            for (end = i + 1; end < text.size() && text[end] != '"'; ++end)
                if (text[end] == '\\') ++end;
            if (end >= text.size()) throw EKisoError("unclosed string");
            ++end;
        } else {
            while (!blank(end))
                ++end;
        }
        // A value must end at a blank, so {a}b or "x"y is refused instead of being split silently.
        if (!blank(end))
            throw EKisoError(Concat("unexpected text after ", text.substr(i, end - i)));
        token.value = text.substr(i, end - i);
        tokens.push_back(std::move(token));
        i = end;
    }
}

void ParseExpression(std::string_view value, TKisoParser& expr) {
    // Strips "raw{" and the closing brace and passes the inside on as raw expression bytes.
    if (value.starts_with("raw{")) {
        ParseRawExpression(value.substr(4, value.size() - 5), expr);
        return;
    }
    // A single word needs no braces: x, 100, "text".
    const std::string_view source =
        value.starts_with("{") ? value.substr(1, value.size() - 2) : value;
    // "{}", "{ }" and an empty value all give an empty expression, not a compile error.
    if (source.find_first_not_of(" \t") == std::string_view::npos) {
        expr.CopyFrom(TKisoParser());
        return;
    }
    // The compiler reads CP932, so listing text is converted back before compiling.
    CompileExpression(Utf8ToCp932(source), expr, FindScriptConstant);
}

// The whole value must be one integer within low..high; trailing text or an out-of-range number
// raises "bad number".
int64_t ParseInteger(std::string_view value, int64_t low, int64_t high) {
    TListingScanner scan(value);
    const int64_t n = scan.ReadInteger();
    if (!scan.AtEnd() || n < low || n > high) throw EKisoError(Concat("bad number ", value));
    return n;
}

// Names are tried first and only for their own keys; everything else must be a number from 0 to
// 255.
uint8_t ParseByte(const char* key, std::string_view value) {
    const std::string_view k = key;
    for (uint8_t i = 1; i <= 4 && k == "type"; ++i)
        if (kVarTypes[i] == value) return i;
    for (uint8_t i = 0; i <= 3 && k == "scope"; ++i)
        if (kVarScopes[i] == value) return i;
    return static_cast<uint8_t>(ParseInteger(value, 0, 255));
}

// A target still to be worked out once every command of the page exists.
struct TPendingTarget {
    int command;
    int32_t* field;
    std::string label;  // empty: the loop target page-build computes
    int line;
};

// Fills the fields of one command from its tokens.
class TListingReader : public TFieldVisitor {
  public:
    TListingReader(const TPage& page, int index, int line, std::vector<TFieldInfo> schema,
                   std::vector<TToken> tokens, std::vector<TPendingTarget>& pending)
        : page_(page),
          index_(index),
          line_(line),
          schema_(std::move(schema)),
          pending_(pending),
          assigned_(schema_.size()) {
        Assign(std::move(tokens));
    }

    void Str(TField f, std::string& v) override {
        // ReadString reads the value quoted or bare. The page name is recorded even when no value
        // is given, so it holds the field's current value.
        if (const TToken* t = Single()) v = TListingScanner(t->value).ReadString();
        if (NamesTargetPage(f.key)) target_page_ = v;
    }
    void Int(TField, int32_t& v) override {
        if (const TToken* t = Single())
            v = static_cast<int32_t>(ParseInteger(t->value, INT32_MIN, INT32_MAX));
    }
    void Target(TField, int32_t& v) override {
        const TToken* t = Single();
        // With no value, the target becomes 0, and loop kinds queue an automatic target for
        // ResolveTargets.
        if (!t) {
            v = 0;
            if (IsLoopKind(page_.Command(index_).Kind()))
                pending_.push_back({index_, &v, {}, line_});
            return;
        }
        if (!t->value.starts_with(":")) {
            v = static_cast<int32_t>(ParseInteger(t->value, INT32_MIN, INT32_MAX));
            return;
        }
        // The other page's labels are not known here: only its listing holds them.
        if (target_page_ && !SameText(*target_page_, page_.Name()))
            Fail(line_, "a :label names a command of this page; give another page's index");
        // The label name is converted to CP932 to match the stored names that FindLabel compares
        // against exactly.
        pending_.push_back({index_, &v, Utf8ToCp932(t->value.substr(1)), line_});
    }
    void Byte(TField f, uint8_t& v) override {
        if (const TToken* t = Single()) v = ParseByte(f.key, t->value);
    }
    void Expr(TField f, TKisoParser& e) override {
        // With no value and no fallback, the expression keeps whatever the new command holds.
        if (const TToken* t = Single())
            ParseExpression(t->value, e);
        else if (f.fallback)
            CompileExpression(f.fallback, e, FindScriptConstant);
    }
    void ExprList(TField, TExprList& list) override {
        // The list is rebuilt from every token given for its key, in order; no tokens leave it
        // empty.
        list.clear();
        for (const TToken& t : assigned_[field_++]) {
            list.push_back(std::make_unique<TKisoParser>());
            ParseExpression(t.value, *list.back());
        }
    }
    void Data(TField, std::string& bytes) override {
        const TToken* t = Single();
        if (!t) return;
        if (t->value.starts_with("hex:")) {
            bytes = TListingScanner(std::string_view(t->value).substr(4)).ReadHex();
            return;
        }
        // A hex dump is read only from a value that starts with hex: unquoted; any other value is
        // compiled as markup.
        bytes = CompileMarkup({TListingScanner(t->value).ReadString()});
    }
    void Props(TPropList& props) override {
        for (const TToken& t : assigned_[field_++]) {
            const int id = FindPropertyListingName(t.key);
            TKisoParser* expr = props.Find(id);
            // The property must already be in the list that AddCommand built from the kind's set;
            // this is why Build sets the property sets before adding commands.
            if (!expr)
                Fail(line_, Concat("the property ", Utf8ToCp932(t.key),
                                   " is not in this kind's property set"));
            ParseExpression(t.value, *expr);
        }
    }

  private:
    const TToken* Single() {
        const std::vector<TToken>& tokens = assigned_[field_++];
        return tokens.empty() ? nullptr : &tokens.front();
    }
    // A bare value goes to the next positional field that has no value yet. A keyed one goes to
    // the first field of that key, or to the property-list field when the key is a property name.
    // Example with [Expr cond, Int count], both positional: "count=3 5" puts 3 in count and then 5
    // in cond. Only expression lists and property lists may take a key twice.
    void Assign(std::vector<TToken> tokens) {
        size_t next_positional = 0;
        for (TToken& t : tokens) {
            size_t field = schema_.size();
            if (t.key.empty()) {
                while (next_positional < schema_.size() && (!schema_[next_positional].positional ||
                                                            !assigned_[next_positional].empty()))
                    ++next_positional;
                field = next_positional;
                if (field == schema_.size()) Fail(line_, Concat("too many values: ", t.value));
            } else {
                for (size_t i = 0; i < schema_.size() && field == schema_.size(); ++i) {
                    const bool props =
                        schema_[i].type == TFieldInfo::Props && FindPropertyListingName(t.key) >= 0;
                    if (props || t.key == schema_[i].key) field = i;
                }
                if (field == schema_.size())
                    Fail(line_, Concat("no field ", Utf8ToCp932(t.key),
                                       " in this command at this page version"));
                const auto type = schema_[field].type;
                if (!assigned_[field].empty() && type != TFieldInfo::ExprList &&
                    type != TFieldInfo::Props)
                    Fail(line_, Concat(Utf8ToCp932(t.key), " given twice"));
            }
            assigned_[field].push_back(std::move(t));
        }
    }

    const TPage& page_;
    int index_;
    int line_;
    std::vector<TFieldInfo> schema_;
    std::vector<TPendingTarget>& pending_;
    std::vector<std::vector<TToken>> assigned_;
    size_t field_ = 0;
    std::optional<std::string> target_page_;  // none when the command names no page
};

// One command line as read, before its command exists; rest keeps the fields unparsed for
// AddCommand.
struct TCommandLine {
    int line;
    int32_t depth;
    std::optional<int32_t> line_attr;
    uint8_t continues = 1;
    uint8_t disabled = 0;
    uint8_t kind_byte;
    std::string rest;
};

// Exact, case-sensitive match over every kind number.
std::optional<uint8_t> KindByName(std::string_view name) {
    for (int k = 0; k < kCommandKindCount; ++k)
        if (CommandKindName(static_cast<uint8_t>(k)) == name) return static_cast<uint8_t>(k);
    return std::nullopt;
}

// Bare words and key=value pairs both appear here. depth and line take any 32-bit integer,
// continue and kind take 0 to 255, and disabled is 1 when bare. Only the low seven bits of kind
// must name a kind, so a byte of 0x85 passes when kind 5 exists.
void ParseAttributes(std::string_view attrs, TCommandLine& c) {
    for (const TToken& t : Tokenize(attrs)) {
        const std::string word = t.key.empty() ? t.value : t.key;
        auto number = [&](int64_t low, int64_t high) {
            if (t.key.empty()) Fail(c.line, Concat(word, " needs a value"));
            return ParseInteger(t.value, low, high);
        };
        if (word == "depth") {
            c.depth = static_cast<int32_t>(number(INT32_MIN, INT32_MAX));
        } else if (word == "line") {
            c.line_attr = static_cast<int32_t>(number(INT32_MIN, INT32_MAX));
        } else if (word == "nocontinue" && t.key.empty()) {
            c.continues = 0;
        } else if (word == "continue") {
            c.continues = static_cast<uint8_t>(number(0, 255));
        } else if (word == "disabled") {
            c.disabled = t.key.empty() ? 1 : static_cast<uint8_t>(number(0, 255));
        } else if (word == "kind") {
            c.kind_byte = static_cast<uint8_t>(number(0, 255));
            if ((c.kind_byte & 0x7F) >= kCommandKindCount) Fail(c.line, "kind out of range");
        } else {
            Fail(c.line, Concat("unknown attribute ", Utf8ToCp932(word)));
        }
    }
}

TCommandLine ParseCommandLine(int line, size_t indent, std::string_view text) {
    // Example: four blanks give depth 2; three blanks fail.
    if (indent % 2) Fail(line, "indentation is two blanks a level");
    TCommandLine c{line, static_cast<int32_t>(indent / 2), {}, 1, 0, 0, {}};
    std::string_view attrs;
    if (text.starts_with("[")) {
        const size_t close = text.find(']');
        if (close == std::string_view::npos) Fail(line, "unclosed '['");
        attrs = text.substr(1, close - 1);
        text.remove_prefix(close + 1);
        while (!text.empty() && text.front() == ' ')
            text.remove_prefix(1);
    }
    const size_t end = text.find_first_of(" \t");
    const std::string_view name = text.substr(0, end);
    const std::optional<uint8_t> kind = KindByName(name);
    if (!kind) Fail(line, Concat("unknown command ", Utf8ToCp932(name)));
    c.kind_byte = *kind;
    // Attributes are parsed after the name sets the kind byte, so kind= overrides it, and depth=
    // overrides the indentation.
    ParseAttributes(attrs, c);
    if (end != std::string_view::npos) {
        std::string_view rest = text.substr(end);
        const size_t first = rest.find_first_not_of(" \t");
        rest = first == std::string_view::npos ? std::string_view() : rest.substr(first);
        // Trailing blanks and tabs are trimmed, matching the writer, which never puts a blank at
        // the end of a bare string.
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t'))
            rest.remove_suffix(1);
        c.rest = rest;
    }
    return c;
}

class TPageBuilder {
  public:
    explicit TPageBuilder(TPage& page) : page_(page) {}

    // With no page line, the version stays the newest one and the range check passes.
    std::string Build(std::string_view listing) {
        ReadLines(listing);
        if (version_ < kOldestPageVersion)
            Fail(version_line_, Concat("the player reads no page older than version ",
                                       std::to_string(kOldestPageVersion)));
        page_.SetVersion(version_);
        page_.SetResultType(result_type_);
        if (version_ > kNewestPageVersion) {
            // Pages above the newest version are written with no table, props or commands, so any
            // command line here is refused.
            if (!commands_.empty()) Fail(commands_.front().line, "a page this new holds nothing");
            return tail_;
        }
        if (raw_table_) {
            // A raw table replaces every property set, so explicit props lines would be lost if
            // both were allowed.
            if (!explicit_sets_.empty()) Fail(table_line_, "props and table do not mix");
            page_.SetRawTable(std::move(*raw_table_));
        } else {
            SetPropertySets();
        }
        for (const TCommandLine& c : commands_)
            AddCommand(c);
        // Targets are resolved last because a label or a While's WhileLoop may come after the
        // command that needs it.
        ResolveTargets();
        return tail_;
    }

  private:
    // Line numbers count every line, blank and comment lines included, so error messages match the
    // listing. Only lines at column 0 can be headers.
    void ReadLines(std::string_view listing) {
        int number = 0;
        for (std::string_view line : ListingLines(listing)) {
            ++number;
            const size_t indent = line.find_first_not_of(' ');
            if (indent == std::string_view::npos) continue;
            const std::string_view text = line.substr(indent);
            if (text.starts_with('#')) continue;
            if (text.starts_with('\t')) Fail(number, "indent with blanks, not tabs");
            try {
                if (indent > 0 || !Header(number, text))
                    commands_.push_back(ParseCommandLine(number, indent, text));
            } catch (const EKisoError& e) {
                // Errors already numbered pass through; bare ones from Tokenize or the scanner get
                // this line's number.
                if (std::string_view(e.what()).starts_with("line ")) throw;
                Fail(number, e.what());
            }
        }
    }

    // Returns false when the first word is not a header word, so the line is read as a command. A
    // repeated page or table line replaces the earlier value, and props lines for one kind add to
    // the same set.
    bool Header(int number, std::string_view text) {
        TListingScanner scan(text);
        const std::string word = scan.ReadWord();
        if (word == "page") {
            for (const TToken& t : Tokenize(scan.Rest())) {
                if (t.key == "version") {
                    version_ = static_cast<int32_t>(ParseInteger(t.value, INT32_MIN, INT32_MAX));
                    version_line_ = number;
                } else if (t.key == "result")
                    result_type_ = static_cast<uint8_t>(ParseInteger(t.value, 0, 255));
                else
                    Fail(number, "page takes version= and result=");
            }
        } else if (word == "table") {
            TPage::TRawTable table;
            table.entries = static_cast<int32_t>(scan.ReadInteger());
            table.entry_size = static_cast<int32_t>(scan.ReadInteger());
            if (!scan.AtEnd()) table.bytes = scan.ReadHex();
            // The product is taken in 64 bits so large counts cannot wrap. Example: "table 2 3"
            // needs exactly six bytes of hex.
            if (table.entries < 0 || table.entry_size < 0 ||
                int64_t{table.entries} * table.entry_size !=
                    static_cast<int64_t>(table.bytes.size()))
                Fail(number, "the table's bytes do not match its size");
            raw_table_ = std::move(table);
            table_line_ = number;
        } else if (word == "props") {
            const std::optional<uint8_t> kind = KindByName(scan.ReadWord());
            if (!kind) Fail(number, "props KIND NAME... expected");
            TPropertySet& set = explicit_sets_[*kind];
            while (!scan.AtEnd()) {
                const std::string name = scan.ReadWord();
                const int id = FindPropertyListingName(name);
                if (id < 0) Fail(number, Concat("unknown property ", Utf8ToCp932(name)));
                set[static_cast<size_t>(id >> 3)] |= static_cast<uint8_t>(1u << (id & 7));
            }
        } else if (word == "tail") {
            tail_ = scan.ReadHex();
        } else {
            return false;
        }
        return true;
    }

    // Kinds without a props line store what their commands use.
    void SetPropertySets() {
        std::map<uint8_t, TPropertySet> used;
        TPage probe("");
        probe.SetVersion(version_);
        for (const TCommandLine& c : commands_) {
            const uint8_t kind = c.kind_byte & 0x7F;
            if (explicit_sets_.contains(kind)) continue;
            std::unique_ptr<TCommand> command = NewCommand(kind, probe);
            bool has_props = false;
            for (const TFieldInfo& f : SchemaOf(*command))
                has_props |= f.type == TFieldInfo::Props;
            if (!has_props) continue;
            TPropertySet& set = used[kind];
            for (const TToken& t : Tokenize(c.rest)) {
                const int id = FindPropertyListingName(t.key);
                if (id >= 0)
                    set[static_cast<size_t>(id >> 3)] |= static_cast<uint8_t>(1u << (id & 7));
            }
        }
        // Explicit sets are applied last, so they win over the derived ones for the same kind.
        for (const auto& [kind, set] : used)
            page_.SetPropertySet(kind, set);
        for (const auto& [kind, set] : explicit_sets_)
            page_.SetPropertySet(kind, set);
    }

    void AddCommand(const TCommandLine& c) {
        // The default line is index+1, the same value Attributes leaves out.
        const int index = page_.Count();
        TCommand& command = page_.AddCommand(c.kind_byte);
        command.depth_ = c.depth;
        command.line_ = c.line_attr.value_or(index + 1);
        command.continue_ = c.continues;
        command.disabled_ = c.disabled;
        std::vector<TFieldInfo> schema = SchemaOf(command);
        std::vector<TToken> tokens;
        try {
            // Whether the rest counts as bare depends on the first field: an expression is bare
            // unless braced, a string unless quoted.
            const bool expr = !schema.empty() && schema[0].type == TFieldInfo::Expr;
            const bool bare = expr ? !c.rest.starts_with('{') && !c.rest.starts_with("raw{")
                                   : !c.rest.starts_with('"');
            const std::string_view rest = c.rest;
            // A one-field kind takes the whole bare rest as its value. An expression is wrapped in
            // braces; a string is converted to CP932 and quoted, so ReadString returns it as
            // written.
            if (TakesRestOfLine(schema) && !rest.empty() && bare) {
                tokens.push_back(
                    {"", expr ? Concat("{", rest, "}") : QuoteListing(Utf8ToCp932(rest))});
            } else if (LeadingExprField(schema) >= 0 && !rest.starts_with('{') &&
                       !rest.starts_with("raw{")) {
                // Example: "a > 1 count=2" becomes the bare value {a > 1} followed by count=2.
                const size_t end = LeadingExprEnd(rest);
                std::string_view leading = rest.substr(0, end);
                while (!leading.empty() && leading.back() == ' ')
                    leading.remove_suffix(1);
                if (!leading.empty()) tokens.push_back({"", Concat("{", leading, "}")});
                for (TToken& t : Tokenize(rest.substr(end)))
                    tokens.push_back(std::move(t));
            } else {
                tokens = Tokenize(rest);
            }
            TListingReader reader(page_, index, c.line, std::move(schema), std::move(tokens),
                                  pending_);
            command.VisitFields(reader);
        } catch (const EKisoError& e) {
            // Errors from the reader that are already numbered pass through; others get this
            // command's line.
            if (std::string_view(e.what()).starts_with("line ")) throw;
            Fail(c.line, e.what());
        }
    }

    void ResolveTargets() {
        for (const TPendingTarget& p : pending_) {
            if (p.label.empty()) {
                // Loop targets are computed here only after every command exists, since AutoTarget
                // scans both ways.
                const std::optional<int32_t> target = AutoTarget(page_, p.command);
                if (!target)
                    Fail(p.line,
                         "this loop command has no matching While/WhileLoop; give its target");
                *p.field = *target;
                continue;
            }
            const int index = page_.FindLabel(p.label);
            // Labels resolve to the first command with that exact name, as LabelAt assumes when
            // writing.
            if (index < 0) Fail(p.line, Concat("no label ", p.label));
            *p.field = index;
        }
    }

    TPage& page_;
    int32_t version_ = kNewestPageVersion;
    int version_line_ = 0;
    uint8_t result_type_ = 1;
    std::optional<TPage::TRawTable> raw_table_;
    int table_line_ = 0;
    // Kinds given by props lines; these take precedence over sets derived from the commands.
    std::map<uint8_t, TPropertySet> explicit_sets_;
    std::vector<TCommandLine> commands_;
    std::vector<TPendingTarget> pending_;
    std::string tail_;
};

}  // namespace

std::string PageListing(const TPage& page, std::string_view tail) {
    std::string out = Concat("page version=", std::to_string(page.Version()));
    // Pages above the newest version carry no result, matching Build, which allows nothing but
    // header and tail lines for them.
    if (page.Version() <= kNewestPageVersion)
        out.append(" result=").append(std::to_string(page.ResultType()));
    out += "\n";
    if (page.Version() <= kNewestPageVersion) {
        if (const TPage::TRawTable* raw = page.RawTable()) {
            out +=
                Concat("table ", std::to_string(raw->entries), " ", std::to_string(raw->entry_size),
                       raw->bytes.empty() ? "" : " ", ToHex(raw->bytes), "\n");
        } else {
            for (int kind = 0; kind < kCommandKindCount; ++kind) {
                const TPropertySet& set = page.PropertySet(static_cast<uint8_t>(kind));
                // All-zero sets are left out; the builder derives sets only for kinds with no
                // props line.
                if (set != TPropertySet{}) out += PropsLine(static_cast<uint8_t>(kind), set) + "\n";
            }
        }
        // The blank line separates header lines from the commands; ReadLines skips it.
        out += "\n";
        for (int i = 0; i < page.Count(); ++i)
            out += CommandLine(page, i) + "\n";
    }
    // The tail comes last, and Build hands it back unchanged instead of storing it in the page.
    if (!tail.empty()) out += Concat("tail ", ToHex(tail), "\n");
    return out;
}

std::string BuildPageFromListing(std::string_view listing, TPage& page) {
    // Returns the tail bytes from the tail line, or an empty string if there is none.
    return TPageBuilder(page).Build(listing);
}

}  // namespace kiso
