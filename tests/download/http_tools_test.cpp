// HttpTools from a script against the development HTTP server: the answer's code, tag and body
// reach the handler, the request kinds choose the method, and each send's reference is given back.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/base/MainThreadQueue.h"
#include "engine/network/HttpClient.h"
#include "engine/script/LuaStack.h"
#include "framework/orvane/download/HttpTools.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "tests/support/Bindings.h"
#include "tests/support/LuaFixture.h"
#include "tools/devserver/DevServer.h"

namespace {

// Each test drives HttpTools through Lua: the handler set in SetUp appends to the global table
// answers, and waitAnswers polls that table while draining the main-thread queue on the test's own
// thread.
class HttpToolsTest : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    kvtest::openBindings({kvlua_open_orvane_download_lua});
    KvScriptManager::shareScriptManager();
    LuaFixture::SetUp();
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    ASSERT_TRUE(server_.ok());
    // Two seconds is well under the ten that waitAnswers allows, so a stalled connection can time
    // out before the wait gives up.
    engine::HttpClient::getInstance()->setTimeoutForConnect(2);
    engine::HttpClient::getInstance()->setTimeoutForRead(2);
    run("answers = {}\n"
        "tools = HttpTools:new()\n"
        "tools:registLuaCallBack(function(code, tag, body) answers[#answers + 1] = {code, tag, body} end)");
  }
  void TearDown() override {
    // The tools object is released while the Lua state that holds its handler still exists;
    // LuaFixture::TearDown comes last.
    run("tools:release(); tools = nil");
    engine::HttpClient::destroyInstance();
    engine::clearMainThreadQueue();
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    LuaFixture::TearDown();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(server_.port()) + path; }

  // Waits for exactly count answers in total since SetUp, not for count new ones. A surplus answer
  // never matches and ends in false at the deadline.
  bool waitAnswers(int count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (eval("#answers") != std::to_string(count)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::drainMainThreadQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // As a member it is constructed before SetUp, which checks it, and outlives TearDown, so the
  // client is destroyed while the server still exists.
  kvdev::DevServer server_{"httpserver.py"};
};

TEST_F(HttpToolsTest, AnswersReachTheHandlerWithCodeTagAndBody) {
  struct Case {
    const char* name;
    std::string path;
    const char* type;
    std::string body;  // Lua expression
    std::string code;
    std::string answer;  // Lua expression compared with the body received
    // Evaluated in the same chunk as the local body, so the default is Lua's own byte count: 3 for
    // 'a\0b', where a C string length would stop at 1.
    std::string length = "#body";  // Lua expression
  };
  const Case cases[] = {
      {"get", "/hello", "kTypeGet", "''", "200", "'hello'"},
      {"post sends its body, zero bytes and all", "/echo", "kTypePost", "'a\\0b'", "200", "'a\\0b'"},
      {"get sends no body", "/echo", "kTypeGet", "'ignored'", "200", "''"},
      {"not found", "/missing", "kTypeGet", "''", "404", "'not found'"},
      {"unknown kind: no method", "/hello", "5", "''", "-1", "''"},
      {"a length past the body sends the body only", "/echo", "kTypePost", "'ab'", "200", "'ab'", "1e6"},
      {"a shorter length sends that much", "/echo", "kTypePost", "'abcd'", "200", "'ab'", "2"},
  };
  int count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run("local body = " + c.body + "\ntools:send('" + url(c.path) + "', " + c.type + ", 'tag" + std::to_string(count) +
        "', body, " + c.length + ")");
    // Waiting before the next send keeps one request in flight, so the answer's index identifies
    // its case. Tags count from 0 and Lua from 1: the first pass sends tag0, raises count to 1 and
    // reads answers[1].
    ASSERT_TRUE(waitAnswers(++count));
    const std::string last = "answers[" + std::to_string(count) + "]";
    EXPECT_EQ(eval(last + "[1]"), c.code);
    EXPECT_EQ(eval(last + "[2]"), "tag" + std::to_string(count - 1));
    // The comparison runs inside Lua, so a body with a zero byte is compared whole and just the
    // word true crosses into C++.
    EXPECT_EQ(eval(last + "[3] == " + c.answer), "true") << eval(last + "[3]");
  }
  // Every send's reference came back with its answer.
  EXPECT_EQ(eval("tools:retainCount()"), "1");
}

TEST_F(HttpToolsTest, LogsLeaveOutTheQueryAndTheSharedInstanceIsOne) {
  run("tools:send('" + url("/echo?session=secret") + "', kTypeGet, 't', '', 0)");
  ASSERT_TRUE(waitAnswers(1));
  // The echoed query proves that it did reach the server, so its absence from the log below is not
  // due to a request sent without it.
  EXPECT_EQ(eval("answers[1][3]"), "session=secret");
  EXPECT_TRUE(log_.has("HttpTools::send http url " + url("/echo") + " type = 1 tag =t "));
  EXPECT_TRUE(log_.has("HttpTools::requestCallBack http state:200"));
  EXPECT_FALSE(log_.contains("secret"));
  EXPECT_EQ(eval("rawequal(HttpTools:getInstance(), HttpTools:getInstance())"), "true");
  EXPECT_EQ(eval("kTypePost .. ',' .. kTypeGet"), "0,1");
}

TEST_F(HttpToolsTest, ReplacedAndDestroyedHandlersAreFreed) {
  HttpTools* tools = new HttpTools();
  // The returned id belongs to the handler still installed after the replacement; it must stay
  // registered until the release below drops the object's one reference.
  const int second = expectReplacementFrees([&](engine::ScriptHandler h) { tools->registLuaCallBack(std::move(h)); });
  tools->release();
  EXPECT_FALSE(isRegistered(second));
}

}  // namespace
