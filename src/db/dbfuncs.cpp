// The database functions. Most work on the active table; each one answers its default result
// when what it needs is not there.
#include "db/dbfuncs.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/stringlists.h"
#include "expr/store.h"
#include "expr/sysfunc_args.h"

namespace kiso {
namespace {

// Gives a success flag as the script result: 1 for true, 0 for false. Functions that return before
// calling this leave dest untouched.
void SetResult(TParamCollectionItem& dest, bool value) {
    dest.SetFlag(value ? 1 : 0);
}

// An argument the call leaves out is no criterion at all, unlike an empty one.
const TCustomParam* Optional(const TCallArgs& a, size_t i) {
    // The nullptr reaches TDBTable::Select, where a missing criterion lets every record match.
    return a.Has(i) ? &a.Value(i) : nullptr;
}

// The table the first argument names, or the active one without an argument.
TDBTable* NamedOrActive(const TDBManager& db, const TCallArgs& a) {
    // A name that is given but matches no table yields nullptr; it does not fall back to the
    // active table.
    return a.Has(0) ? db.FindTable(a.Str(0)) : db.ActiveTable();
}

// How one value kind is taken from an argument, read from and written to a table, and given as
// the result.
struct TIntKind {
    using Value = int32_t;
    // Arg reads argument i in the kind's own type. Get and Set pass on the table's answer, false
    // when record or field is out of range, and Get then leaves value as it was.
    static Value Arg(const TCallArgs& a, size_t i) { return a.Int(i); }
    static void Result(TParamCollectionItem& dest, Value v) { dest.SetInt(v); }
    static bool Get(const TDBTable& t, int32_t r, int f, Value& v) { return t.GetInt(r, f, v); }
    static bool Set(TDBTable& t, int32_t r, int f, Value v) { return t.SetInt(r, f, v); }
    static bool GetByName(const TDBTable& t, std::string_view n, Value& v) {
        return t.GetIntByName(n, v);
    }
    static bool SetByName(TDBTable& t, std::string_view n, Value v) { return t.SetIntByName(n, v); }
};

// Same shape as TIntKind with Extended values; GetFloat and SetFloat convert to and from the
// field's type.
struct TFloatKind {
    using Value = Extended;
    static Value Arg(const TCallArgs& a, size_t i) { return a.Float(i); }
    static void Result(TParamCollectionItem& dest, Value v) { dest.SetFloat(v); }
    static bool Get(const TDBTable& t, int32_t r, int f, Value& v) { return t.GetFloat(r, f, v); }
    static bool Set(TDBTable& t, int32_t r, int f, Value v) { return t.SetFloat(r, f, v); }
    static bool GetByName(const TDBTable& t, std::string_view n, Value& v) {
        return t.GetFloatByName(n, v);
    }
    static bool SetByName(TDBTable& t, std::string_view n, Value v) {
        return t.SetFloatByName(n, v);
    }
};

// Booleans come in through Flag and go out through SetResult, so a script sees them as 1 or 0.
struct TBoolKind {
    using Value = bool;
    static Value Arg(const TCallArgs& a, size_t i) { return a.Flag(i); }
    static void Result(TParamCollectionItem& dest, Value v) { SetResult(dest, v); }
    static bool Get(const TDBTable& t, int32_t r, int f, Value& v) { return t.GetBool(r, f, v); }
    static bool Set(TDBTable& t, int32_t r, int f, Value v) { return t.SetBool(r, f, v); }
    static bool GetByName(const TDBTable& t, std::string_view n, Value& v) {
        return t.GetBoolByName(n, v);
    }
    static bool SetByName(TDBTable& t, std::string_view n, Value v) {
        return t.SetBoolByName(n, v);
    }
};

// Result and the setters take strings by const reference; Get fills value only when the slot
// exists.
struct TStrKind {
    using Value = std::string;
    static Value Arg(const TCallArgs& a, size_t i) { return a.Str(i); }
    static void Result(TParamCollectionItem& dest, const Value& v) { dest.SetStr(v); }
    static bool Get(const TDBTable& t, int32_t r, int f, Value& v) { return t.GetStr(r, f, v); }
    static bool Set(TDBTable& t, int32_t r, int f, const Value& v) { return t.SetStr(r, f, v); }
    static bool GetByName(const TDBTable& t, std::string_view n, Value& v) {
        return t.GetStrByName(n, v);
    }
    static bool SetByName(TDBTable& t, std::string_view n, const Value& v) {
        return t.SetStrByName(n, v);
    }
};

// DBGetInt ... DBGetStr (field): the field of the active table's current record.
template <class Kind>
TFunctionBody GetField(TDBManager& db) {
    // value starts as the kind's zero (0, 0.0, false or an empty string). It stays so when there
    // is no active table, no current record or no field of that name, since GetByName then fails
    // without writing it.
    return [&db](TParamCollectionItem& dest, TCallArgs& a) {
        typename Kind::Value value{};
        if (const TDBTable* table = db.ActiveTable()) Kind::GetByName(*table, a.Str(0), value);
        Kind::Result(dest, value);
    };
}

// DBSetInt ... DBSetStr (field, value).
template <class Kind>
TFunctionBody SetField(TDBManager& db) {
    // The && stops before the value argument is read when no table is active. The result is false
    // then, and whenever SetByName finds no current record or field.
    return [&db](TParamCollectionItem& dest, TCallArgs& a) {
        TDBTable* table = db.ActiveTable();
        SetResult(dest, table && Kind::SetByName(*table, a.Str(0), Kind::Arg(a, 1)));
    };
}

// The first record of table a0 that criteria a1 .. a4 select, and its field a5.
TDBManager::TFound FindDirect(const TDBManager& db, const TCallArgs& a) {
    // Criteria 1 and 2 are always passed as pointers, never the nullptr that Optional could give.
    return db.Find(a.Str(0), &a.Value(1), &a.Value(2), a.Flag(3), a.Flag(4), a.Str(5));
}

// DBDirectGetInt ... (table, names, values, ignoreCase, partial, field, default).
template <class Kind>
TFunctionBody DirectGet(TDBManager& db) {
    return [&db](TParamCollectionItem& dest, TCallArgs& a) {
        const TDBManager::TFound found = FindDirect(db, a);
        // Argument 6 is the default: it stays when Find finds nothing or Get rejects the indexes.
        // Example: DBDirectGetInt("T", "id", 9, 0, 0, "hp", -1) answers -1 when no record of T has
        // id 9.
        typename Kind::Value value = Kind::Arg(a, 6);
        if (found.table) Kind::Get(*found.table, found.record, found.field, value);
        Kind::Result(dest, value);
    };
}

// DBDirectSetInt ... (table, names, values, ignoreCase, partial, field, value).
template <class Kind>
TFunctionBody DirectSet(TDBManager& db) {
    return [&db](TParamCollectionItem& dest, TCallArgs& a) {
        const TDBManager::TFound found = FindDirect(db, a);
        // False when Find came back empty or Set rejected the indexes; argument 6 is read only
        // after a table was found.
        SetResult(dest, found.table &&
                            Kind::Set(*found.table, found.record, found.field, Kind::Arg(a, 6)));
    };
}

// A navigation of the active table: DBFindFirst ... DBFindPrior, DBDelete.
TFunctionBody Move(TDBManager& db, bool (TDBTable::*move)()) {
    // move is a TDBTable member returning bool; with no active table the answer is false without
    // calling it.
    return [&db, move](TParamCollectionItem& dest, TCallArgs&) {
        TDBTable* table = db.ActiveTable();
        SetResult(dest, table && (table->*move)());
    };
}

// A type outside ftInteger .. ftString (1 .. 4), or no active table, returns before any result is
// set. The range check comes before the uint8_t cast, so a type of 260 is refused rather than cut
// to 4.
void AddField(TDBManager& db, TParamCollectionItem& dest, TCallArgs& a) {
    TDBTable* table = db.ActiveTable();
    const int32_t type = a.Int(1);
    if (!table || type < ftInteger || type > ftString) return;
    SetResult(dest, table->AddField(a.Str(0), static_cast<uint8_t>(type), a.Int(2, 0)));
}

// Argument i goes to field i through the setter of the argument's own kind.
void Insert(TDBManager& db, TParamCollectionItem& dest, TCallArgs& a) {
    TDBTable* table = db.ActiveTable();
    // Append makes the new zero-filled record current; with no active table or a full table, the
    // function returns without a result.
    if (!table || !table->Append()) return;
    const int32_t record = table->RecNo();
    // Arguments beyond the last field are dropped, and fields beyond the last argument stay zero:
    // 3 arguments into a table of 2 fields set fields 0 and 1.
    const int count = std::min(static_cast<int>(a.Count()), table->Fields().Count());
    for (int i = 0; i < count; ++i) {
        const TCustomParam& value = a.Value(static_cast<size_t>(i));
        // Each setter's own answer is not checked; an argument of any other kind leaves its field
        // zero.
        switch (value.GetKind()) {
            case PT_INT:
                table->SetInt(record, i, value.GetInt());
                break;
            case PT_FLOAT:
                table->SetFloat(record, i, value.GetFloat());
                break;
            case PT_BOOL:
                table->SetBool(record, i, value.GetFlag() != 0);
                break;
            case PT_STR:
                table->SetStr(record, i, value.GetStr());
                break;
            default:
                break;
        }
    }
    // True once the record exists, whatever the individual setters answered.
    SetResult(dest, true);
}

void Locate(TDBManager& db, TParamCollectionItem& dest, TCallArgs& a) {
    TDBTable* table = db.ActiveTable();
    if (!table) return;
    const std::vector<int32_t> selection =
        table->Select(&a.Value(0), &a.Value(1), a.Flag(2), a.Flag(3));
    // With no match, the current record stays where it was and no result is set; otherwise the
    // lowest selected index becomes current.
    if (selection.empty()) return;
    table->SetRecNo(selection.front());
    SetResult(dest, true);
}

void LoadTsvFile(TDBManager& db, const TGameFileReader& read_file, TParamCollectionItem& dest,
                 TCallArgs& a) {
    TDBTable* table = db.ActiveTable();
    if (!table) return;
    const std::string name = a.Str(0);
    // read_file gives nothing for a name it does not accept, and the function then returns without
    // a result.
    const std::optional<std::string> text = read_file(name);
    if (!text) return;
    const std::vector<std::string_view> lines = SplitLines(*text);
    // name goes along as the source that LoadFromLines names in its errors; those errors are not
    // caught here.
    SetResult(dest, table->LoadFromLines(lines, name));
}

// DBCopyTable (dest, names, values, ignoreCase, partial).
void CopyTable(TDBManager& db, TParamCollectionItem& dest, TCallArgs& a) {
    const TDBTable* table = db.ActiveTable();
    if (!table) return;
    // Left-out criteria become nullptr, so every record is selected; the indexes refer to the
    // active table, which CopyTo uses as its source.
    const std::vector<int32_t> selection =
        table->Select(Optional(a, 1), Optional(a, 2), a.Flag(3), a.Flag(4));
    SetResult(dest, db.CopyTo(a.Str(0), selection));
}

// DBInsertTable (source, names, values, ignoreCase, partial).
void InsertTable(TDBManager& db, TParamCollectionItem& dest, TCallArgs& a) {
    const std::string name = a.Str(0);
    // The source is looked up here only to run Select on it; InsertFrom finds it again by the same
    // name and appends to the active table.
    const TDBTable* source = db.FindTable(name);
    if (!source) return;
    const std::vector<int32_t> selection =
        source->Select(Optional(a, 1), Optional(a, 2), a.Flag(3), a.Flag(4));
    SetResult(dest, db.InsertFrom(name, selection));
}

// DBCopy (dest): the current record of the active table onto a table with the same fields.
void Copy(TDBManager& db, TParamCollectionItem& dest, TCallArgs& a) {
    const TDBTable* source = db.ActiveTable();
    TDBTable* target = db.FindTable(a.Str(0));
    // Fields must match exactly in name, type and size, since records are copied byte for byte; a
    // RecNo below 0 means there is no current record.
    if (!source || source->RecNo() < 0 || !target || !(target->Fields() == source->Fields()))
        return;
    // A one-element array serves as the span of records; target may be the active table itself,
    // which AppendCopies allows.
    const std::array<int32_t, 1> record = {source->RecNo()};
    SetResult(dest, target->AppendCopies(*source, record));
}

void DeleteTable(TDBManager& db, TParamCollectionItem& dest, TCallArgs& a) {
    const TDBTable* table = NamedOrActive(db, a);
    if (!table) return;
    // The name is copied out of the table that DeleteTable destroys.
    const std::string name = table->Name();
    SetResult(dest, db.DeleteTable(name));
}

}  // namespace

void RegisterDatabaseFunctions(TSysFuncMan& funcs, TDBManager& db, TGameFileReader read_file) {
    // with_db adapts a free function taking the manager to the script body signature; db is
    // captured by reference, as in every body here.
    const auto with_db = [&db](void (*body)(TDBManager&, TParamCollectionItem&, TCallArgs&)) {
        return [&db, body](TParamCollectionItem& dest, TCallArgs& a) { body(db, dest, a); };
    };
    RegisterFunctions(
        funcs,
        {
            {"DBCreateTable",
             [&db](TParamCollectionItem& dest, TCallArgs& a) {
                 // CreateTable answers the new index or -1, so the flag is true only for a new
                 // table, which also becomes active.
                 SetResult(dest, db.CreateTable(a.Str(0), static_cast<uint8_t>(a.Int(1))) >= 0);
             }},
            {"DBSetActive", [&db](TParamCollectionItem& dest,
                                  TCallArgs& a) { SetResult(dest, db.SetActive(a.Str(0))); }},
            {"DBAddField", with_db(AddField)},
            {"DBSetRecNo",
             [&db](TParamCollectionItem& dest, TCallArgs& a) {
                 TDBTable* table = db.ActiveTable();
                 // A negative number clears the current record and still answers true; a number
                 // past the last record answers false.
                 SetResult(dest, table && table->SetRecNo(a.Int(0)));
             }},
            {"DBInsert", with_db(Insert)},
            {"DBDelete", Move(db, &TDBTable::Delete)},
            {"DBGetInt", GetField<TIntKind>(db)},
            {"DBSetInt", SetField<TIntKind>(db)},
            {"DBGetFloat", GetField<TFloatKind>(db)},
            {"DBSetFloat", SetField<TFloatKind>(db)},
            {"DBGetBool", GetField<TBoolKind>(db)},
            {"DBSetBool", SetField<TBoolKind>(db)},
            {"DBGetStr", GetField<TStrKind>(db)},
            {"DBSetStr", SetField<TStrKind>(db)},
            {"DBRecordCount",
             [&db](TParamCollectionItem& dest, TCallArgs& a) {
                 const TDBTable* table = NamedOrActive(db, a);
                 // -1 stands for no table, which is distinct from 0 records.
                 dest.SetInt(table ? table->RecordCount() : -1);
             }},
            {"DBFindFirst", Move(db, &TDBTable::First)},
            {"DBFindLast", Move(db, &TDBTable::Last)},
            {"DBFindNext", Move(db, &TDBTable::Next)},
            {"DBFindPrior", Move(db, &TDBTable::Prior)},
            {"DBLocate", with_db(Locate)},
            {"DBLoadTsvFile",
             [&db, read_file = std::move(read_file)](TParamCollectionItem& dest, TCallArgs& a) {
                 LoadTsvFile(db, read_file, dest, a);
             }},
            {"DBDirectGetInt", DirectGet<TIntKind>(db)},
            {"DBDirectSetInt", DirectSet<TIntKind>(db)},
            {"DBDirectGetFloat", DirectGet<TFloatKind>(db)},
            {"DBDirectSetFloat", DirectSet<TFloatKind>(db)},
            {"DBDirectGetBool", DirectGet<TBoolKind>(db)},
            {"DBDirectSetBool", DirectSet<TBoolKind>(db)},
            {"DBDirectGetStr", DirectGet<TStrKind>(db)},
            {"DBDirectSetStr", DirectSet<TStrKind>(db)},
            {"DBCopyTable", with_db(CopyTable)},
            {"DBDeleteTable", with_db(DeleteTable)},
            {"DBInsertTable", with_db(InsertTable)},
            {"DBCopy", with_db(Copy)},
            {"DBClearTable",
             [&db](TParamCollectionItem& dest, TCallArgs&) {
                 // Clear frees the tables of every class, status tables too, and leaves none
                 // active.
                 db.Clear();
                 SetResult(dest, true);
             }},
            {"DBSort",
             [&db](TParamCollectionItem& dest, TCallArgs& a) {
                 TDBTable* table = db.ActiveTable();
                 if (!table) return;
                 // True whenever a table is active; Sort skips names that are no field.
                 table->Sort(a.Value(0), a.Value(1));
                 SetResult(dest, true);
             }},
            {"DBGetActive",
             [&db](TParamCollectionItem& dest, TCallArgs&) {
                 const TDBTable* table = db.ActiveTable();
                 dest.SetStr(table ? table->Name() : std::string());
             }},
            {"DBGetRecNo",
             [&db](TParamCollectionItem& dest, TCallArgs&) {
                 const TDBTable* table = db.ActiveTable();
                 dest.SetInt(table ? table->RecNo() : -1);
             }},
            {"DBClearRecord",
             [&db](TParamCollectionItem& dest, TCallArgs& a) {
                 TDBTable* table = NamedOrActive(db, a);
                 // Only the records go; the fields stay, and RecNo becomes -1.
                 if (table) table->ClearRecords();
                 SetResult(dest, table != nullptr);
             }},
        });
}

}  // namespace kiso
