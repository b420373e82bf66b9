// Mail that must not go: fields that would bend its headers or envelope and servers of other schemes
// are refused before any connection; peers that cannot be trusted, refuse the login or never answer
// give false and one log line naming the server without its credentials.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/TlsTrust.h"
#include "framework/orvane/utils/KvEasyMail.h"
#include "tests/mail/MailServerFixture.h"

namespace {

using kvtest::kMailPassword;
using kvtest::kMailUser;

// Drives KvEasyMail through two tables of mails, nearly all of which must fail, and checks the
// answer of SendMail together with the log lines it leaves. The first table varies the fields and
// the server's scheme while a listener watches that nobody connects. The second keeps the fields
// good and varies the peer, its certificate and the password, with one delivery over smtps as the
// counter-example. Both share the fixture's log capture, which each case clears before it makes
// its mail.
const char kSender[] = "game@kv.test";
const char kRecipient[] = "player@kv.test";

// The trust setting is static and outlives a test, so TearDown puts the system store back; a CA
// file left in place would change whom the next test trusts.
class MailRefusal : public ::testing::Test {
 protected:
  void TearDown() override {
    kvtest::expectNoSecretIn(log_);
    engine::TlsTrust::useSystemStore();
  }

  kvtest::LogCapture log_;
};

TEST_F(MailRefusal, FieldsAndSchemesThatCouldBendTheMailAreRefusedBeforeConnecting) {
  // Stays open through the whole table. A case that got as far as connecting would show up in
  // connected(), even if its send still answered false.
  kvtest::SilentListener listener;
  const std::string url = "smtp://127.0.0.1:" + std::to_string(listener.port());
  // The explicit length keeps the NUL and the b; built from the bare literal, the string would end
  // after the a and hold nothing to refuse.
  const std::string nul("a\0b", 3);
  struct Case {
    const char* name;
    std::string sender, recipient, subject, server;
    std::vector<std::vector<std::string>> attachments;  // name, type
    // A piece of SendMail's log line that names the reason, so a mail refused for another fault
    // than the one under test does not pass.
    const char* logged;
  } cases[] = {
      {"CR in the subject", kSender, kRecipient, "hi\rBcc: x@kv.test", url, {}, "the subject"},
      {"LF in the subject", kSender, kRecipient, "hi\nBcc: x@kv.test", url, {}, "the subject"},
      {"NUL in the subject", kSender, kRecipient, nul, url, {}, "the subject"},
      {"CRLF in the sender", "a@kv.test>\r\nRCPT TO:<x@kv.test", kRecipient, "s", url, {}, "the sender"},
      {"sender without @", "game.kv.test", kRecipient, "s", url, {}, "the sender"},
      {"sender with two @", "a@b@kv.test", kRecipient, "s", url, {}, "the sender"},
      {"space in the sender", "a b@kv.test", kRecipient, "s", url, {}, "the sender"},
      {"angle bracket in the sender", "a>@kv.test", kRecipient, "s", url, {}, "the sender"},
      {"control byte in the sender", "a\x01@kv.test", kRecipient, "s", url, {}, "the sender"},
      {"no sender", "", kRecipient, "s", url, {}, "the sender"},
      {"LF in the recipient", kSender, "p@kv.test\nDATA", "s", url, {}, "the recipient"},
      {"recipient in angle brackets", kSender, "<p@kv.test>", "s", url, {}, "the recipient"},
      {"NUL in the recipient", kSender, std::string("p@kv.test\0x", 11), "s", url, {}, "the recipient"},
      {"no recipient", kSender, "", "s", url, {}, "the recipient"},
      {"CRLF in an attachment name", kSender, kRecipient, "s", url, {{"a.txt\r\nX-Evil: 1", "text/plain"}},
       "attachment name"},
      {"NUL in an attachment name", kSender, kRecipient, "s", url, {{"ok.txt", ""}, {nul, ""}}, "attachment name"},
      {"LF in an attachment type", kSender, kRecipient, "s", url, {{"a.txt", "text/plain\nX-Evil: 1"}},
       "attachment type"},
      {"http scheme", kSender, kRecipient, "s", "http://127.0.0.1:" + std::to_string(listener.port()), {},
       "scheme \"http\""},
      {"imap scheme", kSender, kRecipient, "s", "imap://127.0.0.1:" + std::to_string(listener.port()), {},
       "scheme \"imap\""},
      {"file scheme", kSender, kRecipient, "s", "file:///etc/passwd", {}, "scheme \"file\""},
      {"no scheme", kSender, kRecipient, "s", "127.0.0.1:" + std::to_string(listener.port()), {}, "no URL"},
      {"no server", kSender, kRecipient, "s", "", {}, "no URL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    KvEasyMail mail(kMailUser, kMailPassword, c.server, c.sender);
    mail.AddRecipient(c.recipient);
    mail.SetMailContent(c.subject, "<p>body</p>");
    bool attached = true;
    // AddAttachment stands left of the &&, so it still runs for later entries after one was
    // refused; attached ends true only if all were taken.
    for (const std::vector<std::string>& a : c.attachments)
      attached = mail.AddAttachment(a[0], a[1], "data") && attached;
    // Every case with attachments holds one that must be refused. With {ok.txt, NUL name} the
    // first is taken and the second is not, so attached is false.
    EXPECT_EQ(attached, c.attachments.empty());
    // A refused attachment also stops the send: the mail does not go out without it.
    EXPECT_FALSE(mail.SendMail());
    const std::vector<std::string> lines = log_.texts();
    // AddAttachment's refusal, then SendMail's.
    ASSERT_EQ(lines.size(), c.attachments.empty() ? 1u : 2u);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(lines.back().rfind("KvEasyMail: not sent: ", 0), 0u) << lines.back();
    EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
    EXPECT_FALSE(listener.connected());
  }
}

// Each case builds its peer, its trust and its URL from the table row, sends one mail and compares
// the answer, the server's count and the log. Only the smtps row expects true, which shows that
// the same steps do deliver when nothing is wrong.
TEST_F(MailRefusal, PeersThatCannotTakeTheMailGiveFalse) {
  enum class Peer { Server, ClosedPort, SilentListener };
  struct Case {
    const char* name;
    Peer peer;
    std::vector<std::string> serverArgs;
    const char* scheme;
    // Read only when the peer is a Server; the other two peers have no CA file and run with the
    // system's store.
    bool trustServer;
    const char* password;
    // Puts user and password into the URL. The expected log line is built from the endpoint
    // without them, so a line that repeated the URL as given would fail.
    bool credentialsInUrl;
    bool sent;
    const char* logged;
  } cases[] = {
      {"smtps takes it", Peer::Server, {"--smtps"}, "smtps", true, kMailPassword, false, true, ""},
      {"a CA nobody trusts", Peer::Server, {}, "smtp", false, kMailPassword, false, false, " failed: "},
      {"a certificate for another host", Peer::Server, {"--cert-host", "mail.invalid"}, "smtp", true, kMailPassword,
       false, false, " failed: "},
      {"no STARTTLS", Peer::Server, {"--no-tls"}, "smtp", true, kMailPassword, false, false, " failed: "},
      {"the wrong password", Peer::Server, {}, "smtp", true, "not-the-password", false, false, " failed: "},
      {"a closed port, credentials in the URL", Peer::ClosedPort, {}, "smtp", true, kMailPassword, true, false,
       " failed: "},
      {"a listener that never speaks", Peer::SilentListener, {}, "smtp", true, kMailPassword, false, false,
       " gave up after 300 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    std::unique_ptr<kvtest::MailServer> server;
    kvtest::SilentListener listener;
    // Read before close(), so the closed-port case aims at a port that was just in use here and
    // now has no listener.
    int port = listener.port();
    if (c.peer == Peer::ClosedPort) listener.close();
    if (c.peer == Peer::Server) {
      server = std::make_unique<kvtest::MailServer>(c.serverArgs);
      ASSERT_TRUE(server->ok());
      port = server->port();
    }
    // Both branches set the trust anew, because the setting of the previous case is still in
    // force.
    if (server && c.trustServer)
      ASSERT_TRUE(engine::TlsTrust::setCaFile(server->caFile()));
    else
      engine::TlsTrust::useSystemStore();
    const std::string hostPort = "127.0.0.1:" + std::to_string(port);
    const std::string endpoint = std::string(c.scheme) + "://" + hostPort;
    const std::string url = c.credentialsInUrl
                                ? std::string(c.scheme) + "://" + kMailUser + ":" + kMailPassword + "@" + hostPort
                                : endpoint;
    KvEasyMail mail(kMailUser, c.password, url, kSender);
    // Shortened so the case does not wait out the usual minute.
    if (c.peer == Peer::SilentListener) mail.setTimeLimit(std::chrono::milliseconds(300));
    mail.AddRecipient(kRecipient);
    mail.SetMailContent("report", "<p>body</p>");
    EXPECT_EQ(mail.SendMail(), c.sent);
    if (server) {
      // The server is new in each case, so the count is absolute and not a difference as with a
      // shared server.
      EXPECT_EQ(server->mailCount(), c.sent ? 1 : 0);
    }
    const std::vector<std::string> lines = log_.texts();
    // A mail that went out must leave no log line at all; the streamed front() is evaluated only
    // when the check fails.
    if (c.sent) {
      EXPECT_TRUE(lines.empty()) << lines.front();
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    // Only the start of the line is compared, as the reason after " failed: " may vary. For the
    // silent listener the text ends in the 300 ms set above, which shows that the shortened limit
    // was the one applied.
    const std::string expected = "KvEasyMail: sending through " + endpoint + c.logged;
    EXPECT_EQ(lines[0].compare(0, expected.size(), expected), 0) << lines[0];
  }
}

}  // namespace
