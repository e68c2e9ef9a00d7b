// Sorting a table: the record order is found on indexes into the flat block, then the block is
// rebuilt in that order in one pass. The sort is stable, so records whose keys are all equal keep
// their order.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <span>

#include "db/dbs.h"
#include "db/dbslots.h"
#include "expr/values.h"

namespace kiso {
namespace {

struct TSortKey {
    uint8_t type;
    int32_t offset;
    bool descending;
};

template <class T>
int Order(T a, T b) {
    return a < b ? -1 : (b < a ? 1 : 0);
}

// NaN sorts after every number and equal to itself, so that the order stays a strict weak one.
int OrderFloats(Extended a, Extended b) {
    const bool a_nan = std::isnan(a);
    const bool b_nan = std::isnan(b);
    if (a_nan || b_nan) return Order(a_nan, b_nan);
    return Order(a, b);
}

int CompareSlots(uint8_t type, const uint8_t* a, const uint8_t* b) {
    switch (type) {
        case ftInteger:
            return Order(LoadInt32(a), LoadInt32(b));
        case ftFloat:
            return OrderFloats(
                DecodeExtended(std::span<const uint8_t, kExtendedSize>(a, kExtendedSize)),
                DecodeExtended(std::span<const uint8_t, kExtendedSize>(b, kExtendedSize)));
        case ftBoolean:
            return Order(*a != 0, *b != 0);
        default:
            // Bytes as unsigned values, up to the zero byte.
            return std::strcmp(reinterpret_cast<const char*>(a), reinterpret_cast<const char*>(b));
    }
}

std::vector<TSortKey> SortKeys(const TDBFieldList& fields, const TCustomParam& names,
                               const TCustomParam& descending) {
    std::vector<TSortKey> keys;
    const int32_t count = std::min(names.GetCount(), descending.GetCount());
    for (int32_t i = 0; i < count; ++i) {
        const int field = fields.IndexOf(names.GetStrAt(i));
        if (field < 0) continue;
        keys.push_back(
            {fields[field].FieldType, fields.Offset(field), descending.GetFlagAt(i) != 0});
    }
    return keys;
}

}  // namespace

void TDBTable::Sort(const TCustomParam& names, const TCustomParam& descending) {
    const std::vector<TSortKey> keys = SortKeys(fields_, names, descending);
    if (keys.empty()) return;
    const uint8_t* block = records_.data();
    const size_t size = static_cast<size_t>(fields_.RecordSize());
    std::vector<int32_t> order(static_cast<size_t>(record_count_));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t x, int32_t y) {
        const uint8_t* a = block + static_cast<size_t>(x) * size;
        const uint8_t* b = block + static_cast<size_t>(y) * size;
        for (const TSortKey& key : keys) {
            const int c = CompareSlots(key.type, a + key.offset, b + key.offset);
            if (c != 0) return key.descending ? c > 0 : c < 0;
        }
        return false;
    });
    std::vector<uint8_t> sorted(records_.size());
    for (size_t i = 0; i < order.size(); ++i)
        std::memcpy(sorted.data() + i * size, block + static_cast<size_t>(order[i]) * size, size);
    records_ = std::move(sorted);
}

}  // namespace kiso
