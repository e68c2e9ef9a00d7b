/*
 * Builds one JSON text from a variable store. VariablesJson walks the collection in order and
 * skips system variables, empty slots and any variable that a lookup of its name would not find.
 * It writes each remaining variable through AppendValue, which writes the kind, the dimensions and
 * either the value or, for a reference, its target and index. Scalars go through AppendScalar and
 * array elements through AppendElement; both send floats to AppendFloat and strings to
 * AppendJsonString.
 */
#include "expr/varjson.h"

#include <cmath>
#include <cstdio>

#include "base/jsontext.h"
#include "expr/store.h"

namespace kiso {
namespace {

// JSON has no literal for NaN or infinity, so any non-finite value is written as null instead of
// the text snprintf would give for it.
void AppendFloat(std::string& out, Extended x) {
    if (!std::isfinite(x)) {
        out += "null";
        return;
    }
    char buffer[64];
    // %Lg with precision 17 drops trailing zeros and switches to exponent form for large or small
    // magnitudes, so 2.5 prints as 2.5 and 1e30 as 1e+30.
    std::snprintf(buffer, sizeof buffer, "%.17Lg", x);
    out += buffer;
}

// Writes element i of an array value by its kind; any kind other than int, float and flag is
// written as a JSON string.
void AppendElement(std::string& out, const TCustomParam& value, int32_t i) {
    switch (value.GetKind()) {
        case PT_INT:
            out += std::to_string(value.GetIntAt(i));
            break;
        case PT_FLOAT:
            AppendFloat(out, value.GetFloatAt(i));
            break;
        case PT_BOOL:
            out += value.GetFlagAt(i) ? "true" : "false";
            break;
        default:
            AppendJsonString(out, value.GetStrAt(i));
            break;
    }
}

// Through the scalar reads, which answer the defaults for a value loaded without elements.
void AppendScalar(std::string& out, const TCustomParam& value) {
    switch (value.GetKind()) {
        case PT_INT:
            out += std::to_string(value.GetInt());
            break;
        case PT_FLOAT:
            AppendFloat(out, value.GetFloat());
            break;
        case PT_BOOL:
            out += value.GetFlag() ? "true" : "false";
            break;
        default:
            AppendJsonString(out, value.GetStr());
            break;
    }
}

// A reference is labelled ref whatever element kind it carries, because IsReference is tested
// before the kind.
const char* KindName(const TCustomParam& value) {
    if (value.IsReference()) return "ref";
    switch (value.GetKind()) {
        case PT_INT:
            return "int";
        case PT_FLOAT:
            return "float";
        case PT_BOOL:
            return "flag";
        default:
            return "str";
    }
}

// dims is written for every value, as [] for a scalar, so a reader can tell scalars from arrays by
// it alone.
void AppendValue(std::string& out, const TCustomParam& value) {
    out += "{\"kind\": \"";
    out += KindName(value);
    out += "\", \"dims\": [";
    const auto& dims = value.Dims();
    for (size_t i = 0; i < dims.size(); ++i) {
        if (i) out += ", ";
        out += std::to_string(dims[i]);
    }
    out += "], ";
    if (value.IsReference()) {
        // Relies on every value whose IsReference is true being a TParamVar, since static_cast
        // does no check.
        const auto& ref = static_cast<const TParamVar&>(value);
        out += "\"target\": ";
        // An unlinked reference, with a null Target, writes an empty string as its target name.
        AppendJsonString(out, ref.Target() ? ref.Target()->Name() : std::string());
        out += ", \"index\": " + std::to_string(ref.Index()) + "}";
        return;
    }
    out += "\"value\": ";
    // No dimensions means a scalar read through AppendScalar; otherwise GetCount elements are
    // written as one flat list, with no nesting per dimension.
    if (dims.empty()) {
        AppendScalar(out, value);
    } else {
        out += '[';
        for (int32_t i = 0; i < value.GetCount(); ++i) {
            if (i) out += ", ";
            AppendElement(out, value, i);
        }
        out += ']';
    }
    out += '}';
}

// One key per name: the variable a script reading that name would get. When every variable of
// the name is a local of another call level, the newest of them stands for it.
const TParamCollectionItem* Shown(const TParamCollection& params, std::string_view name) {
    // A name that Find resolves answers that variable; only when Find answers null does the newest
    // same-named variable stand in.
    if (const TParamCollectionItem* found = params.Find(name)) return found;
    return static_cast<const TParamCollectionItem*>(params.FindNewest(name));
}

}  // namespace

// Each key starts a new line indented two spaces, and the closing brace gets its own line; an
// empty store gives {} followed by a newline.
std::string VariablesJson(const TParamCollection& params) {
    std::string out = "{";
    bool first = true;
    for (int i = 0; i < params.Count(); ++i) {
        const TParamCollectionItem& item = params.Item(i);
        // An item is written only when Shown returns that very item, so of two variables named x
        // only the one a lookup finds gets a key.
        if (item.IsSystem() || !item.Value() || Shown(params, item.Name()) != &item) continue;
        out += first ? "\n  " : ",\n  ";
        first = false;
        AppendJsonString(out, item.Name());
        out += ": ";
        AppendValue(out, *item.Value());
    }
    out += first ? "}\n" : "\n}\n";
    return out;
}

}  // namespace kiso
