// The notification centre, its observers and the time axis as scripts reach them through LuaFramework.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

extern "C" {
#include <lua.h>
}

#include "engine/script/LuaStack.h"
#include "framework/orvane/game/KvPriorityNotificationCenter.h"
#include "framework/orvane/game/KvTimeAxis.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "framework/orvane/stream/BinaryReaderNet.h"
#include "framework/orvane/stream/BinaryWriterNet.h"
#include "framework/orvane/stream/MemoryStream.h"
#include "tests/support/Bindings.h"
#include "tests/support/LuaFixture.h"

namespace {

// Puts the Lua bindings of the game and stream classes on a Lua state and feeds native messages to
// scripts. stream_ holds the message and reader_ walks it, so both sides of a post share one read
// position. The notification centre and the time axis are process-wide singletons, so whatever a
// test leaves in them has to be undone.
class GameScripts : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    kvtest::openBindings({kvlua_open_orvane_game_lua, kvlua_open_orvane_stream_lua});
    KvScriptManager::shareScriptManager();
    LuaFixture::SetUp();
    // Observers reach scripts through the installed script engine, as in the game.
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    stream_.SetAccessMode(iStream::ReadWriteAccess);
    stream_.Open();
    reader_.SetStream(&stream_, false);
  }
  void TearDown() override {
    // The centre goes first, while the script engine is still installed and the Lua state still
    // stands, because its observers hold Lua handlers that have to be given back to them.
    KvPriorityNotificationCenter::purgePriorityNotificationCenter();
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    LuaFixture::TearDown();
  }
  // A message of Net ints, read from its start by reader_.
  void message(std::initializer_list<int> values) {
    // Emptying the stream before reopening it keeps the tail of a longer, earlier message from
    // following a shorter one.
    stream_.Close();
    stream_.SetSize(0);
    stream_.Open();
    BinaryWriterNet writer;
    writer.SetStream(&stream_, false);
    writer.Open();
    for (int v : values) writer.WriteInt(v);
    writer.Close();
    // Writing leaves the position behind the last int, so the stream is rewound before anyone
    // reads. reader_ is opened on the first message and stays open for the later ones, as it works
    // on the same stream.
    stream_.Seek(0, iStream::Begin);
    if (!reader_.IsOpen()) reader_.Open();
  }
  static KvPriorityNotificationCenter* center() {
    return KvPriorityNotificationCenter::sharedPriorityNotificationCenter();
  }

  MemoryStream stream_;
  BinaryReaderNet reader_;
};

// Observers of one id run in the order they were added and take their ints from the same reader.
// With 7, 8, 9 in the message, A reads 7, B reads 8 and the 9 stays unread. The second argument a
// script observer gets is 0.
TEST_F(GameScripts, ScriptObserversShareTheReaderInRegistrationOrder) {
  run("center = KvPriorityNotificationCenter:sharedPriorityNotificationCenter()\n"
      "seen = {}\n"
      "function A(r, n) seen[#seen + 1] = 'A' .. StreamDataAdapter:ReadInt(r) .. ':' .. n end\n"
      "function B(r, n) seen[#seen + 1] = 'B' .. StreamDataAdapter:ReadInt(r) .. ':' .. n end\n"
      "center:addObserver(1001, A); center:addObserver(1001, B); center:addObserver(1001, A)\n"
      "center:addObserver(1002, B)\n"
      "center:addObserver(1001, 'not a function')");
  EXPECT_EQ(center()->getScriptHandlers(1001).size(), 2u) << "A registered twice counts once";
  EXPECT_TRUE(log_.contains("the observer must be a function"));

  message({7, 8, 9});
  center()->postNotification(1001, static_cast<iBinaryReader*>(&reader_));
  EXPECT_EQ(eval("table.concat(seen, ' ')"), "A7:0 B8:0");

  // Posted from the script with a typed reader of its own.
  run("seen = {}\n"
      "local s = MemoryStream:new_local(); s:SetAccessMode(iStream.ReadWriteAccess); s:Open()\n"
      "local w = BinaryWriterNet:new_local(); w:SetStream(s, false); w:Open(); w:WriteInt(3); w:WriteInt(4)\n"
      "s:Seek(0, iStream.Begin)\n"
      "local r = BinaryReaderNet:new_local(); r:SetStream(s, false); r:Open()\n"
      "center:postNotification(1001, r); center:postNotification(1001, 12)\n"
      "center:postNotification(1003, r)");
  // Of the three posts one reaches the observers: 12 is refused with a log line, and id 1003 has
  // nobody registered. A and B therefore read 3 and 4 once each.
  EXPECT_EQ(eval("table.concat(seen, ' ')"), "A3:0 B4:0");
  EXPECT_TRUE(log_.contains("the argument must be a reader or an object"));

  // The handler numbers are copied before the removal, since the centre no longer lists them
  // afterwards. Removing a function that was never added changes nothing. B's registration under
  // 1002 has to own a separate handler, because the one it used under 1001 is released here while
  // 1002 keeps its observer.
  const std::vector<int> handlers = center()->getScriptHandlers(1001);
  run("center:removeObserver(function() end, 1001); center:removeObserver(A, 1001); center:removeObserver(B, 1001)");
  EXPECT_FALSE(center()->hasObservers(1001));
  EXPECT_TRUE(center()->hasObservers(1002)) << "B stays registered for its other id";
  for (int handler : handlers) EXPECT_FALSE(isRegistered(handler)) << "handler " << handler << " released";
  run("seen = {}; center:postNotification(1001, nil)");
  EXPECT_EQ(eval("#seen"), "0");

  run("center:addObserver(1001, B)");
  message({5});
  center()->postNotification(1001, static_cast<iBinaryReader*>(&reader_));
  EXPECT_EQ(eval("table.concat(seen, ' ')"), "B5:0") << "a removed function can register again";
}

// Observers are matched by the Lua function and not by the handler number. Adding A from the
// script finds the registration native code made and adds no second one, and removing A from the
// script frees the handler native code had passed in.
TEST_F(GameScripts, AnObserverNativeCodeAddedIsFoundByItsFunctionAndFreedWithIt) {
  run("function A() end; center = KvPriorityNotificationCenter:sharedPriorityNotificationCenter()");
  engine::ScriptHandler held = heldHandlerOf("A");
  // The number is read before the move, after which held no longer owns the handler.
  const int native = held.get();
  center()->addObserver(1003, std::move(held));
  run("center:addObserver(1003, A)");
  EXPECT_EQ(center()->getScriptHandlers(1003), std::vector<int>{native}) << "the same function";
  run("center:removeObserver(A, 1003)");
  EXPECT_FALSE(center()->hasObservers(1003));
  EXPECT_FALSE(isRegistered(native));
}

TEST_F(GameScripts, ObserverObjects) {
  // A light userdata is a bare void pointer, so the cast to iBinaryReader has to happen first: the
  // address of a base can differ from that of the whole object, and nothing on the Lua side could
  // correct it.
  lua_pushlightuserdata(L(), static_cast<iBinaryReader*>(&reader_));
  lua_setglobal(L(), "lightReader");
  message({42});
  // Of the three calls to performSelector two reach the function. The light reader yields 42, nil
  // still calls it but leaves ReadInt without a reader, which gives 0, and the string is refused
  // with a log line.
  run("got = {}\n"
      "obs = KvPriorityNotificationObserver:new(function(r, n)\n"
      "  got[#got + 1] = StreamDataAdapter:ReadInt(r) .. ':' .. n\n"
      "end)\n"
      "handler = obs:getScriptHandler()\n"
      "shape = tostring(obs:getTarget()) .. ' ' .. tostring(obs:getSelector())\n"
      "obs:performSelector(lightReader); obs:performSelector(nil); obs:performSelector('junk')\n"
      "obs:delete()\n"
      "local temp = KvPriorityNotificationObserver:new_local(function() end); tempHandler = temp:getScriptHandler()");
  EXPECT_NE(eval("handler"), "0");
  EXPECT_EQ(eval("shape"), "nil false");
  EXPECT_EQ(eval("table.concat(got, ' ')"), "42:0 0:0") << "no reader reads 0";
  EXPECT_TRUE(log_.contains("KvPriorityNotificationObserver:performSelector: the argument must be"));
  EXPECT_NE(eval("tempHandler"), eval("handler"));
  // eval returns text, so the handler number is turned back into an int before the lookup.
  EXPECT_FALSE(isRegistered(std::stoi(eval("handler")))) << "delete frees the observer's handler";
}

TEST_F(GameScripts, TimeAxisThroughItsAccessor) {
  KvTimeAxis* axis = KvTimeAxis::Instance();
  axis->reset();
  int64_t now = 1735000000000;  // beyond 32 bits, as real client times are
  axis->setClock([&now] { return now; });

  // The request goes out at the start value and the answer arrives 400 ms later, so half of that
  // is added to the server's time: 1735000050000 + 200. A further 250 ms on the client clock makes
  // it 1735000050450.
  run("axis = KvTimeAxis:Instance(); axis:setRequSyneClientTime()");
  now += 400;
  run("axis:setCrtServerTime(1735000050000)");
  now += 250;
  EXPECT_EQ(eval("axis:getClientTime()"), "1735000000650");
  EXPECT_EQ(eval("axis:getCrtServerTime()"), "1735000050450");
  // The fraction is dropped on the way from a Lua number to whole milliseconds, so 16.9 becomes
  // 16.
  run("axis:advance(16.9)");
  EXPECT_EQ(axis->getDelayTime(), 16);
  EXPECT_EQ(eval("axis:getDelayTime()"), "16");
  axis->enterBackgroundTime();
  now += 5000;
  axis->enterForegroundTime();
  EXPECT_EQ(eval("axis:getBackgroundPauseTime()"), "5000");
  EXPECT_EQ(eval("KvTimeAxis:Instance() == axis"), "true");
  // Singletons: making or deleting one is a Lua error that names the accessor.
  struct Case {
    const char* code;
    const char* named;
  };
  for (const Case& c : {Case{"KvTimeAxis:new()", "KvTimeAxis:Instance()"},
                        Case{"KvTimeAxis:new_local()", "KvTimeAxis:Instance()"},
                        Case{"KvTimeAxis()", "KvTimeAxis:Instance()"},
                        Case{"KvTimeAxis:Instance():delete()", "KvTimeAxis:Instance()"},
                        Case{"KvPriorityNotificationCenter:new()", "sharedPriorityNotificationCenter()"},
                        Case{"KvPriorityNotificationCenter:sharedPriorityNotificationCenter():delete()",
                             "sharedPriorityNotificationCenter()"}}) {
    // The log is emptied for each row, or the message of an earlier row with the same accessor
    // would satisfy the check.
    log_.clear();
    EXPECT_NE(tryRun(c.code), 0) << c.code;
    EXPECT_TRUE(log_.contains(c.named)) << c.code;
  }
  // The refused delete calls must have left the instance alive, and it still compares equal to the
  // value the script stored at the start.
  EXPECT_EQ(eval("KvTimeAxis:Instance() == axis"), "true");

  // The clock refers to the local variable now, and the axis outlives this test, so the clock has
  // to be taken out before the function returns.
  axis->setClock(nullptr);
  axis->reset();
}

}  // namespace
