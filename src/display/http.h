#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "display/kitems.h"
#include "platform/http.h"

namespace kiso {

// The HTTP components whose transfers have ended, posted from the transfers' worker threads and
// taken by the frame at the start of its tick.
class THttpCompletions {
  public:
    void Post(int32_t component);
    std::vector<int32_t> Take();

  private:
    std::mutex mutex_;
    std::vector<int32_t> components_;
};

// Kind 7: fetches one address, given in PR_SOURCE, on a worker thread and offers what arrived as
// text in PR_TEXT; PR_ONPLAYEND is raised when the transfer has ended, whether it worked or not.
// Only save data makes one; nothing of its own is saved.
class TKisoHttp : public TKisoComponent {
  public:
    using TKisoComponent::TKisoComponent;
    uint8_t Kind() const override { return LT_HTTP; }

    bool IsTransferring() const { return transfer_ != nullptr; }
    // Takes what the ended transfer received and raises the end event, unless the player is
    // stopping.
    void TransferEnded(bool terminating);

    bool GetProp(uint8_t id, TPropValue& value) const override;
    bool SetProp(uint8_t id, const TPropValue& value) override;

  private:
    void Start(const std::string& source);
    // The address a source names: the source itself, or after "!" the data another HTTP component
    // received (empty when it has none, or is still fetching).
    std::string AddressOf(const std::string& source) const;
    // The received bytes as Shift-JIS lines joined by the byte 0x01.
    std::string Text() const;

    std::string address_;
    std::string data_;
    std::string on_play_end_;
    // Freeing a transfer that still runs aborts it.
    std::unique_ptr<platform::IHttpTransfer> transfer_;
};

// Hands the ended transfers of the list's HTTP components their ends.
void DeliverHttpCompletions(TKisoBaseList& list, THttpCompletions& completions, bool terminating);

}  // namespace kiso
