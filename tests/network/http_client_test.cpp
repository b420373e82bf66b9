// The engine's HTTP client against the development HTTP server: methods, statuses, time-outs, the
// request without a method and a request sent again from its own response operation.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "engine/base/MainThreadQueue.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "tests/support/LogCapture.h"
#include "tools/devserver/DevServer.h"

namespace {

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;

// The starting code of -100 matches no value the tests expect, so a field left unset cannot pass
// for a real answer.
struct Answer {
  long code = -100;
  bool succeed = false;
  std::string body;
  std::string error;
  std::string tag;
};

// The response target: records each answer; an optional hook runs inside the response operation.
class Receiver : public engine::Object {
 public:
  // Copies everything out of the response, so tests can check it after the response is gone. The
  // body is taken by its range rather than as a C string, which keeps zero bytes.
  void onResponse(HttpClient* client, HttpResponse* response) {
    Answer answer;
    answer.code = response->getResponseCode();
    answer.succeed = response->isSucceed();
    answer.body.assign(response->getResponseData().begin(), response->getResponseData().end());
    answer.error = response->getErrorBuffer();
    answer.tag = response->getHttpRequest()->getTag();
    answers.push_back(answer);
    // The answer is stored before the hook runs, so a hook that changes the request's address or
    // sends it again cannot alter what was recorded.
    if (hook) hook(client, response);
  }

  std::vector<Answer> answers;
  std::function<void(HttpClient*, HttpResponse*)> hook;
};

class HttpClientTest : public ::testing::Test {
 protected:
  // The time-outs are set for each test because TearDown destroys the client they belong to. One
  // second lets the read time-out case finish quickly.
  void SetUp() override {
    ASSERT_TRUE(server_.ok());
    HttpClient::getInstance()->setTimeoutForConnect(1);
    HttpClient::getInstance()->setTimeoutForRead(1);
  }
  // The order matters: the client stops first so that it queues nothing more, then the waiting
  // operations are dropped, and only then is the receiver they would call released.
  void TearDown() override {
    HttpClient::destroyInstance();
    engine::clearMainThreadQueue();
    receiver_->release();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }

  // The client holds its own reference to a request it was given, so the one from new is released
  // here. The body goes in with its size, so zero bytes inside it survive.
  void send(HttpRequest::Type type, const std::string& address, const std::string& body = "") {
    HttpRequest* request = new HttpRequest();
    request->setRequestType(type);
    request->setUrl(address);
    request->setTag("t");
    request->setRequestData(body.data(), body.size());
    request->setResponseCallback(receiver_, httpresponse_selector(Receiver::onResponse));
    HttpClient::getInstance()->send(request);
    request->release();
  }

  // Drains the engine thread's queue until count answers have come.
  bool waitAnswers(size_t count) {
    // The count is the total since the test began, not the number of new answers. After ten
    // seconds it returns false, so a lost answer fails the test instead of hanging it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (receiver_->answers.size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::drainMainThreadQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // A stall of 30 s is far longer than the 1 s read time-out, so the client gives up first.
  kvdev::DevServer server_{"httpserver.py", {"--stall", "30"}};
  Receiver* receiver_ = new Receiver();
  kvtest::LogCapture log_;
};

TEST_F(HttpClientTest, AnswersCarryStatusBodyAndTag) {
  struct Case {
    const char* name;
    HttpRequest::Type type;
    std::string path;
    std::string body;
    long code;
    bool succeed;
    std::string answer;
  };
  // The body with a zero byte is built with an explicit length of 3, since a plain literal would
  // end at the zero and leave just "a".
  const Case cases[] = {
      {"get", HttpRequest::Type::GET, "/hello", "", 200, true, "hello"},
      {"post keeps zero bytes", HttpRequest::Type::POST, "/echo", std::string("a\0b", 3), 200, true, std::string("a\0b", 3)},
      {"not found", HttpRequest::Type::GET, "/missing", "", 404, false, "not found"},
      {"server error", HttpRequest::Type::GET, "/status/500", "", 500, false, "status 500"},
  };
  // The receiver keeps earlier answers, so the number to wait for grows by one per case. Each case
  // waits before the next sends, which makes the last answer its own.
  size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    send(c.type, url(c.path), c.body);
    ASSERT_TRUE(waitAnswers(++count));
    const Answer& answer = receiver_->answers.back();
    EXPECT_EQ(answer.code, c.code);
    EXPECT_EQ(answer.succeed, c.succeed);
    EXPECT_EQ(answer.body, c.answer);
    EXPECT_EQ(answer.tag, "t");
  }
}

TEST_F(HttpClientTest, FailuresAnswerWithoutAStatus) {
  struct Case {
    const char* name;
    HttpRequest::Type type;
    std::string url;
    long code;
    const char* logFragment;
  };
  // A request without a method gives -1, while a transfer that ends without any HTTP status gives
  // 0. A null fragment means that the log is not checked.
  const Case cases[] = {
      {"no method", HttpRequest::Type::UNKNOWN, url("/hello"), -1, nullptr},
      {"read time-out", HttpRequest::Type::GET, url("/stall"), 0, "/stall failed"},
      {"not an HTTP scheme", HttpRequest::Type::GET, "file:///etc/hostname", 0, "file:///etc/hostname failed"},
  };
  size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, so a line logged by an earlier one cannot satisfy this check.
    log_.clear();
    auto started = std::chrono::steady_clock::now();
    send(c.type, c.url);
    ASSERT_TRUE(waitAnswers(++count));
    const Answer& answer = receiver_->answers.back();
    EXPECT_EQ(answer.code, c.code);
    EXPECT_FALSE(answer.succeed);
    EXPECT_TRUE(answer.body.empty());
    EXPECT_FALSE(answer.error.empty());
    // The 1 s read time-out ends it, far below the 30 s stall, with room for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    if (c.logFragment) {
      EXPECT_TRUE(log_.contains(c.logFragment));
    }
  }
}

TEST_F(HttpClientTest, RequestCanBeSentAgainFromItsOwnResponse) {
  // The address check ends the chain: the first answer is for /status/404 and triggers the second
  // send, the next is for /hello and triggers none.
  receiver_->hook = [this](HttpClient* client, HttpResponse* response) {
    HttpRequest* request = response->getHttpRequest();
    if (request->getUrl() == url("/status/404")) {
      request->setUrl(url("/hello"));
      client->send(request);
    }
  };
  send(HttpRequest::Type::GET, url("/status/404"));
  ASSERT_TRUE(waitAnswers(2));
  EXPECT_EQ(receiver_->answers[0].code, 404);
  EXPECT_EQ(receiver_->answers[1].code, 200);
  EXPECT_EQ(receiver_->answers[1].body, "hello");
}

TEST_F(HttpClientTest, StoppingFreesResponsesNotYetDeliveredAndEndsATransferInProgress) {
  HttpClient::getInstance()->setTimeoutForRead(600);  // the stall must end by the stop, not by this
  // Unlike send, this keeps the caller's reference, so the test can watch the count and must
  // release both requests itself.
  auto make = [this](const std::string& path) {
    HttpRequest* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(url(path));
    request->setResponseCallback(receiver_, httpresponse_selector(Receiver::onResponse));
    HttpClient::getInstance()->send(request);
    return request;
  };
  HttpRequest* answered = make("/hello");
  HttpRequest* stalled = make("/stall");
  // Ours, the client's and, once performed, the waiting response's.
  auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The queue is deliberately not drained in this loop, so the finished response stays in it and
  // holds the third reference.
  while (answered->retainCount() < 3 && std::chrono::steady_clock::now() < guard)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_EQ(answered->retainCount(), 3u);
  // The worker has moved on to the stalled request: queued or in progress, the stop ends it.

  HttpClient::destroyInstance();
  engine::clearMainThreadQueue();
  // The count falls from 3 to 1: the references of the client and of the undelivered response are
  // gone, and the test's own remains.
  EXPECT_EQ(answered->retainCount(), 1u);
  EXPECT_EQ(stalled->retainCount(), 1u);
  EXPECT_TRUE(receiver_->answers.empty()) << "nothing is delivered after the stop";
  answered->release();
  stalled->release();
}

}  // namespace
