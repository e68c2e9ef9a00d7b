/*
 * Fetches an address on a worker thread and hands the result back at the frame's tick. Start asks
 * the image context's client for a transfer whose completion callback only posts the component's
 * handle to THttpCompletions. DeliverHttpCompletions later takes those handles, resolves each in
 * the list and calls TransferEnded, which moves the body into the data and raises the end event.
 * PR_TEXT then reads that data as converted, joined lines.
 */
#include "display/http.h"

#include <utility>

#include "base/jconvert.h"
#include "base/stringlists.h"
#include "display/baselist.h"
#include "display/imagecontext.h"

namespace kiso {

void THttpCompletions::Post(int32_t component) {
    const std::lock_guard lock(mutex_);
    components_.push_back(component);
}

std::vector<int32_t> THttpCompletions::Take() {
    const std::lock_guard lock(mutex_);
    // Swapping the vector out under the lock lets the ends be handled without holding it. Handles
    // posted meanwhile wait for the next take.
    return std::exchange(components_, {});
}

// Example: for "!feed", the HTTP component found under "feed" supplies its received data as the
// address. The result is empty when that component is missing, is of another kind, or is still
// fetching.
std::string TKisoHttp::AddressOf(const std::string& source) const {
    if (!source.starts_with('!')) return source;
    const TKisoBaseList* list = Owner();
    const TKisoObject* other =
        list ? list->FindComponent(std::string_view(source).substr(1)) : nullptr;
    if (!other || other->Kind() != LT_HTTP) return {};
    const auto& http = static_cast<const TKisoHttp&>(*other);
    return http.IsTransferring() ? std::string() : http.data_;
}

void TKisoHttp::Start(const std::string& source) {
    data_.clear();
    address_ = AddressOf(source);
    const TImageContext* context = TImageContext::Of(Owner());
    if (!context || !context->http || !context->http_done || Handle() == 0) {
        // Without a client the request fails at once.
        RaiseEvent(PR_ONPLAYEND);
        return;
    }
    THttpCompletions* completions = context->http_done;
    const int32_t handle = Handle();
    // The callback holds only the handle and the completions list, never the component. The
    // component is reached again through Resolve, and a handle that resolves to nothing or to
    // another kind is skipped.
    transfer_ = context->http->Get(address_, [completions, handle] { completions->Post(handle); });
}

void TKisoHttp::TransferEnded(bool terminating) {
    if (!transfer_) return;
    data_ = transfer_->TakeBody();
    transfer_.reset();
    if (!terminating) RaiseEvent(PR_ONPLAYEND);
}

std::string TKisoHttp::Text() const {
    if (IsTransferring() || data_.empty()) return {};
    // Example: a body holding the lines "a" and "b" becomes "a", 0x01, "b"; no separator follows
    // the last line.
    const std::string text = EucJpToShiftJis(data_);
    std::string joined;
    bool first = true;
    for (std::string_view line : SplitLines(text)) {
        if (!first) joined += '\x01';
        joined += line;
        first = false;
    }
    return joined;
}

bool TKisoHttp::GetProp(uint8_t id, TPropValue& value) const {
    switch (id) {
        case PR_SOURCE:
            value = PropText(address_);
            return true;
        case PR_ONPLAYEND:
            value = PropText(on_play_end_);
            return true;
        case PR_TEXT:
            value = PropText(Text());
            return true;
        default:
            return TKisoComponent::GetProp(id, value);
    }
}

bool TKisoHttp::SetProp(uint8_t id, const TPropValue& value) {
    switch (id) {
        case PR_SOURCE:
            if (!IsTransferring()) Start(value.s);
            return true;
        case PR_ONPLAYEND:
            on_play_end_ = value.s;
            return true;
        case PR_TEXT:
            return true;
        default:
            return TKisoComponent::SetProp(id, value);
    }
}

void DeliverHttpCompletions(TKisoBaseList& list, THttpCompletions& completions, bool terminating) {
    for (const int32_t handle : completions.Take()) {
        TKisoObject* object = list.Resolve(handle);
        if (object && object->Kind() == LT_HTTP)
            static_cast<TKisoHttp*>(object)->TransferEnded(terminating);
    }
}

}  // namespace kiso
