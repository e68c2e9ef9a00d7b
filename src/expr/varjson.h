#pragma once

#include <string>

namespace kiso {

class TParamCollection;

// The variables as one JSON object (UTF-8): a key per name in store order, system variables
// left out. Of variables sharing a name (a global and a local) only the one a lookup of the name
// finds is written, so keys stay unique. Each value is {"kind": "int"|"float"|"flag"|"str"|"ref",
// "dims": [...], "value": ...}: a scalar's value is a number, true/false or a string, an array's
// a flat row-major list; floats have 17 significant digits (null for NaN and infinities); a
// reference has "target" (the target's name, "" when unlinked) and "index" instead of "value".
std::string VariablesJson(const TParamCollection& params);

}  // namespace kiso
