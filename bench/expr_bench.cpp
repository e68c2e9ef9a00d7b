// Running compiled expressions against a store of 10,000 variables named F0 ... F9999 (names
// like these crowd a handful of the 256 buckets of the game's name hash), against the same work
// done with std::unordered_map lookups. Reported per evaluation.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>

#include "expr/parser.h"
#include "expr/store.h"
#include "expr/sysfuncs.h"

namespace {

using namespace kiso;

constexpr int kVariables = 10000;

std::string Name(int i) {
    std::string name = "F";
    name += std::to_string(i);
    return name;
}

struct Engine {
    TParamHost host;
    TParamCollection params{host};
    TSysFuncMan funcs;

    Engine() {
        bool created;
        for (int i = 0; i < kVariables; ++i)
            params.Declare(Name(i), PT_INT, vsGlobal, created);
        for (const char* name : {"a", "b", "c"})
            params.Declare(name, PT_INT, vsGlobal, created).SetInt(3);
    }
};

std::unordered_map<std::string, int32_t> Map() {
    std::unordered_map<std::string, int32_t> map;
    for (int i = 0; i < kVariables; ++i)
        map.emplace(Name(i), 0);
    for (const char* name : {"a", "b", "c"})
        map.emplace(name, 3);
    return map;
}

void Run(benchmark::State& state, const char* text) {
    Engine engine;
    TKisoParser parser;
    CompileExpression(text, parser);
    for (auto _ : state)
        parser.Execute(engine.params, engine.funcs);
    if (!parser.LastError().empty()) state.SkipWithError("the expression failed");
    state.SetItemsProcessed(state.iterations());
}

void Increment_Execute(benchmark::State& state) {
    Run(state, "F5000 = F5000 + 1");
}

// One lookup to read, one to write, as the expression resolves its two names.
void Increment_baseline_unordered_map(benchmark::State& state) {
    auto map = Map();
    const std::string name = "F5000";
    for (auto _ : state) {
        const int32_t value = map.find(name)->second;
        map.find(name)->second = value + 1;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

void Arithmetic_Execute(benchmark::State& state) {
    Run(state, "a = b + c * 2");
}

void Arithmetic_baseline_unordered_map(benchmark::State& state) {
    auto map = Map();
    const std::string a = "a", b = "b", c = "c";
    for (auto _ : state) {
        const int32_t product = map.find(c)->second * 2;
        map.find(a)->second = map.find(b)->second + product;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(Increment_Execute);
BENCHMARK(Increment_baseline_unordered_map);
BENCHMARK(Arithmetic_Execute);
BENCHMARK(Arithmetic_baseline_unordered_map);

}  // namespace
