// The libcurl client against servers this test starts on 127.0.0.1: bodies, refusals, stalls,
// the bounds.
#include "platform/curl/curlhttp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "support/http_server.h"
#include "support/temp_dir.h"

namespace kiso {
namespace {

using namespace std::chrono_literals;
using test::HttpResponse;
using test::THttpTestServer;

// One GET through the client; answers the body once the transfer reported its end.
std::string Fetch(platform::IHttpClient& client, const std::string& address) {
    std::atomic<int> ends{0};
    auto transfer = client.Get(address, [&ends] { ++ends; });
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (ends == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(ends, 1) << address;
    return transfer->TakeBody();
}

TEST(CurlHttp, FetchesABody) {
    THttpTestServer server(HttpResponse("hello\r\nworld"));
    auto client = platform::OpenCurlHttp();
    EXPECT_EQ(Fetch(*client, server.Url("/a.txt")), "hello\r\nworld");
    EXPECT_EQ(Fetch(*client, server.Url()), "hello\r\nworld");
}

// Only http and https: other schemes are refused without a connection, directly or through a
// redirect.
TEST(CurlHttp, OnlyHttpAndHttpsAreFetched) {
    test::TempDir dir;
    dir.Write("secret.txt", "secret");
    THttpTestServer server(
        HttpResponse("", "302 Found\r\nLocation: file://" + dir.File("secret.txt")));
    auto client = platform::OpenCurlHttp();
    EXPECT_EQ(Fetch(*client, "file://" + dir.File("secret.txt")), "");
    EXPECT_EQ(Fetch(*client, "ftp://127.0.0.1:" + std::to_string(server.Port()) + "/x"), "");
    EXPECT_EQ(Fetch(*client, "gopher://127.0.0.1:" + std::to_string(server.Port()) + "/"), "");
    EXPECT_EQ(server.Connections(), 0);
    EXPECT_EQ(Fetch(*client, server.Url("/moved")), "");
    EXPECT_EQ(server.Connections(), 1);
    for (const char* address : {"http://a", "HTTPS://a", "Http://a"})
        EXPECT_TRUE(platform::IsHttpAddress(address)) << address;
    for (const char* address : {"", "http:/a", "file:///a", "ftp://a", "httpx://a", " http://a"})
        EXPECT_FALSE(platform::IsHttpAddress(address)) << address;
}

TEST(CurlHttp, RefusedAndStalledTransfersEnd) {
    auto client = platform::OpenCurlHttp({2000, 300, 1 << 20});
    EXPECT_EQ(
        Fetch(*client, "http://127.0.0.1:" + std::to_string(THttpTestServer::ClosedPort()) + "/"),
        "");
    // The transfer time-out ends a server that never answers.
    THttpTestServer stalled("", true);
    EXPECT_EQ(Fetch(*client, stalled.Url()), "");
}

TEST(CurlHttp, TheBodyIsBounded) {
    THttpTestServer server(HttpResponse(std::string(5000, 'x')));
    auto client = platform::OpenCurlHttp({2000, 5000, 1000});
    EXPECT_EQ(Fetch(*client, server.Url()), std::string(1000, 'x'));
}

}  // namespace
}  // namespace kiso
