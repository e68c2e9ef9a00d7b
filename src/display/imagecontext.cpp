#include "display/imagecontext.h"

#include <map>

namespace kiso {

namespace {

std::map<const TKisoBaseList*, TImageContext*>& Attachments() {
    static std::map<const TKisoBaseList*, TImageContext*> attachments;
    return attachments;
}

}  // namespace

void TImageContext::Attach(const TKisoBaseList* list, TImageContext* context) {
    if (context)
        Attachments()[list] = context;
    else
        Attachments().erase(list);
}

TImageContext* TImageContext::Of(const TKisoBaseList* list) {
    const auto& attachments = Attachments();
    const auto it = attachments.find(list);
    return it != attachments.end() ? it->second : nullptr;
}

}  // namespace kiso
