// The sample's scripted play-through (--arg play=auto) headless against the development game, HTTP
// and SMTP servers on loopback: every step reports once, honestly, the summary and the exit status
// agree with the steps, the chat and report screens draw what they say, and the mailed report
// carries the escaped values and its attachments.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/textures/Image.h"
#include "tests/support/TempDir.h"
#include "tools/devserver/DevServer.h"

namespace {

const char* const kSteps[] = {"update", "login", "greeting", "world", "walk", "chat", "panels", "report"};
const char kTypedChat[] = "Meet at the gate <b>\xe5\x9f\x8e\xe9\x97\xa8</b> & bring 2 potions";

// The greeting's answer as the game server sends it: one string, 16-bit big-endian length first.
std::string greetingReply(const std::string& text) {
  static const char hex[] = "0123456789abcdef";
  std::string bytes = {static_cast<char>(text.size() >> 8), static_cast<char>(text.size() & 0xff)};
  bytes += text;
  std::string out;
  for (unsigned char c : bytes) out += {hex[c >> 4], hex[c & 15]};
  return out;
}

struct Playthrough {
  kvtest::TempDir dir;
  std::unique_ptr<kvdev::DevServer> game, http, smtp;
  int status = -1;
  std::string log;

  Playthrough() {
    for (const char* name : {"extend.zpk", "base.zpk"}) {
      dir.write(std::string("data/") + name, kvtest::readFile(std::string(KV_SAMPLE_DIR) + "/" + name));
    }
    dir.write("shots/.keep", "");
    const std::string password = dir.write("smtp.password", "pw-<&>\n");
    game = std::make_unique<kvdev::DevServer>(
        "gameserver.py", std::vector<std::string>{"--reply", "0x0101=" + greetingReply("welcome")});
    http = std::make_unique<kvdev::DevServer>("httpserver.py",
                                              std::vector<std::string>{"--patches", std::string(KV_SAMPLE_DIR) + "/patches"});
    smtp = std::make_unique<kvdev::DevServer>(
        "smtpserver.py", std::vector<std::string>{"--dir", dir.file("smtp"), "--user", "kv", "--password-file", password});
  }

  bool serversUp() const { return game->ok() && http->ok() && smtp->ok(); }

  // passwordFile: the one the client reads (the server's own by default); gamePort: the game
  // server's (the development server's when 0).
  void run(const std::string& passwordFile = "smtp.password", int gamePort = 0) {
    const std::string cmd =
        std::string(KVCLIENT_PATH) + " --fast --frames 0 --timeout 240 --data " + dir.file("data") +
        " --arg play=auto --arg shots=" + dir.file("shots") + " --arg server=127.0.0.1:" + std::to_string(gamePort ? gamePort : game->port()) +
        " --arg update=http://127.0.0.1:" + std::to_string(http->port()) + " --ca-file " + dir.file("smtp/ca.pem") +
        " --arg mail=smtp://127.0.0.1:" + std::to_string(smtp->port()) +
        " --arg mailuser=kv --arg mailpasswordfile=" + dir.file(passwordFile) + " --arg mailto=dev@localhost" +
        " 2>" + dir.file("log.txt");
    const int raw = std::system(cmd.c_str());
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    log = dir.read("log.txt");
  }

  // The step's report line without the "play: STEP " part, or "" when there is none.
  std::string outcome(const std::string& step) const {
    const std::string prefix = "play: " + step + " ";
    const size_t at = log.find(prefix);
    if (at == std::string::npos || (at > 0 && log[at - 1] != '\n')) return "";
    const size_t from = at + prefix.size();
    return log.substr(from, log.find('\n', from) - from);
  }
};

// How many pixels of the screenshot in rows [top, bottom) are within tolerance of rgb.
int pixelsNear(const std::string& png, int top, int bottom, int r, int g, int b) {
  engine::Image image;
  if (!image.initWithImageFile(png)) return -1;
  const int w = image.getWidth(), h = image.getHeight();
  const size_t channels = image.getDataLen() / (static_cast<size_t>(w) * h);
  int count = 0;
  for (int y = top; y < bottom && y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = image.getData() + (static_cast<size_t>(y) * w + x) * channels;
      if (std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40) ++count;
    }
  }
  return count;
}

TEST(SamplePlaythrough, EveryStepPassesOnceAndLeavesItsPicture) {
  Playthrough play;
  ASSERT_TRUE(play.serversUp());
  play.run();

  for (const char* step : kSteps) {
    EXPECT_EQ(play.outcome(step), "ok") << step << "\n" << play.log;
    const std::string prefix = std::string("\nplay: ") + step + " ";
    EXPECT_EQ(play.log.find(prefix, play.log.find(prefix) + 1), std::string::npos) << step << " reported twice";
  }
  EXPECT_NE(play.log.find("play: 8 of 8 steps ok\n"), std::string::npos) << play.log;
  EXPECT_EQ(play.status, 0) << play.log;
  for (const char* shot : {"login", "world", "walk", "chat", "panels", "report"}) {
    EXPECT_EQ(play.dir.read(std::string("shots/") + shot + ".png").substr(1, 3), "PNG") << shot;
  }

  // Chat: the server's coloured channel tag and, below it, the echoed line in white.
  const std::string chat = play.dir.file("shots/chat.png");
  EXPECT_GT(pixelsNear(chat, 36, 62, 0xFF, 0xD0, 0x50), 30) << "the [World] tag's gold";
  EXPECT_GT(pixelsNear(chat, 36, 62, 0x80, 0xE0, 0x80), 30) << "the speaker's green";
  EXPECT_GT(pixelsNear(chat, 78, 98, 0xFF, 0xFF, 0xFF), 100) << "the echoed line";
  // Report: the status line turned green once the server took the mail.
  EXPECT_GT(pixelsNear(play.dir.file("shots/report.png"), 240, 280, 120, 230, 120), 50);

  // The mail the server took: values escaped in the HTML, the raw tag nowhere in it, both files along.
  const std::string mail = play.dir.read("smtp/mail/1.eml");
  ASSERT_FALSE(mail.empty()) << play.log;
  const std::string html = mail.substr(0, mail.find("name=\"log.txt\""));
  for (const char* expected : {"<td>Ayla</td>", "<td>extend v3</td>", "<td>map 1001 at ",
                               "Meet at the gate &lt;b&gt;\xe5\x9f\x8e\xe9\x97\xa8&lt;/b&gt; &amp; bring 2 potions"}) {
    EXPECT_NE(html.find(expected), std::string::npos) << expected << "\n" << html;
  }
  EXPECT_EQ(html.find(kTypedChat), std::string::npos);
  EXPECT_NE(mail.find("filename=\"log.txt\""), std::string::npos);
  EXPECT_NE(mail.find("filename=\"walk.png\""), std::string::npos);
  // The account's password went to the server only.
  EXPECT_EQ(play.log.find("pw-<&>"), std::string::npos);
}

// A loopback port whose connections the kernel completes but nobody reads or answers.
struct SilentPort {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  int port = 0;
  SilentPort() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 && listen(fd, 4) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
      port = ntohs(address.sin_port);
    }
  }
  ~SilentPort() { close(fd); }
};

TEST(SamplePlaythrough, FailedStepsSayWhyAndTheRunEndsWithStatusOne) {
  Playthrough play;
  ASSERT_TRUE(play.serversUp());
  SilentPort silent;
  ASSERT_GT(silent.port, 0);
  play.dir.write("wrong.password", "not-it\n");
  play.run("wrong.password", silent.port);
  // A step that waits past its frames fails naming what it waited for; the steps after it still run.
  EXPECT_EQ(play.outcome("greeting"), "failed: still waiting for the game server's answer after 600 frames")
      << play.log;
  EXPECT_EQ(play.outcome("report"), "failed: report not sent: the mail server did not take it") << play.log;
  EXPECT_EQ(play.outcome("chat"), "ok") << play.log;
  EXPECT_NE(play.log.find("play: 6 of 8 steps ok\n"), std::string::npos) << play.log;
  EXPECT_EQ(play.status, 1);
  EXPECT_TRUE(play.dir.read("smtp/mail/1.eml").empty());
  EXPECT_EQ(play.log.find("not-it"), std::string::npos);
}

}  // namespace
