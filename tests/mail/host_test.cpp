// kvclient --ca-file: the PEM file it names is whom every TLS connection of the run trusts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "tests/mail/MailServerFixture.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the kvclient binary as a child process on a script that sends one mail, once for each
// --ca-file setting. A run is judged by its exit status, by how many mails the server gained and
// by its stderr. The script reports through its exit code, 0 for a send that gave true and 5 for
// one that gave false, so a failed send stays distinct from status 2, expected when the CA file
// itself is refused.
const char kSendScript[] =
    "local m = KvEasyMail:new('kv', kvhost.args.password, kvhost.args.url, 'game@kv.test')\n"
    "m:AddRecipient('player@kv.test')\n"
    "m:SetMailContent('from the host', '<p>hello</p>')\n"
    "local sent = m:SendMail()\n"
    "m:delete()\n"
    "os.exit(sent and 0 or 5)\n";

TEST(MailHost, TheCaFileDecidesWhomTlsTrusts) {
  kvtest::MailServer server;
  ASSERT_TRUE(server.ok());
  kvtest::TempDir dir;
  dir.write("assets/loginScript/main.lua", kSendScript);
  const std::string noCertificate = dir.write("empty.pem", "not a certificate\n");
  struct Case {
    const char* name;
    std::string flags;
    int status;
    int kept;
    std::string logged;
  } cases[] = {
      {"the server's CA", "--ca-file " + server.caFile(), 0, 1, ""},
      {"the system's store", "", 5, 0, "KvEasyMail: sending through " + server.url() + " failed: "},
      {"a missing file", "--ca-file " + dir.file("missing.pem"), 2, 0,
       "TlsTrust: cannot read the CA file " + dir.file("missing.pem")},
      {"a file without a certificate", "--ca-file " + noCertificate, 2, 0,
       "TlsTrust: " + noCertificate + " holds no PEM certificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One server takes the mail of all four runs, so only the difference counts.
    const int before = server.mailCount();
    const std::string cmd = std::string(KVCLIENT_PATH) + " --fast --data " + dir.file("data") + " --assets " +
                            dir.file("assets") + " --arg url=" + server.url() + " --arg 'password=" +
                            kvtest::kMailPassword + "' " + c.flags + " 2>" + dir.file("log.txt");
    const int raw = std::system(cmd.c_str());
    const std::string log = dir.read("log.txt");
    // system() gives a wait status, not the exit code; a child that did not exit normally becomes
    // -1, which matches no case.
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, c.status) << log;
    EXPECT_EQ(server.mailCount() - before, c.kept);
    // The empty text of the first case is found in any log, so that case is decided by status and
    // count.
    EXPECT_NE(log.find(c.logged), std::string::npos) << log;
  }
}

}  // namespace
