#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytestream.h"
#include "base/errors.h"
#include "base/stringlists.h"
#include "db/dbs.h"
#include "expr/values.h"

// Tab-separated text loaded into a table: it loads, or is refused with EKisoError leaving the
// table as it was. A loaded table survives sorting on every field and its save block loads back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string_view> lines = SplitLines(text);
    TDBTable table("t", tcOrdinary);
    table.AddField("kept", ftString, 3);
    try {
        table.LoadFromLines(lines, "fuzz.tsv");
    } catch (const EKisoError&) {
        if (table.Fields().Count() != 1 || table.RecordCount() != 0) std::abort();
        return 0;
    }
    auto names = NewParam(PT_STR);
    auto descending = NewParam(PT_BOOL);
    if (table.Fields().Count() > 0) {
        const int32_t count[] = {table.Fields().Count()};
        names->SetDims(count);
        descending->SetDims(count);
        for (int i = 0; i < table.Fields().Count(); ++i) {
            names->SetStrAt(i, table.Fields()[i].Name);
            descending->SetFlagAt(i, static_cast<uint8_t>(i & 1));
        }
    }
    table.Sort(*names, *descending);
    std::string block;
    TByteWriter out(block);
    table.WriteTo(out);
    TDBTable again("", tcOrdinary);
    TByteReader in(block, "block");
    again.ReadFrom(in);
    if (in.Remaining() != 0) std::abort();
    return 0;
}
