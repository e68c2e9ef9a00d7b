#pragma once

#include <string>

namespace kiso {

struct TOpeData;

// One operation as readable text (Shift-JIS, like the names in it), in the notation
//   DEST := A * B           (ocMul)     DEST := F(A, B)     (ocFunc)
//   DEST := A               (ocTo)      DEST := X[I, J]     (ocDimTo)
// followed by the opcode name. Literals show their kind: integers as digits, floats always with
// a "." or an exponent, flags as TRUE/FALSE, strings in double quotes with \" \\ and \n escaped.
std::string DescribeOperation(const TOpeData& op);

}  // namespace kiso
