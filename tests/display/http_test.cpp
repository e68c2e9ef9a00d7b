// HTTP components over a client whose transfers the test ends: the completion queue, the end
// event, the text, sources naming other components, and aborts.
#include "display/http.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "display/baselist.h"
#include "display/imagecontext.h"
#include "display_helpers.h"

namespace kiso {
namespace {

using testing::GetStr;
using testing::SetStr;

class TFakeClient final : public platform::IHttpClient {
  public:
    struct Transfer {
        std::string address;
        std::function<void()> finished;
        std::string body;
        bool alive = true;
    };

    class TTransfer final : public platform::IHttpTransfer {
      public:
        explicit TTransfer(Transfer& t) : t_(t) {}
        ~TTransfer() override { t_.alive = false; }
        std::string TakeBody() override { return t_.body; }

      private:
        Transfer& t_;
    };

    std::unique_ptr<platform::IHttpTransfer> Get(std::string address,
                                                 std::function<void()> finished) override {
        transfers.push_back(std::make_unique<Transfer>());
        transfers.back()->address = std::move(address);
        transfers.back()->finished = std::move(finished);
        return std::make_unique<TTransfer>(*transfers.back());
    }

    // The worker's end: what arrived, then the report.
    void Finish(size_t index, std::string body) {
        transfers[index]->body = std::move(body);
        transfers[index]->finished();
    }

    std::vector<std::unique_ptr<Transfer>> transfers;
};

class HttpTest : public ::testing::Test {
  protected:
    HttpTest() {
        context_.http = &client_;
        context_.http_done = &completions_;
        TImageContext::Attach(&list_, &context_);
    }

    TKisoObject& NewRequest(const std::string& name) {
        TKisoObject& http = *list_.CreateComponent(LT_HTTP);
        SetStr(http, PR_NAME, name);
        SetStr(http, PR_ONPLAYEND, "page:" + name);
        return http;
    }

    void StartOfTick(bool terminating = false) {
        DeliverHttpCompletions(list_, completions_, terminating);
    }

    TFakeClient client_;
    THttpCompletions completions_;
    TImageContext context_;
    TKisoBaseList list_;
};

// The end arrives through the queue at the start of a tick: the text is there from then on, and
// one event says so. While the transfer runs, the text is empty and new sources are ignored.
TEST_F(HttpTest, TheEndComesThroughTheQueue) {
    TKisoObject& http = NewRequest("net");
    SetStr(http, PR_SOURCE, "http://127.0.0.1/a");
    ASSERT_EQ(client_.transfers.size(), 1u);
    EXPECT_EQ(client_.transfers[0]->address, "http://127.0.0.1/a");
    EXPECT_EQ(GetStr(http, PR_SOURCE), "http://127.0.0.1/a");
    SetStr(http, PR_SOURCE, "http://127.0.0.1/b");
    EXPECT_EQ(client_.transfers.size(), 1u);

    client_.Finish(0, "a\r\nb\r\n\xA4\xA2");
    EXPECT_EQ(GetStr(http, PR_TEXT), "");  // not delivered yet
    EXPECT_EQ(list_.Events().Count(), 0u);
    StartOfTick();
    EXPECT_EQ(GetStr(http, PR_TEXT),
              "a\x01"
              "b\x01\x82\xA0");
    ASSERT_EQ(list_.Events().Count(), 1u);
    EXPECT_EQ(list_.Events().Entries().front().id, PR_ONPLAYEND);
    EXPECT_EQ(list_.Events().Entries().front().handler, "page:net");
    StartOfTick();
    EXPECT_EQ(list_.Events().Count(), 1u);

    // A new request clears what the old one received.
    SetStr(http, PR_SOURCE, "http://127.0.0.1/b");
    EXPECT_EQ(GetStr(http, PR_TEXT), "");
    EXPECT_EQ(client_.transfers.size(), 2u);
}

// "!" and a name: the address is what that request received, unless it is still fetching.
TEST_F(HttpTest, ASourceCanNameAnotherRequest) {
    TKisoObject& first = NewRequest("first");
    TKisoObject& second = NewRequest("second");
    SetStr(first, PR_SOURCE, "http://127.0.0.1/list");
    SetStr(second, PR_SOURCE, "!first");
    EXPECT_EQ(client_.transfers[1]->address, "");
    client_.Finish(1, "");
    client_.Finish(0, "http://127.0.0.1/next");
    StartOfTick();
    SetStr(second, PR_SOURCE, "!first");
    EXPECT_EQ(client_.transfers[2]->address, "http://127.0.0.1/next");
    client_.Finish(2, "");
    StartOfTick();
    SetStr(second, PR_SOURCE, "!nobody");
    EXPECT_EQ(client_.transfers[3]->address, "");
}

TEST_F(HttpTest, DestroyingARequestAbortsItsTransfer) {
    TKisoObject& http = NewRequest("net");
    SetStr(http, PR_SOURCE, "http://127.0.0.1/slow");
    list_.Release(http);
    EXPECT_FALSE(client_.transfers[0]->alive);
    // Its report may still arrive; nobody takes it.
    client_.transfers[0]->finished();
    StartOfTick();
    EXPECT_EQ(list_.Events().Count(), 0u);
}

TEST_F(HttpTest, NoEventWhileThePlayerStops) {
    TKisoObject& http = NewRequest("net");
    SetStr(http, PR_SOURCE, "http://127.0.0.1/a");
    client_.Finish(0, "x");
    StartOfTick(true);
    EXPECT_EQ(list_.Events().Count(), 0u);
    EXPECT_EQ(GetStr(http, PR_TEXT), "x");
}

TEST_F(HttpTest, WithoutAClientARequestFailsAtOnce) {
    context_.http = nullptr;
    TKisoObject& http = NewRequest("net");
    SetStr(http, PR_SOURCE, "http://127.0.0.1/a");
    EXPECT_EQ(list_.Events().Count(), 1u);
    EXPECT_EQ(GetStr(http, PR_TEXT), "");
}

}  // namespace
}  // namespace kiso
