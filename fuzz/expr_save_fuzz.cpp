#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/errors.h"
#include "expr/store.h"
#include "expr/varjson.h"

// The variable blocks of save data. The first byte picks the save version (so every version
// gate is reached) and which block is read; the rest either loads or raises EReadError leaving
// the store as it was. Whatever loads can be saved and reloaded.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kiso;
    if (size < 1) return 0;
    const bool status = data[0] & 0x80;
    const int32_t version = 100 + (data[0] & 0x3F);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    TParamHost host;
    TParamCollection params(host);
    bool created;
    params.Declare("keep", PT_INT, vsGlobal, created).SetInt(1);
    const std::string before = VariablesJson(params);
    try {
        TByteReader in(bytes, "fuzz");
        status ? params.LoadStatus(in, version) : params.LoadVariables(in, version);
    } catch (const EReadError&) {
        if (VariablesJson(params) != before) std::abort();
        return 0;
    }
    // A save may drop links whose targets are not in its block (a status or system variable);
    // from the first reload on, saving and reloading changes nothing.
    auto resave = [&](const std::string& block) {
        TParamCollection reloaded(host);
        TByteReader in(block, "resave");
        status ? reloaded.LoadStatus(in, 138) : reloaded.LoadVariables(in, 138);
        if (in.Remaining() != 0) std::abort();
        std::string out;
        TByteWriter writer(out);
        status ? reloaded.SaveStatus(writer) : reloaded.SaveVariables(writer);
        return out;
    };
    std::string saved;
    TByteWriter out(saved);
    status ? params.SaveStatus(out) : params.SaveVariables(out);
    const std::string second = resave(saved);
    if (resave(second).size() != second.size()) std::abort();
    return 0;
}
