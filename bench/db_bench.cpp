// Script database tables against the same work on a std::vector of structs: sorting 100,000
// records on an integer key (many ties) and a string key, and locating a record by its string
// field, which only the last record matches, so both sides look at every record.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/rands.h"
#include "db/dbs.h"
#include "expr/values.h"

namespace {

using namespace kiso;

constexpr int32_t kRecords = 100000;

struct TItem {
    int32_t rank;
    std::string name;
};

// Names are ten lowercase letters, each 'a' plus Next(26). Ranks come from Next(1000), so the
// 100,000 records share few ranks, and ties on rank are settled by name.
std::vector<TItem> Items() {
    TScriptRandom random;
    std::vector<TItem> items;
    for (int32_t i = 0; i < kRecords; ++i) {
        std::string name;
        for (int k = 0; k < 10; ++k)
            name += static_cast<char>('a' + random.Next(26));
        items.push_back({random.Next(1000), name});
    }
    return items;
}

// Fields are addressed by their position in the order added: 0 is rank and 1 is name, whose width
// of 15 holds the 10-letter names. Each record's values are written through RecNo() after its
// Append.
TDBTable Table(const std::vector<TItem>& items) {
    TDBTable table("items", tcOrdinary);
    table.AddField("rank", ftInteger, 0);
    table.AddField("name", ftString, 15);
    for (const TItem& item : items) {
        table.Append();
        table.SetInt(table.RecNo(), 0, item.rank);
        table.SetStr(table.RecNo(), 1, item.name);
    }
    return table;
}

// Builds a one-dimensional array of the given kind with one element per text, each set from its
// string, including the "FALSE" elements of a PT_BOOL array.
std::unique_ptr<TCustomParam> Array(uint8_t kind, const std::vector<std::string>& texts) {
    auto value = NewParam(kind);
    const int32_t size[] = {static_cast<int32_t>(texts.size())};
    value->SetDims(size);
    for (size_t i = 0; i < texts.size(); ++i)
        value->SetStrAt(static_cast<int32_t>(i), texts[i]);
    return value;
}

// Orders by ascending rank, then ascending name, which is the order the table sort is given with
// both descending flags "FALSE".
bool ByRankThenName(const TItem& a, const TItem& b) {
    if (a.rank != b.rank) return a.rank < b.rank;
    return a.name < b.name;
}

void Sort_baseline_stable_sort(benchmark::State& state) {
    const std::vector<TItem> items = Items();
    for (auto _ : state) {
        // The copy is kept out of the timing, and each iteration sorts a fresh unsorted copy;
        // sorting the same vector again would time an input that is already sorted.
        state.PauseTiming();
        std::vector<TItem> copy = items;
        state.ResumeTiming();
        std::stable_sort(copy.begin(), copy.end(), ByRankThenName);
        benchmark::DoNotOptimize(copy.data());
    }
}

void Sort_TDBTable(benchmark::State& state) {
    const TDBTable table = Table(Items());
    const auto names = Array(PT_STR, {"rank", "name"});
    const auto descending = Array(PT_BOOL, {"FALSE", "FALSE"});
    for (auto _ : state) {
        state.PauseTiming();
        // Copied outside the timing for the same reason.
        TDBTable copy = table;
        state.ResumeTiming();
        copy.Sort(*names, *descending);
        benchmark::DoNotOptimize(copy.RecordAt(0));
    }
}

void Locate_baseline_find_if(benchmark::State& state) {
    const std::vector<TItem> items = Items();
    const std::string wanted = items.back().name;
    for (auto _ : state) {
        const auto found = std::find_if(items.begin(), items.end(),
                                        [&](const TItem& item) { return item.name == wanted; });
        benchmark::DoNotOptimize(found);
    }
}

void Locate_TDBTable(benchmark::State& state) {
    const std::vector<TItem> items = Items();
    TDBTable table = Table(items);
    const auto names = Array(PT_STR, {"name"});
    const auto values = Array(PT_STR, {items.back().name});
    for (auto _ : state) {
        // The result lists the matching record numbers; the first one becomes current when there
        // is any match.
        const std::vector<int32_t> selection =
            table.Select(names.get(), values.get(), false, false);
        if (!selection.empty()) table.SetRecNo(selection.front());
        benchmark::DoNotOptimize(table.RecNo());
    }
}

BENCHMARK(Sort_baseline_stable_sort)->Unit(benchmark::kMillisecond);
BENCHMARK(Sort_TDBTable)->Unit(benchmark::kMillisecond);
// Locating is reported in microseconds and sorting in milliseconds.
BENCHMARK(Locate_baseline_find_if)->Unit(benchmark::kMicrosecond);
BENCHMARK(Locate_TDBTable)->Unit(benchmark::kMicrosecond);

}  // namespace
