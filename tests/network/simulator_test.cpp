// The game simulator driven from a script against the development servers: the connect handler,
// observers by message id, the message factory, the frames it sends, HTTP with fallback addresses.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "engine/base/MainThreadQueue.h"
#include "engine/network/HttpClient.h"
#include "framework/orvane/game/KvPriorityNotificationCenter.h"
#include "framework/orvane/net/ActionEventBase.h"
#include "framework/orvane/net/KvCommunicationListener.h"
#include "framework/orvane/net/KvGameSimulator.h"
#include "framework/orvane/net/KvHttpResponseListener.h"
#include "framework/orvane/net/KvSocketCommService.h"
#include "framework/orvane/net/MessageFacotry.h"
#include "framework/orvane/net/Network.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "framework/orvane/stream/BinaryWriterNet.h"
#include "tests/support/Bindings.h"
#include "tests/support/LuaFixture.h"
#include "tests/support/TempDir.h"
#include "tools/devserver/DevServer.h"

namespace {

// Counts how often the factory's event is asked to decode a message. It reads nothing from the
// reader.
class CountingEvent : public ActionEventBase {
 public:
  void unpackFromBuffer(iBinaryReader*) override { ++unpacked; }
  int unpacked = 0;
};

// Takes both listener roles and records what arrives. An HTTP answer becomes one line of status,
// tag and body, such as "200 a hello", so a case can compare it whole.
class Listeners : public KvCommunicationListener, public KvHttpResponseListener {
 public:
  void handleRecv(ActionEventBase* event) override { received.push_back(event->getMessageId()); }
  void handleHttpResponse(int status, const char* tag, const char* body) override {
    answers.push_back(std::to_string(status) + " " + tag + " " + body);
  }
  std::vector<int> received;
  std::vector<std::string> answers;
};

class SimulatorTest : public kvtest::LuaFixture {
 protected:
  // The script engine belongs to the base fixture, so it is installed only after the base SetUp
  // has run. The simulator is created after both servers are known to be up.
  void SetUp() override {
    kvtest::openBindings({kvlua_open_orvane_net_lua, kvlua_open_orvane_game_lua, kvlua_open_orvane_stream_lua});
    KvScriptManager::shareScriptManager();
    LuaFixture::SetUp();
    // The notification centre reaches scripts through the installed script engine, as in the game.
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    KvSocketCommService::setConnectTimeout(2000);
    Network::setProbeTimeout(1000);
    ASSERT_TRUE(game_.ok());
    ASSERT_TRUE(http_.ok());
    simulator_ = KvGameSimulator::sharedGameSimulator();
    // The simulator is handed the address of a fixture member, so it must be purged before the
    // fixture goes; TearDown does that.
    simulator_->setCommunicationListener(&listeners_);
    simulator_->setHttpResponseListener(&listeners_);
    // These are Lua globals because each later chunk and the callbacks share them: codes collects
    // what the connection handler gets, seen what the observers note.
    run("sim = KvGameSimulator:sharedGameSimulator(); codes = {}; seen = {}");
  }
  // Whatever may hold script handlers or queue work goes before the Lua state does. The client is
  // destroyed before the queue is cleared, so it cannot add to it afterwards. The purge goes
  // through the class rather than simulator_, which a test may already have set to null.
  void TearDown() override {
    KvGameSimulator::purgeGameSimulator();
    KvPriorityNotificationCenter::purgePriorityNotificationCenter();
    engine::HttpClient::destroyInstance();
    engine::clearMainThreadQueue();
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    LuaFixture::TearDown();
  }

  std::string port() const { return std::to_string(game_.port()); }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(http_.port()) + path; }

  // Ticks the simulator (and drains HTTP answers) until the Lua expression is true.
  bool tickUntil(const std::string& condition) {
    // The result is compared as text, so the expression must give a boolean. Conditions such as
    // "#seen == 2" are exact: if one pass takes the count to 3, the condition stays false and the
    // wait fails after ten seconds.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (eval(condition) != "true") {
      if (std::chrono::steady_clock::now() > deadline) return false;
      simulator_->tick();
      engine::drainMainThreadQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // HTTP answers come through the main thread queue alone, so the simulator is not ticked here.
  // The count is the total since the test began.
  bool waitAnswers(size_t count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (listeners_.answers.size() < count) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      engine::drainMainThreadQueue();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

  // Reads the whole log again on each call, so the result holds the frames received since the
  // server started, one line of hex each.
  std::vector<std::string> wire() const {
    std::vector<std::string> lines;
    std::ifstream in(wireLog_);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // The declaration order matters: the log path is built from the folder and the server's
  // arguments from the path. Destruction runs backwards, so the server goes before the folder.
  kvtest::TempDir dir_;
  std::string wireLog_ = dir_.path() + "/wire.log";
  // Message 0x0101 is answered with the string "welcome", as scripts/devservers does for the sample.
  kvdev::DevServer game_{"gameserver.py", {"--wire-log", wireLog_, "--reply", "0x0101=000777656c636f6d65"}};
  kvdev::DevServer http_{"httpserver.py"};
  KvGameSimulator* simulator_ = nullptr;
  Listeners listeners_;
};

TEST_F(SimulatorTest, ScriptConnectsSendsAndObservesMessages) {
  // Nothing works before the connection exists.
  EXPECT_EQ(eval("sim:tcpConnect('127.0.0.1', " + port() + ", function(code) codes[#codes + 1] = code end)"), "false");
  // Before the service is enabled there is no writer to hand out, and the script gets nil.
  EXPECT_EQ(eval("sim:getBinaryWriter(5)"), "nil");
  EXPECT_EQ(eval("sim:isTcpConnect()"), "false");

  run("sim:enableTcpCommService(); sim:enableTcpCommService()");
  // Observers by message id, in registration order; those of one id read on, each from where the
  // one before stopped.
  run("local center = KvPriorityNotificationCenter:sharedPriorityNotificationCenter()\n"
      "center:addObserver(5, function(reader) seen[#seen + 1] = 'first' end)\n"
      "center:addObserver(5, function(reader) seen[#seen + 1] = 'second' end)\n"
      "center:addObserver(6, function(reader) seen[#seen + 1] = 'level ' .. StreamDataAdapter:ReadInt(reader) end)\n"
      "center:addObserver(6, function(reader) seen[#seen + 1] = 'name ' .. StreamDataAdapter:ReadStr(reader) end)\n"
      "center:addObserver(-2, function(reader) seen[#seen + 1] = 'minus two' end)");
  // The pointer is kept so that the test can read the count later: it stays 0 while a connection
  // handler is set and becomes 1 once the handler is removed.
  CountingEvent* factoryEvent = new CountingEvent();
  MessageFacotry::sharedMessageFacotry()->addMessage(5, factoryEvent);

  EXPECT_EQ(eval("sim:tcpConnect('127.0.0.1', " + port() + ", function(code) codes[#codes + 1] = code end)"), "true");
  // A true result from tcpConnect means only that the attempt has begun. Its outcome reaches the
  // handler during a later tick, with 0 for success.
  ASSERT_TRUE(tickUntil("#codes == 1"));
  EXPECT_EQ(eval("codes[1]"), "0");
  EXPECT_EQ(eval("sim:isTcpConnect()"), "true");

  // A message without fields, echoed: observers in registration order; the handler keeps it from
  // the factory.
  EXPECT_EQ(eval("sim:sendTcpActionEventInLua(sim:getBinaryWriter(5))"), "true");
  ASSERT_TRUE(tickUntil("#seen == 2"));
  EXPECT_EQ(eval("seen[1] .. ',' .. seen[2]"), "first,second");
  // The first two bytes, 0003, count the three that follow: a zero byte and the id 0005.
  EXPECT_EQ(wire(), std::vector<std::string>{"0003000005"});
  EXPECT_EQ(factoryEvent->unpacked, 0);

  // Fields written and read by the script through StreamDataAdapter.
  run("local w = sim:getBinaryWriter(6); StreamDataAdapter:WriteInt(w, -7); StreamDataAdapter:WriteStr(w, 'hero');"
      "sent = sim:sendTcpActionEventInLua(w)");
  EXPECT_EQ(eval("sent"), "true");
  ASSERT_TRUE(tickUntil("#seen == 4"));
  EXPECT_EQ(eval("seen[3] .. ',' .. seen[4]"), "level -7,name hero");
  // The length 000d is 13: a zero byte, two for the id 0006, four for -7 as fffffff9, two for the
  // string length 0004 and four for "hero".
  EXPECT_EQ(wire().back(), "000d000006fffffff900046865726f");

  // Without a handler the factory's event decodes it and the communication listener gets it.
  run("sim:setTpcConnectionHandler(nil)");
  EXPECT_EQ(eval("sim:sendTcpActionEventInLua(sim:getBinaryWriter(5))"), "true");
  // The two observers of id 5 run here as well, which takes seen from 4 to 6, so removing the
  // handler does not switch them off.
  ASSERT_TRUE(tickUntil("#seen == 6"));
  EXPECT_EQ(factoryEvent->unpacked, 1);
  // A single entry, although id 5 came twice: the first message arrived while the handler was set
  // and did not reach this listener.
  EXPECT_EQ(listeners_.received, std::vector<int>{5});

  // An id past 0x7FFF is posted as a negative number.
  run("sim:setTpcConnectionHandler(function(code) codes[#codes + 1] = code end)");
  // As a signed 16-bit number 0xFFFE is 65534 - 65536 = -2, the id of the last observer. The
  // writer is not kept, because the send with a null event sends the message it began.
  simulator_->getBinaryWriter(0xFFFE);
  EXPECT_TRUE(simulator_->sendTcpActionEventInLua(nullptr));
  ASSERT_TRUE(tickUntil("#seen == 7"));
  EXPECT_EQ(eval("seen[7]"), "minus two");

  // The server closing calls the handler with libcurl's receive error; a disconnect calls nothing.
  simulator_->getBinaryWriter(0x7F00)->WriteRawData("close", 5);
  EXPECT_TRUE(simulator_->sendTcpActionEventInLua(nullptr));
  ASSERT_TRUE(tickUntil("#codes == 2"));
  EXPECT_EQ(eval("codes[2]"), "56");
  // After the close a send is refused, yet the same simulator can connect again without being
  // enabled anew.
  EXPECT_EQ(eval("sim:sendTcpActionEventInLua(sim:getBinaryWriter(5))"), "false");
  EXPECT_EQ(eval("sim:tcpConnect('127.0.0.1', " + port() + ", function(code) codes[#codes + 1] = code end)"), "true");
  ASSERT_TRUE(tickUntil("#codes == 3"));
  run("sim:tcpDisConnect()");
  // The absence of a call cannot be waited for, so the simulator is ticked for at least 100 ms to
  // give an unwanted one time to show.
  for (int i = 0; i < 20; ++i) {
    simulator_->tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Three codes in all: the first connect, the server's close and the second connect.
  EXPECT_EQ(eval("#codes"), "3");
  EXPECT_EQ(eval("sim:isTcpConnect()"), "false");
}

TEST_F(SimulatorTest, HttpAnswersAndFallbackAddresses) {
  struct Case {
    const char* name;
    std::string code;
    std::string expected;
  };
  // The last argument is the fallback address, and an empty one means none. The answer keeps the
  // request's tag whichever address gave it. For a post, the shorter of the given length and the
  // data counts: 99 with "abc" sends three bytes, 2 sends "ab".
  const Case cases[] = {
      {"get", "sim:sendGetHttpRequest('" + url("/hello") + "', 'a', '')", "200 a hello"},
      {"404 retried on the fallback",
       "sim:sendGetHttpRequest('" + url("/status/404") + "', 'b', '" + url("/hello") + "')", "200 b hello"},
      {"fallback fails too",
       "sim:sendGetHttpRequest('" + url("/status/404") + "', 'c', '" + url("/status/503") + "')",
       "503 c status 503"},
      {"fallback used once", "sim:sendGetHttpRequest('" + url("/status/404") + "', 'c', '')", "404 c status 404"},
      {"post body cut to the data given",
       "sim:sendPostHttpReuqest('" + url("/echo") + "', 'abc', 99, 'd', '')", "200 d abc"},
      {"post length shorter than the data", "sim:sendPostHttpReuqest('" + url("/echo") + "', 'abc', 2, 'e', '')",
       "200 e ab"},
  };
  size_t count = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c.code);
    ASSERT_TRUE(waitAnswers(++count));
    EXPECT_EQ(listeners_.answers.back(), c.expected);
  }
  // Requests that lack what they need send nothing.
  run("sim:sendPostHttpReuqest('" + url("/echo") + "', 'abc', 0, 'f', '')");
  run("sim:sendGetHttpRequest('" + url("/hello") + "', nil, '')");
  // This valid request serves as a marker. The six cases have answered, so the seventh answer must
  // be its own; an answer to either request above would be counted in its place.
  run("sim:sendGetHttpRequest('" + url("/hello") + "', 'g', '')");
  ASSERT_TRUE(waitAnswers(count + 1));
  EXPECT_EQ(listeners_.answers.back(), "200 g hello");
}

TEST_F(SimulatorTest, SampleGreetsTheServerAndLogsTheAnswer) {
  // The module is kept in a Lua global so that the later chunks can reach it. KV_SOURCE_DIR is a
  // string literal that joins with its neighbours when compiled.
  run("connect = dofile('" KV_SOURCE_DIR "/sample/base/loginScript/game/connect.lua')");
  EXPECT_EQ(eval("connect.greet('127.0.0.1')"), "false");
  EXPECT_TRUE(log_.contains("no game server"));
  // The server is passed as host and port in one string under game.args. The connecting flag is
  // set at once and drops after later ticks, when the reply is in.
  run("game = {args = {server = '127.0.0.1:" + port() + "'}}; connect.start(game)");
  EXPECT_EQ(eval("game.connecting"), "true");
  ASSERT_TRUE(tickUntil("game.connecting == false"));
  EXPECT_EQ(eval("game.serverReply"), "welcome");
  EXPECT_TRUE(log_.contains("server answered \"welcome\""));
  // The length 001a is 26 bytes, and the id 0101 is the one the game server was told to answer
  // with "welcome".
  EXPECT_EQ(wire(), std::vector<std::string>{"001a000101001568656c6c6f2066726f6d207468652073616d706c65"});
}

TEST_F(SimulatorTest, ScriptsSeeTheNetworkClassesByTheirNames) {
  // The names are listed exactly as scripts call them, unusual spellings included, so renaming one
  // in the bindings fails here.
  const std::pair<const char*, const char*> classes[] = {
      {"KvCommunicationListener", "handleRecv"},
      {"KvTcpConnectionListener", "handleConnected handleDisconnected"},
      {"KvHttpResponseListener", "handleHttpResponse"},
      {"KvGameSimulator",
       "new new_local delete sharedGameSimulator purgeGameSimulator getPresenterScene getGamePresenter "
       "getBinaryWriter setCommunicationListener setHttpResponseListener tick setTpcConnectionHandler "
       "enableTcpCommService setTcpConnectionListener tcpConnect tcpDisConnect isTcpConnect onTcpConnect onTcpRecv "
       "onTcpClose onRecvGameEvent sendTcpActionEvent sendTcpActionEventInLua sendGetHttpRequest sendPostHttpReuqest"},
  };
  for (const auto& entry : classes) {
    SCOPED_TRACE(entry.first);
    // The Lua function is defined and called in one expression, since eval takes an expression. It
    // returns the names that are not functions, joined by spaces, so a failure shows which are
    // missing.
    std::string missing = eval(std::string("(function() local t, m = ") + entry.first + ", {} "
                               "for name in ('" + entry.second + "'):gmatch('%S+') do "
                               "if type(t[name]) ~= 'function' then m[#m + 1] = name end end "
                               "return table.concat(m, ' ') end)()");
    EXPECT_EQ(missing, "");
  }
}

TEST_F(SimulatorTest, AReplacedConnectionHandlerIsFreed) {
  // The helper installs one handler over another through this lambda. The id it returns is that of
  // the handler still installed, which must end with the simulator.
  const int second =
      expectReplacementFrees([&](engine::ScriptHandler h) { simulator_->setTpcConnectionHandler(std::move(h)); });
  KvGameSimulator::purgeGameSimulator();
  // The purge ended the object, so the pointer is cleared to keep it from being used again.
  simulator_ = nullptr;
  EXPECT_FALSE(isRegistered(second)) << "the last handler goes with the simulator";
}

}  // namespace
