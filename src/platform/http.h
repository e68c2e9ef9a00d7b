#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace kiso::platform {

// One GET of an address into memory, run on a worker thread of its own.
class IHttpTransfer {
  public:
    virtual ~IHttpTransfer() = default;
    // What arrived (all of it, part of it when the transfer failed, nothing when it never
    // started). Waits for the worker first, so it is meant for after `finished` has run.
    virtual std::string TakeBody() = 0;
};

// Starts transfers. Destroying a transfer that still runs aborts it and returns promptly, without
// waiting for the server or the time-outs.
class IHttpClient {
  public:
    virtual ~IHttpClient() = default;
    // `finished` runs once, on the worker thread, when the transfer ends however it ends: done,
    // failed, timed out, aborted or refused. Addresses that are not http or https are refused.
    virtual std::unique_ptr<IHttpTransfer> Get(std::string address,
                                               std::function<void()> finished) = 0;
};

// The bounds of every transfer.
struct THttpLimits {
    int32_t connect_timeout_ms = 10000;
    int32_t transfer_timeout_ms = 30000;
    size_t max_body_bytes = size_t{16} << 20;
};

// Whether the address is one the client fetches: an http:// or https:// address (the scheme in
// any case).
bool IsHttpAddress(std::string_view address);

}  // namespace kiso::platform
