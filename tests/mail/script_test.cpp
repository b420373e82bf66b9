// KvEasyMail as scripts see it: results, then copies of the text arguments; attachment bytes kept
// whole; a wrong self is a Lua error.
#include <gtest/gtest.h>

#include <string>

#include "engine/network/TlsTrust.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "tests/mail/MailServerFixture.h"
#include "tests/support/Bindings.h"
#include "tests/support/LuaFixture.h"

namespace {

// Sends mail from Lua through the KvEasyMail binding and checks both what the script gets back and
// what the server received. SetUp must find the server running before it can trust its CA file; it
// then opens the bindings and hands the password and URL to Lua as globals. The scripts leave
// their results in globals, which eval reads back as text for comparison. TearDown searches the
// log for secrets and restores the system's trust store.
class MailScripts : public kvtest::LuaFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok());
    ASSERT_TRUE(engine::TlsTrust::setCaFile(server_.caFile()));
    kvtest::openBindings({kvlua_open_orvane_utils_lua});
    KvScriptManager::shareScriptManager();
    LuaFixture::SetUp();
    run("PASSWORD = '" + std::string(kvtest::kMailPassword) + "'\nURL = '" + server_.url() + "'");
  }
  void TearDown() override {
    kvtest::expectNoSecretIn(log_);
    engine::TlsTrust::useSystemStore();
    LuaFixture::TearDown();
  }

  kvtest::MailServer server_;
};

TEST_F(MailScripts, WrappersGiveBackCopiesOfTheirTexts) {
  // Each call returns its own result first and then its text arguments. SendEasyMail takes seven
  // texts and so gives 1 + 7 = 8 values, with the recipient at 6 and the body at 8. The two
  // objects in the do block are never deleted by hand; they are out of reach when collectgarbage
  // runs.
  run("local m, user, password, url, sender = KvEasyMail:new('kv', PASSWORD, URL, 'game@kv.test')\n"
      "created = table.concat({user, tostring(password == PASSWORD), tostring(url == URL), sender}, ',')\n"
      "recipient = select('#', m:AddRecipient('player@kv.test')) .. ':' .. m:AddRecipient('player@kv.test')\n"
      "content = table.concat({m:SetMailContent('from a script', '<p>lua</p>')}, '|')\n"
      "local ok, name, kind, data = m:AddAttachment('save.bin', 'application/octet-stream', 'x\\0y\\255')\n"
      "attached = table.concat({tostring(ok), name, kind, #data, data:byte(2), data:byte(4)}, ',')\n"
      "sent = m:SendMail()\n"
      "local easy = {m:SendEasyMail('kv', PASSWORD, URL, 'game@kv.test', 'easy@kv.test', 'easy', '<p>e</p>')}\n"
      "easySent = #easy .. ':' .. tostring(easy[1]) .. ':' .. easy[6] .. ':' .. easy[8]\n"
      "refused = m:SendEasyMail('kv', 'wrong', URL, 'game@kv.test', 'easy@kv.test', 'easy', '<p>e</p>')\n"
      "m:delete()\n"
      "local none = {KvEasyMail:new()}\n"
      "absent = #none .. ':' .. none[2] .. none[3] .. none[4] .. none[5] .. ':' .. tostring(none[1]:SendMail())\n"
      "none[1]:delete()\n"
      "do local a, b = KvEasyMail('a', 'b', 'c', 'd'), KvEasyMail:new_local('a', 'b', 'c', 'd') end\n"
      "collectgarbage('collect')");
  EXPECT_EQ(eval("created"), "kv,true,true,game@kv.test");
  EXPECT_EQ(eval("recipient"), "1:player@kv.test");
  EXPECT_EQ(eval("content"), "from a script|<p>lua</p>");
  // The data is x, NUL, y, 0xFF: length 4, byte 2 is 0 and byte 4 is 255, so nothing was cut at
  // the NUL.
  EXPECT_EQ(eval("attached"), "true,save.bin,application/octet-stream,4,0,255");
  EXPECT_EQ(eval("sent"), "true");
  EXPECT_EQ(eval("easySent"), "8:true:easy@kv.test:<p>e</p>");
  EXPECT_EQ(eval("refused"), "false");
  // new without arguments gives the object and four empty texts, five values with nothing between
  // the colons, and its send answers false.
  EXPECT_EQ(eval("absent"), "5::false");
  // The first send and the first SendEasyMail; the wrong password and the mail without fields add
  // none. message(1) and envelope(2) below depend on both being there.
  ASSERT_EQ(server_.mailCount(), 2);
  // base64 of x, NUL, y, 0xFF
  EXPECT_NE(server_.message(1).find("\r\neAB5/w==\r\n"), std::string::npos) << server_.message(1);
  EXPECT_NE(server_.envelope(2).find("easy@kv.test"), std::string::npos);
}

TEST_F(MailScripts, AWrongSelfIsALuaError) {
  // Called with a dot, so the string lands in the place of self; pcall turns the error into the
  // false and the message checked here.
  run("ok, message = pcall(KvEasyMail.AddAttachment, 'not a mail', 'a.txt', 'text/plain', 'x')");
  EXPECT_EQ(eval("ok"), "false");
  EXPECT_NE(eval("message").find("AddAttachment"), std::string::npos) << eval("message");
}

}  // namespace
