// Lookup by name in a collection of 10,000 items named flag_0000 ... flag_9999 (names like these
// fall into a handful of the 256 buckets of the name hash), against std::unordered_map.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/hash.h"

namespace {

constexpr int kItems = 10000;

std::vector<std::string> FlagNames() {
    std::vector<std::string> names;
    char buffer[16];
    for (int i = 0; i < kItems; ++i) {
        // %04d zero-pads to four digits, so 7 becomes "flag_0007"; the nine characters and the
        // terminator fit in the 16-byte buffer.
        std::snprintf(buffer, sizeof buffer, "flag_%04d", i);
        names.emplace_back(buffer);
    }
    return names;
}

// Every seventh name, in creation order.
std::vector<std::string> Queries(const std::vector<std::string>& names) {
    std::vector<std::string> queries;
    // Takes indices 0, 7, ..., 9996, which gives 1,429 queries, every one of them present.
    for (size_t i = 0; i < names.size(); i += 7)
        queries.push_back(names[i]);
    return queries;
}

void NameLookup_THashCollection(benchmark::State& state) {
    const auto names = FlagNames();
    kiso::THashCollection collection;
    for (const auto& name : names) {
        // The name is set through the reference Add returns, after the item is already in the
        // collection.
        collection.Add(std::make_unique<kiso::THashCollectionItem>()).SetName(name);
    }
    const auto queries = Queries(names);
    for (auto _ : state) {
        for (const auto& q : queries)
            benchmark::DoNotOptimize(collection.IndexOf(q));
    }
    // Each item is a single lookup, 1,429 per iteration, so both benchmarks report a per-lookup
    // rate.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}

void NameLookup_baseline_unordered_map(benchmark::State& state) {
    const auto names = FlagNames();
    std::unordered_map<std::string, int> map;
    for (int i = 0; i < kItems; ++i)
        map.emplace(names[static_cast<size_t>(i)], i);
    const auto queries = Queries(names);
    for (auto _ : state) {
        for (const auto& q : queries)
            benchmark::DoNotOptimize(map.find(q)->second);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(queries.size()));
}

BENCHMARK(NameLookup_THashCollection);
BENCHMARK(NameLookup_baseline_unordered_map);

}  // namespace
