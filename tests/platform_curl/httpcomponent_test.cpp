// HTTP components over the libcurl client and servers this test starts on 127.0.0.1: what the
// frame sees of a page, a refusal, a stall.
#include <gtest/gtest.h>
#include <iconv.h>

#include <chrono>
#include <thread>

#include "display/baselist.h"
#include "display/http.h"
#include "display/imagecontext.h"
#include "platform/curl/curlhttp.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using namespace std::chrono_literals;
using test::HttpResponse;
using test::THttpTestServer;

// glibc's conversion of UTF-8 text, for fixtures.
std::string Iconv(const std::string& text, const char* to) {
    iconv_t cd = iconv_open(to, "UTF-8");
    std::string out(text.size() * 4, '\0');
    char* in_at = const_cast<char*>(text.data());
    char* out_at = out.data();
    size_t in_left = text.size(), out_left = out.size();
    const size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
    iconv_close(cd);
    EXPECT_NE(done, static_cast<size_t>(-1)) << to;
    out.resize(out.size() - out_left);
    return out;
}

// HTTP components over the real client: what the frame sees.
class HttpComponentTest : public ::testing::Test {
  protected:
    HttpComponentTest() {
        context_.http = client_.get();
        context_.http_done = &completions_;
        TImageContext::Attach(&list_, &context_);
    }

    TKisoObject& Request(const std::string& address) {
        TKisoObject& http = *list_.CreateComponent(LT_HTTP);
        http.SetProp(PR_ONPLAYEND, PropText("page:done"));
        http.SetProp(PR_SOURCE, PropText(address));
        return http;
    }

    // Ticks (the start of each delivering the ended transfers) until the request has ended.
    void TickUntilEnded(const TKisoObject& http) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        do {
            std::this_thread::sleep_for(5ms);
            DeliverHttpCompletions(list_, completions_, false);
        } while (static_cast<const TKisoHttp&>(http).IsTransferring() &&
                 std::chrono::steady_clock::now() < deadline);
    }

    std::string Text(const TKisoObject& http) { return GetPropertyById(http, PR_TEXT).s; }

    std::unique_ptr<platform::IHttpClient> client_ = platform::OpenCurlHttp();
    THttpCompletions completions_;
    TImageContext context_;
    TKisoBaseList list_;
};

// An EUC-JP page with CR LF line ends arrives as the CP932 text of its lines joined by 0x01,
// and one event.
TEST_F(HttpComponentTest, AnEucJpPageArrivesAsShiftJisLines) {
    const std::string lines[] = {"こんにちは、世界", "ｶﾀｶﾅ と ABC", "最後の行"};
    std::string euc, expected;
    for (const std::string& line : lines) {
        euc += Iconv(line, "EUC-JP") + "\r\n";
        expected += (expected.empty() ? "" : "\x01") + Iconv(line, "CP932");
    }
    THttpTestServer server(HttpResponse(euc));
    TKisoObject& http = Request(server.Url("/page.txt"));
    EXPECT_EQ(Text(http), "");
    TickUntilEnded(http);
    EXPECT_EQ(Text(http), expected);
    EXPECT_EQ(list_.Events().Count(), 1u);
    for (int i = 0; i < 5; ++i)
        DeliverHttpCompletions(list_, completions_, false);
    EXPECT_EQ(list_.Events().Count(), 1u);
}

TEST_F(HttpComponentTest, ARefusedPortGivesOneEventToo) {
    TKisoObject& http =
        Request("http://127.0.0.1:" + std::to_string(THttpTestServer::ClosedPort()) + "/");
    TickUntilEnded(http);
    EXPECT_EQ(Text(http), "");
    EXPECT_EQ(list_.Events().Count(), 1u);
}

TEST_F(HttpComponentTest, AFileAddressIsRefused) {
    test::TempDir dir;
    dir.Write("secret.txt", "secret");
    TKisoObject& http = Request("file://" + dir.File("secret.txt"));
    TickUntilEnded(http);
    EXPECT_EQ(Text(http), "");
    EXPECT_EQ(list_.Events().Count(), 1u);
}

// Destroying a request whose server never answers does not wait for the server, nor for the
// time-outs (10 s to connect, 30 s in all).
TEST_F(HttpComponentTest, DestroyingAStalledRequestReturnsAtOnce) {
    THttpTestServer stalled("", true);
    TKisoObject& http = Request(stalled.Url());
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (stalled.Connections() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(stalled.Connections(), 1);
    const auto start = std::chrono::steady_clock::now();
    list_.Release(http);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
}  // namespace kiso
