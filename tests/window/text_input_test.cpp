// The engine's text input: the IME dispatcher and its delegate, and kvhost's script entries into it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/ShutdownHooks.h"
#include "engine/director/IMEDispatcher.h"
#include "host/TextInput.h"
#include "tests/support/LuaFixture.h"

namespace {

// Records what arrived, one entry per call.
class Recorder : public engine::IMEDelegate {
 public:
  void insertText(const std::string& text) override { got.push_back("insert " + text); }
  void deleteBackward() override { got.push_back("backspace"); }
  void insertReturn() override { got.push_back("return"); }
  std::vector<std::string> got;
};

// One dispatcher serves the whole process, so a delegate left attached would still receive in the
// next test.
engine::IMEDispatcher* ime() { return engine::IMEDispatcher::sharedDispatcher(); }

class IMEDispatcherTest : public ::testing::Test {
 protected:
  // Detaches whatever the test left attached, before a later test can dispatch to it.
  void TearDown() override { ime()->detachDelegate(ime()->getAttachedDelegate()); }
  kvtest::LogCapture log_;
};

// Accepted text arrives whole in a single call. Refused text reaches no delegate and leaves
// exactly one log line.
TEST_F(IMEDispatcherTest, DeliversTypedTextAndRefusesTheRest) {
  // The text with a zero byte is given its length, since a plain literal would end at "a" and be
  // accepted. Among the malformed forms, ED A0 80 would decode to U+D800, and F4 90 80 80 to
  // U+110000, one past the last code point.
  struct Case {
    std::string text;
    bool taken;
  } cases[] = {
      {"a", true},
      {"h\xC3\xA9llo w\xE2\x82\xAC\xF0\x9F\x98\x80", true},  // 2-, 3- and 4-byte forms
      {"", false},
      {std::string("a\0b", 3), false},
      {"\n", false},
      {"\x7F", false},
      {"\xC2\x85", false},          // C1 control
      {"\xC3", false},              // cut short
      {"\xC0\xAF", false},          // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xFF", false},
  };
  Recorder recorder;
  ime()->attachDelegate(&recorder);
  for (const Case& c : cases) {
    // Cleared for each case so that the counts below belong to this text alone.
    log_.clear();
    recorder.got.clear();
    EXPECT_EQ(ime()->dispatchInsertText(c.text), c.taken) << c.text;
    if (c.taken) {
      EXPECT_EQ(recorder.got, std::vector<std::string>{"insert " + c.text});
      EXPECT_EQ(log_.texts().size(), 0u);
    } else {
      EXPECT_TRUE(recorder.got.empty()) << c.text;
      EXPECT_EQ(log_.texts().size(), 1u) << c.text;
    }
  }
}

TEST_F(IMEDispatcherTest, OneDelegateAtATimeAndNoneAfterItGoes) {
  Recorder first;
  // With nothing attached the call just returns false; the check at the end shows that this is not
  // logged.
  EXPECT_FALSE(ime()->dispatchReturn());
  ime()->attachDelegate(&first);
  EXPECT_TRUE(ime()->dispatchDeleteBackward());
  EXPECT_TRUE(ime()->dispatchReturn());
  {
    Recorder second;
    // Takes the place of the first delegate without a detach in between.
    ime()->attachDelegate(&second);
    ime()->detachDelegate(&first);  // not attached: nothing changes
    EXPECT_TRUE(ime()->dispatchInsertText("x"));
    EXPECT_EQ(second.got, std::vector<std::string>{"insert x"});
  }
  // The second one detached itself when it went.
  EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
  EXPECT_FALSE(ime()->dispatchInsertText("y"));
  // Neither "x" nor "y" is here: the first delegate was not attached again when the second one
  // went.
  EXPECT_EQ(first.got, (std::vector<std::string>{"backspace", "return"}));
  EXPECT_EQ(log_.texts().size(), 0u);
}

// kvhost's table in a script state of its own, with the engine installed for the handler calls.
class KvhostTextTest : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    LuaFixture::SetUp();
    // Handler calls go through the manager, so the fixture's engine has to be installed there
    // before a script registers a handler.
    engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    // The new table is on top of the stack when openTextInput runs, and lua_setglobal then pops it
    // and names it kvhost.
    lua_newtable(L());
    openTextInput(L());
    lua_setglobal(L(), "kvhost");
  }
  void TearDown() override {
    // Runs while the engine is still installed and before the fixture's own teardown, so a hook
    // that lets go of a script handler can still reach them.
    engine::runShutdownHooks();
    engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
    LuaFixture::TearDown();
    ime()->detachDelegate(ime()->getAttachedDelegate());
  }
};

TEST_F(KvhostTextTest, ScriptsTypeIntoTheAttachedDelegate) {
  Recorder recorder;
  ime()->attachDelegate(&recorder);
  // The calls return whether the input was taken. Text with a zero byte gives false and not a Lua
  // error, so a script can go on.
  run("assert(kvhost.input('ab') == true)\n"
      "assert(kvhost.key('backspace') == true)\n"
      "assert(kvhost.key('return') == true)\n"
      "assert(kvhost.input('a\\0') == false)");
  EXPECT_EQ(recorder.got, (std::vector<std::string>{"insert ab", "backspace", "return"}));
  ime()->detachDelegate(&recorder);
  // The same calls give false once nothing is attached.
  run("assert(kvhost.input('c') == false and kvhost.key('return') == false)");
}

TEST_F(KvhostTextTest, AScriptDelegateReceivesUntilItLetsGo) {
  // The handler gets the kind and, for an insert, the text. For the two keys text is nil, hence
  // the test before joining. The escapes are decimal in Lua: 195 and 169 are the bytes C3 A9.
  run("got = {}\n"
      "kvhost.textInput(function(kind, text) got[#got + 1] = kind .. (text and ' ' .. text or '') end)\n"
      "kvhost.input('\\195\\169'); kvhost.key('backspace'); kvhost.key('return')");
  EXPECT_EQ(eval("table.concat(got, ',')"), "insert \xC3\xA9,backspace,return");
  // A replaced handler is freed (nothing else holds it, so it is collected); the new one receives.
  run("local weak = setmetatable({}, {__mode = 'v'})\n"
      "local first = function() end\n"
      "weak[1] = first; kvhost.textInput(first); first = nil\n"
      "kvhost.textInput(function(kind) got2 = kind end); kvhost.input('z')\n"
      "collectgarbage(); collectgarbage(); firstFreed = weak[1] == nil");
  EXPECT_EQ(eval("got2"), "insert");
  // Still the three entries from before, so the 'z' did not reach the handler that was replaced.
  EXPECT_EQ(eval("#got"), "3");
  EXPECT_EQ(eval("firstFreed"), "true");
  // Passing nil detaches the script's delegate, leaving the dispatcher with none.
  run("kvhost.textInput(nil); assert(kvhost.input('z') == false)");
  EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
}

// An error in the handler does not undo the delivery: input still returns true and the handler
// stays for the next call. On 'return' it removes itself in the middle of its own call, which must
// finish normally; the second 'return' then finds nobody.
TEST_F(KvhostTextTest, AHandlerMayLetGoOrFailWhileItRuns) {
  run("seen = 0\n"
      "kvhost.textInput(function(kind)\n"
      "  seen = seen + 1\n"
      "  if kind == 'return' then kvhost.textInput(nil) else error('typed into a broken handler') end\n"
      "end)\n"
      "assert(kvhost.input('a') == true)\n"
      "assert(kvhost.key('return') == true)\n"
      "assert(kvhost.key('return') == false)");
  // Counts the 'a' and the first 'return' only.
  EXPECT_EQ(eval("seen"), "2");
  EXPECT_EQ(ime()->getAttachedDelegate(), nullptr);
}

// Wrong or absent arguments and unknown key names stop the script, unlike refused text, which only
// gives false.
TEST_F(KvhostTextTest, ScriptMistakesAreLuaErrorsNamingTheFunction) {
  struct Case {
    const char* code;
    // Includes the quotes, so that the bare word elsewhere in the message is not enough.
    const char* name;
  } cases[] = {
      {"kvhost.key('tab')", "'key'"},
      {"kvhost.key()", "'key'"},
      {"kvhost.input()", "'input'"},
      {"kvhost.input({})", "'input'"},
      {"kvhost.textInput(3)", "'textInput'"},
  };
  for (const Case& c : cases) {
    log_.clear();
    EXPECT_NE(tryRun(c.code), 0) << c.code;
    // Asserted and not just expected, because the next line reads the first entry and an empty
    // list has none.
    ASSERT_EQ(log_.texts().size(), 1u) << c.code;
    EXPECT_NE(log_.texts()[0].find(c.name), std::string::npos) << log_.texts()[0];
  }
}

}  // namespace
