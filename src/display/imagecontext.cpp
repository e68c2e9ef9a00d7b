/*
 * Stores a base list's image context on the list and reads it back; a null list sets nothing and
 * gives nullptr.
 */
#include "display/imagecontext.h"

#include "display/baselist.h"

namespace kiso {

void TImageContext::Attach(TKisoBaseList* list, TImageContext* context) {
    if (list) list->SetImageContext(context);
}

TImageContext* TImageContext::Of(const TKisoBaseList* list) {
    return list ? list->ImageContext() : nullptr;
}

}  // namespace kiso
