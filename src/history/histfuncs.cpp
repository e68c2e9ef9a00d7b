/*
 * Registers three script functions that look up a history format by the name in their first
 * argument; each lambda captures formats by reference. An unknown name gives 0 from both getters
 * and a false flag from the setter, which then changes nothing.
 */
#include "history/histfuncs.h"

#include "expr/store.h"
#include "expr/sysfunc_args.h"

namespace kiso {

void RegisterHistoryFunctions(TSysFuncMan& funcs, TKisoHistoryFormatManager& formats) {
    RegisterFunctions(funcs, {
                                 {"GetHistoryCount",
                                  [&formats](TParamCollectionItem& dest, TCallArgs& a) {
                                      const TKisoHistoryFormat* format = formats.Find(a.Str(0));
                                      // Total() is the entry count in page mode but the pixel
                                      // height in height mode, so the answer's unit follows the
                                      // format's mode.
                                      dest.SetInt(format ? format->History.Total() : 0);
                                  }},
                                 {"GetHistoryMaxCount",
                                  [&formats](TParamCollectionItem& dest, TCallArgs& a) {
                                      const TKisoHistoryFormat* format = formats.Find(a.Str(0));
                                      dest.SetInt(format ? format->History.MaxCount : 0);
                                  }},
                                 {"SetHistoryMaxCount",
                                  [&formats](TParamCollectionItem& dest, TCallArgs& a) {
                                      TKisoHistoryFormat* format = formats.Find(a.Str(0));
                                      // Stored as given; a value of 0 or below makes Commit trim
                                      // nothing.
                                      if (format) format->History.MaxCount = a.Int(1);
                                      dest.SetFlag(format ? 1 : 0);
                                  }},
                             });
}

}  // namespace kiso
