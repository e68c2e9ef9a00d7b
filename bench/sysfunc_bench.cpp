// The string and array functions scripts run in loops, through compiled expressions, against the
// same work done directly on std::string: a character lookup in a 100 KB text (JCopy walks the
// characters before it; Copy jumps to a byte), replacing every occurrence of a byte in it, and
// sorting 10,000 strings ignoring case.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/rands.h"
#include "expr/parser.h"
#include "expr/store.h"
#include "expr/sysfunc_groups.h"
#include "expr/sysfunc_text.h"
#include "expr/sysfuncs.h"

namespace {

using namespace kiso;

constexpr size_t kTextBytes = 100 * 1024;
constexpr int32_t kSortCount = 10000;

// Half ASCII, half double-byte characters (ア is 83 41), so a character walk has both kinds.
std::string Text() {
    std::string text;
    // The text grows in 4-byte groups and 102,400 is a multiple of 4, so it ends at exactly
    // 102,400 bytes. That is 25,600 groups, or 76,800 characters.
    while (text.size() < kTextBytes)
        text += "ab\x83\x41";
    return text;
}

std::vector<std::string> Words() {
    TScriptRandom random;
    std::vector<std::string> words;
    for (int32_t i = 0; i < kSortCount; ++i) {
        std::string word;
        for (int k = 0; k < 8; ++k)
            word += static_cast<char>((random.Next(2) ? 'A' : 'a') + random.Next(26));
        words.push_back(word);
    }
    return words;
}

struct Engine {
    TParamHost host;
    TParamCollection params{host};
    TSysFuncMan funcs;
    TScriptRandom random;

    Engine() {
        // Functions are registered into funcs, bound to params and random, before any expression
        // runs.
        RegisterValueFunctions(funcs, params, random);
        bool created;
        params.Declare("s", PT_STR, vsGlobal, created).SetStr(Text());
        params.Declare("r", PT_STR, vsGlobal, created);
        params.Declare("v", PT_STR, vsGlobal, created);
        // w becomes a one-dimensional string array of 10,000 elements, filled from Words.
        TCustomParam& words = *params.Declare("w", PT_STR, vsGlobal, created).Value();
        const std::vector<std::string> list = Words();
        const int32_t size[] = {kSortCount};
        words.SetDims(size);
        for (int32_t i = 0; i < kSortCount; ++i)
            words.SetStrAt(i, list[static_cast<size_t>(i)]);
    }
};

// A fresh engine and a single compile run before the loop, so only Execute is timed. The error
// check after the loop reports an expression that failed.
void Run(benchmark::State& state, const char* text) {
    Engine engine;
    TKisoParser parser;
    CompileExpression(text, parser);
    for (auto _ : state)
        parser.Execute(engine.params, engine.funcs);
    if (!parser.LastError().empty()) state.SkipWithError("the expression failed");
}

void CharAt_baseline_Copy(benchmark::State& state) {
    // Copy goes straight to byte 51,200, the middle of the text. JCopy must walk 25,600
    // characters, counting each double-byte pair as one, before it reaches its character.
    Run(state, "r = Copy(s, 51200, 2)");
}

void CharAt_JCopy(benchmark::State& state) {
    Run(state, "r = JCopy(s, 25600, 1)");
}

void Replace_baseline_string(benchmark::State& state) {
    const std::string text = Text();
    for (auto _ : state) {
        std::string out;
        // 'a' occurs once per 4-byte group, so 25,600 replacements grow the output to 102,400 +
        // 25,600 = 128,000 bytes.
        for (char c : text) {
            if (c == 'a')
                out += "xy";
            else
                out += c;
        }
        benchmark::DoNotOptimize(out);
    }
}

void Replace_StringReplace(benchmark::State& state) {
    Run(state, "r = StringReplace(s, \"a\", \"xy\", TRUE)");
}

void Sort_baseline_std_sort(benchmark::State& state) {
    const std::vector<std::string> words = Words();
    for (auto _ : state) {
        // Copying every iteration gives each sort the same unsorted list.
        std::vector<std::string> copy = words;
        // The stable sort with a case-folded comparison is the baseline that SortStr is measured
        // against.
        std::stable_sort(copy.begin(), copy.end(), [](const std::string& a, const std::string& b) {
            return CompareFolded(a, b) < 0;
        });
        benchmark::DoNotOptimize(copy);
    }
}

void Sort_SortStr(benchmark::State& state) {
    Engine engine;
    TKisoParser copy, sort;
    // CopyMem refills v from w on every iteration, so SortStr always meets the unsorted list, just
    // as the baseline sorts a fresh copy.
    CompileExpression("CopyMem(v, w)", copy);
    CompileExpression("SortStr(v)", sort);
    for (auto _ : state) {
        copy.Execute(engine.params, engine.funcs);
        sort.Execute(engine.params, engine.funcs);
    }
    if (!sort.LastError().empty()) state.SkipWithError("the expression failed");
}

BENCHMARK(CharAt_baseline_Copy);
BENCHMARK(CharAt_JCopy);
BENCHMARK(Replace_baseline_string);
BENCHMARK(Replace_StringReplace);
BENCHMARK(Sort_baseline_std_sort);
BENCHMARK(Sort_SortStr);

}  // namespace
