// Running a game from loose sources and reloading it while it runs: kvclient in a child process,
// files changed under it, its log read until the expected line shows (no fixed waits).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "engine/textures/Image.h"
#include "tests/support/TempDir.h"

namespace {

// Owns one client process from construction to exit. status_ stays -1 until the process has been
// reaped and then keeps its exit status, so wait(), ended() and the destructor reap it at most
// once between them. The folder is held by reference: declare the TempDir before the host, as the
// tests do, so that it is destroyed after it.
class RunningHost {
 public:
  RunningHost(const kvtest::TempDir& dir, const std::string& flags) : dir_(dir) {
    const std::string cmd = std::string(KVCLIENT_PATH) + " --frames 0 --timeout 60 --data " + dir.file("data") +
                            " --source " + dir.file("src") + " " + flags + " 2>" + dir.file("log.txt");
    pid_ = fork();
    if (pid_ == 0) {
      // The shell is needed to split the flags into words and to send stderr to log.txt, which
      // log() reads.
      execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
      // Reached only if the exec failed. The child must not return from here, or a second copy of
      // the test would run on.
      _exit(127);
    }
  }
  // Still has work to do when a failed ASSERT left the test early: the client is killed, then
  // reaped so that no zombie stays behind.
  ~RunningHost() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  std::string log() const { return dir_.read("log.txt"); }
  // Waits until the log holds the text or the client ended; true when it showed.
  bool waitFor(const std::string& text) {
    // The loop has no limit of its own. It ends when the text shows or when the client does,
    // however that comes about.
    while (log().find(text) == std::string::npos) {
      // The client may have written the text after the loop's look at the log and then exited, so
      // the finished log is read once more.
      if (ended()) return log().find(text) != std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }
  int wait() {
    if (status_ < 0) {
      int raw = 0;
      waitpid(pid_, &raw, 0);
      // A client ended by a signal counts as 128, which keeps status_ from staying negative and
      // fails the tests' comparison with 0.
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
    }
    return status_;
  }

 private:
  bool ended() {
    if (status_ >= 0) return true;
    int raw = 0;
    // With WNOHANG, waitpid gives 0 while the child still runs. Once it gives the pid, the status
    // can't be fetched again, so it is stored here for wait().
    if (waitpid(pid_, &raw, WNOHANG) != pid_) return false;
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128;
    return true;
  }
  const kvtest::TempDir& dir_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// The game prints each new value its scheduled closure gets from the module, and ends on "two".
const char kMain[] =
    "local m = require('mod')\n"
    "local last\n"
    "Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
    "  local v = m.value()\n"
    "  if v ~= last then\n"
    "    last = v\n"
    "    print('value ' .. v .. ' count ' .. m.count .. ' errors ' .. #(kvhost.reloadErrors or {}))\n"
    "  end\n"
    "  if v == 'two' then os.exit(0) end\n"
    "end, 0, false)\n";

// Each load of this source starts its own table at count 0, and value() adds one before it
// returns. The value goes between single quotes and so must not contain one.
std::string module(const char* value) {
  return std::string("local M = {count = 0}\nfunction M.value() M.count = M.count + 1 return '") + value +
         "' end\nreturn M\n";
}

TEST(HotReload, ChangedModuleRunsInThePlaceOfTheOld) {
  kvtest::TempDir dir;
  dir.write("src/loginScript/main.lua", kMain);
  dir.write("src/loginScript/mod.lua", module("one"));
  RunningHost host(dir, "--watch");
  ASSERT_TRUE(host.waitFor("value one")) << host.log();
  // A module that does not compile keeps the old one, reported once.
  dir.write("src/loginScript/mod.lua", "local M = {\n");
  // Waiting for this line before the next write makes sure the broken source was really seen;
  // otherwise both writes could end up in one reload.
  ASSERT_TRUE(host.waitFor("hot reload: module mod kept")) << host.log();
  dir.write("src/loginScript/mod.lua", module("two"));
  EXPECT_EQ(host.wait(), 0) << host.log();
  const std::string log = host.log();
  // The closure captured before the change called the new code; the count kept its value.
  size_t two = log.find("value two count ");
  ASSERT_NE(two, std::string::npos) << log;
  // The 40 characters from the match reach past the count to the number of errors the script
  // printed.
  EXPECT_NE(log.substr(two, 40).find(" errors 1"), std::string::npos) << log;
  // The text searched for is 16 characters long, so stoi starts at the count and stops at the
  // space after it. Had the reload reset the count, the first call to return "two" would have
  // printed 1.
  EXPECT_EQ(std::stoi(log.substr(two + 16)) > 1, true) << log;
  // First and last match being the same place means the line was logged once.
  EXPECT_EQ(log.find("hot reload: module mod kept"), log.rfind("hot reload: module mod kept")) << log;
}

// The script adds up the changed files over all its onReload calls and exits at 200. A burst split
// over two calls would print "calls 2".
TEST(HotReload, ABurstOfChangesIsOneReload) {
  kvtest::TempDir dir;
  dir.write("src/loginScript/main.lua",
            "local calls, files = 0, 0\n"
            "function kvhost.onReload(changed)\n"
            "  calls = calls + 1; files = files + #changed\n"
            "  print('reload ' .. calls .. ' files ' .. files)\n"
            "  if files >= 200 then print('calls ' .. calls); os.exit(0) end\n"
            "end\n"
            "print('ready')\n");
  RunningHost host(dir, "--watch");
  ASSERT_TRUE(host.waitFor("ready")) << host.log();
  for (int i = 0; i < 200; ++i) dir.write("src/config/t" + std::to_string(i) + ".csv", "a,b\n");
  EXPECT_EQ(host.wait(), 0) << host.log();
  EXPECT_NE(host.log().find("calls 1\n"), std::string::npos) << host.log();
}

// A 2x2 opaque PNG in one colour, or an empty string when it can't be encoded.
std::string picture(unsigned char r, unsigned char g, unsigned char b) {
  std::vector<unsigned char> rgba;
  for (int i = 0; i < 4; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
  engine::Image image;
  std::vector<unsigned char> png;
  if (!image.initWithRawData(rgba.data(), rgba.size(), 2, 2) || !image.encodePNG(png)) return "";
  return std::string(png.begin(), png.end());
}

// The centre pixel of a screenshot.
std::vector<int> centre(const std::string& path) {
  engine::Image shot;
  if (!shot.initWithImageFile(path)) return {};
  // Four bytes a pixel. In a 2x2 picture this is row 1, column 1: (1 * 2 + 1) * 4 = byte 12, the
  // last pixel.
  const unsigned char* p = shot.getData() + ((shot.getHeight() / 2) * shot.getWidth() + shot.getWidth() / 2) * 4;
  return {p[0], p[1], p[2]};
}

// The 2x2 picture scaled by 100 covers the middle of the screen, so the centre pixel shows its
// colour. Tag 7 lets onReload check that the node in the scene is still the sprite made at the
// start.
TEST(HotReload, ARewrittenPictureShowsInTheSameSprite) {
  kvtest::TempDir dir;
  dir.write("src/images/p.png", picture(255, 0, 0));
  dir.write("src/loginScript/main.lua",
            "local sprite = Sprite:create('images/p.png')\n"
            "local size = Director:getInstance():getVisibleSize()\n"
            "sprite:setPosition(size.width / 2, size.height / 2)\n"
            "sprite:setScale(100)\n"
            "sprite:setTag(7)\n"
            "local root = KvGameSimulator:sharedGameSimulator():getGamePresenter():scene()\n"
            "root:addChild(sprite, 100)\n"
            "local frames = 0\n"
            "Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
            "  frames = frames + 1\n"
            "  if frames == 3 then kvhost.screenshot(kvhost.args.before); print('shot before') end\n"
            "end, 0, false)\n"
            "function kvhost.onReload(changed)\n"
            "  print('same sprite ' .. tostring(root:getChildByTag(7) == sprite))\n"
            "  kvhost.screenshot(kvhost.args.after)\n"
            "  Director:getInstance():getScheduler():scheduleScriptFunc(function() os.exit(0) end, 0, false)\n"
            "end\n");
  RunningHost host(dir, "--watch --arg before=" + dir.file("before.png") + " --arg after=" +
                            dir.file("after.png"));
  ASSERT_TRUE(host.waitFor("shot before")) << host.log();
  // Only after "shot before" may the file change, or the first screenshot could already be blue.
  dir.write("src/images/p.png", picture(0, 0, 255));
  EXPECT_EQ(host.wait(), 0) << host.log();
  EXPECT_NE(host.log().find("hot reload: picture images/p.png"), std::string::npos) << host.log();
  EXPECT_NE(host.log().find("same sprite true"), std::string::npos) << host.log();
  EXPECT_EQ(centre(dir.file("before.png")), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(centre(dir.file("after.png")), (std::vector<int>{0, 0, 255}));
}

TEST(HotReload, SourcesStayInsideTheirDirectory) {
  kvtest::TempDir dir;
  // This file exists, so the "false" for the path with dots can't come from a missing file.
  dir.write("outside/evil.lua", "print('evil ran')\n");
  dir.write("src/loginScript/main.lua",
            "print('dots', FileUtils:getInstance():isFileExist('../outside/evil.lua'))\n"
            "print('link', pcall(require, 'evil'))\n"
            "os.exit(0)\n");
  ASSERT_EQ(symlink(dir.file("outside/evil.lua").c_str(), dir.file("src/loginScript/evil.lua").c_str()), 0);
  RunningHost host(dir, "");
  EXPECT_EQ(host.wait(), 0) << host.log();
  const std::string log = host.log();
  // Lua's print puts a tab between its arguments. For the link, false is pcall's first result:
  // require raised an error, and the script still went on to os.exit(0).
  EXPECT_NE(log.find("dots\tfalse"), std::string::npos) << log;
  EXPECT_NE(log.find("link\tfalse"), std::string::npos) << log;
  EXPECT_EQ(log.find("evil ran"), std::string::npos) << log;
  EXPECT_NE(log.find("leads out of the source directory"), std::string::npos) << log;
}

TEST(HotReload, WatchNeedsSources) {
  kvtest::TempDir dir;
  const std::string cmd = std::string(KVCLIENT_PATH) + " --watch 2>/dev/null";
  int raw = std::system(cmd.c_str());
  EXPECT_EQ(WEXITSTATUS(raw), 2);
}

}  // namespace
