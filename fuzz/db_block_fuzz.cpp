#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/bytestream.h"
#include "base/errors.h"
#include "db/dbmanager.h"

namespace {

using namespace kiso;

// Every slot of every record, read in every kind, so that a table that loaded but should not have
// shows up under the sanitizers.
void ReadEverything(const TDBTable& table) {
    for (int field = 0; field < table.Fields().Count(); ++field) {
        for (int32_t record = 0; record < table.RecordCount(); ++record) {
            int32_t i;
            Extended f;
            bool b;
            std::string s;
            if (!table.GetInt(record, field, i) || !table.GetFloat(record, field, f) ||
                !table.GetBool(record, field, b) || !table.GetStr(record, field, s))
                std::abort();
        }
    }
}

std::string Written(const TDBTable& table) {
    std::string bytes;
    TByteWriter out(bytes);
    table.WriteTo(out);
    return bytes;
}

}  // namespace

// A table block: it either loads or raises EReadError leaving the table as it was. What loads
// writes back as the very bytes it was read from, and those load again to the same table. The
// same bytes as the tables of save data (both classes) must load or fail as cleanly.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TDBTable table("kept", tcOrdinary);
    table.AddField("v", ftInteger, 0);
    table.Append();
    const std::string before = Written(table);
    TByteReader in(bytes, "fuzz");
    bool loaded = false;
    try {
        table.ReadFrom(in);
        loaded = true;
    } catch (const EReadError&) {
        if (Written(table) != before) std::abort();
    }
    if (loaded) {
        ReadEverything(table);
        const std::string written = Written(table);
        if (written != bytes.substr(0, in.Position())) std::abort();
        TDBTable again("", tcOrdinary);
        TByteReader reread(written, "rewritten");
        again.ReadFrom(reread);
        if (reread.Remaining() != 0 || Written(again) != written) std::abort();
    }
    for (uint8_t table_class : {tcOrdinary, tcStatus}) {
        TDBManager db;
        try {
            TByteReader tables(bytes, "fuzz");
            db.LoadTables(tables, table_class);
        } catch (const EReadError&) {
            if (db.TableCount() != 0) std::abort();
        }
        for (int i = 0; i < db.TableCount(); ++i)
            ReadEverything(db.Table(i));
    }
    return 0;
}
