#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "db/dbmanager.h"
#include "expr/sysfuncs.h"

namespace kiso {

// The bytes of a game file when the project's file check accepts its name, else nothing.
using TGameFileReader = std::function<std::optional<std::string>(std::string_view name)>;

// The 38 database functions, DBCreateTable ... DBClearRecord, working on db; DBLoadTsvFile reads
// through read_file. A missing table, record or field makes a function give its default; only a
// text file that cannot be loaded without harm raises an error. db and read_file must outlive the
// calls.
void RegisterDatabaseFunctions(TSysFuncMan& funcs, TDBManager& db, TGameFileReader read_file);

}  // namespace kiso
