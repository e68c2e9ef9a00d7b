// kisotool compile EXPR: the operation list an expression compiles to, then its byte form.
#include <cstdio>

#include "base/bytestream.h"
#include "base/cp932.h"
#include "command.h"
#include "display/props.h"
#include "expr/compiler.h"
#include "expr/listing.h"
#include "expr/parser.h"

namespace kiso::tool {
namespace {

int Run(const Args& args);

const Command kCommand = {"compile", "EXPR",
                          "print the operations an expression compiles to, then its bytes in hex",
                          &Run};

int Run(const Args& args) {
    if (args.size() != 1) return UsageError(kCommand, "one expression expected");
    TBuildKisoParser builder;
    builder.SetConstants(FindScriptConstant);
    builder.Compile(Utf8ToCp932(args[0]));
    std::string bytes;
    TByteWriter writer(bytes);
    builder.WriteCompiled(writer);
    // The list is read back from the bytes, so it shows exactly what the player loads.
    TKisoParser parser;
    TByteReader reader(bytes, "expression");
    parser.ReadCompiled(reader);
    for (const TOpeData& op : parser.Ops())
        std::printf("%s\n", Cp932ToUtf8(DescribeOperation(op)).c_str());
    for (unsigned char byte : bytes)
        std::printf("%02x", byte);
    std::printf("\n");
    return 0;
}

}  // namespace

KISOTOOL_COMMAND(kCommand);

}  // namespace kiso::tool
