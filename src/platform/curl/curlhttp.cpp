/*
 * Runs each HTTP GET on a worker thread of its own, started by the transfer's constructor. The
 * worker fills body_ through Write and then calls the finished callback on the worker thread,
 * whether the fetch ran, failed or was skipped for a non-HTTP address. TakeBody joins the worker
 * before moving the body out. The destructor sets the abort flag and wakes the wait so that the
 * join returns quickly. The client holds libcurl's global setup for its lifetime and gives each
 * transfer a copy of its limits.
 */
#include "platform/curl/curlhttp.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <thread>

namespace kiso::platform {
namespace {

constexpr int kPollMs = 1000;
constexpr long kMaxRedirects = 10;

// One transfer through a multi handle of its own, so that an abort can wake its worker out of
// the wait at once.
class TCurlTransfer final : public IHttpTransfer {
  public:
    TCurlTransfer(std::string address, const THttpLimits& limits, std::function<void()> finished)
        : address_(std::move(address)),
          limits_(limits),
          finished_(std::move(finished)),
          multi_(curl_multi_init()) {
        // Started last: worker_ is the final member, so every member the thread reads, abort_
        // included, is already built.
        worker_ = std::thread([this] { Run(); });
    }

    ~TCurlTransfer() override {
        abort_ = true;
        if (multi_) curl_multi_wakeup(multi_);
        Join();
        // The multi handle is cleaned up only after the join, once the worker no longer uses it.
        if (multi_) curl_multi_cleanup(multi_);
    }

    std::string TakeBody() override {
        Join();
        return std::move(body_);
    }

  private:
    void Join() {
        if (worker_.joinable()) worker_.join();
    }

    void Run() {
        if (multi_ && IsHttpAddress(address_)) Fetch();
        finished_();
    }

    void Fetch() {
        CURL* easy = curl_easy_init();
        if (!easy) return;
        SetOptions(easy);
        if (curl_multi_add_handle(multi_, easy) == CURLM_OK) {
            int running = 1;
            while (!abort_) {
                // Each turn drives the transfer and stops when nothing is running. It then waits
                // up to a second, or until the destructor's curl_multi_wakeup, before checking the
                // abort flag.
                if (curl_multi_perform(multi_, &running) != CURLM_OK || running == 0) break;
                if (curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr) != CURLM_OK) break;
            }
            curl_multi_remove_handle(multi_, easy);
        }
        curl_easy_cleanup(easy);
    }

    void SetOptions(CURL* easy) {
        curl_easy_setopt(easy, CURLOPT_URL, address_.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(limits_.connect_timeout_ms));
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.transfer_timeout_ms));
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &TCurlTransfer::Write);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    }

    // Keeps what fits under the limit; a body that goes past it ends the transfer there.
    static size_t Write(char* data, size_t size, size_t count, void* user) {
        auto* self = static_cast<TCurlTransfer*>(user);
        const size_t bytes = size * count;
        // Appends never take the body past the limit, so room cannot go below zero. Returning
        // fewer bytes than given makes libcurl end the transfer: with a limit of 100, a body of 90
        // and a chunk of 20, 10 bytes are kept and 0 is returned.
        const size_t room = self->limits_.max_body_bytes - self->body_.size();
        self->body_.append(data, std::min(bytes, room));
        return bytes <= room ? bytes : 0;
    }

    const std::string address_;
    const THttpLimits limits_;
    const std::function<void()> finished_;
    CURLM* const multi_;
    // Written by the worker only; read after it has been joined.
    std::string body_;
    std::atomic<bool> abort_{false};
    std::thread worker_;
};

class TCurlClient final : public IHttpClient {
  public:
    explicit TCurlClient(const THttpLimits& limits) : limits_(limits) {
        // Each client does the global setup, and its destructor undoes it.
        curl_global_init(CURL_GLOBAL_DEFAULT);
    }
    ~TCurlClient() override { curl_global_cleanup(); }

    std::unique_ptr<IHttpTransfer> Get(std::string address,
                                       std::function<void()> finished) override {
        return std::make_unique<TCurlTransfer>(std::move(address), limits_, std::move(finished));
    }

  private:
    const THttpLimits limits_;
};

}  // namespace

std::unique_ptr<IHttpClient> OpenCurlHttp(const THttpLimits& limits) {
    return std::make_unique<TCurlClient>(limits);
}

}  // namespace kiso::platform
