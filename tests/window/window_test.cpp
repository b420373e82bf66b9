// kvclient --window on a private Xvfb: what the screen shows against the headless frame, XTest clicks
// as touches through the bars, keys to the text input, and how the run ends.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/gl/GLViewWindow.h"
#include "engine/textures/Image.h"
#include "tests/support/TempDir.h"
#include "tests/window/XvfbServer.h"

namespace {

using Clock = std::chrono::steady_clock;
// A hang guard for waits on another process, far past what any of them takes.
constexpr std::chrono::seconds kPatience(60);

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// kvclient in the background with its log in a file.
class HostProcess {
 public:
  HostProcess(const std::string& display, const std::vector<std::string>& args, const std::string& logPath)
      : logPath_(logPath) {
    pid_ = fork();
    if (pid_ != 0) return;
    if (display.empty()) {
      unsetenv("DISPLAY");
    } else {
      setenv("DISPLAY", display.c_str(), 1);
    }
    unsetenv("WAYLAND_DISPLAY");
    // The session bus's library leaks a buffer when it finds no bus to talk to; not ours to mend.
    setenv("LSAN_OPTIONS", "suppressions=" KV_WINDOW_TEST_DIR "/lsan.supp:print_suppressions=0", 1);
    if (!freopen(logPath.c_str(), "w", stderr) || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) _exit(126);
    std::vector<char*> argv{const_cast<char*>(KVCLIENT_PATH)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(KVCLIENT_PATH, argv.data());
    _exit(127);
  }
  ~HostProcess() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  std::string log() const { return readFile(logPath_); }

  // Waits until the log holds text at or after from; the offset just past it, or npos once the
  // process has ended without it (or the guard ran out).
  size_t waitFor(const std::string& text, size_t from = 0) {
    for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
      const std::string now = log();
      const size_t at = now.find(text, from);
      if (at != std::string::npos) return at + text.size();
      if (status_ != kRunning || waitpid(pid_, &status_, WNOHANG) == pid_) return std::string::npos;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return std::string::npos;
  }

  void signal(int sig) { kill(pid_, sig); }

  // The exit status, -1 when it was killed by a signal or outlived the guard.
  int finish() {
    for (const auto end = Clock::now() + kPatience; status_ == kRunning && Clock::now() < end;) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (status_ == kRunning) return -1;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  static constexpr int kRunning = -12345;
  pid_t pid_ = -1;
  int status_ = kRunning;
  std::string logPath_;
};

// Share of pixels whose red, green or blue differ by more than 8.
double offShare(const kvtest::Screen& screen, const engine::Image& image) {
  if (screen.width != image.getWidth() || screen.height != image.getHeight()) return 1.0;
  size_t off = 0;
  const unsigned char* expected = image.getData();
  for (size_t i = 0; i < screen.rgba.size(); i += 4) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(screen.rgba[i + c] - expected[i + c]) > 8) {
        ++off;
        break;
      }
    }
  }
  return static_cast<double>(off) / (screen.width * screen.height);
}

bool loadPNG(const std::string& path, engine::Image* image) {
  const std::string bytes = readFile(path);
  return image->initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

bool near(const unsigned char* px, int r, int g, int b) {
  return std::abs(px[0] - r) <= 8 && std::abs(px[1] - g) <= 8 && std::abs(px[2] - b) <= 8;
}

kvtest::Screen screenAsImage(const engine::Image& image) {
  kvtest::Screen s;
  s.width = image.getWidth();
  s.height = image.getHeight();
  s.rgba.assign(image.getData(), image.getData() + image.getDataLen());
  return s;
}

constexpr int kWidth = 960;
constexpr int kHeight = 640;

// A red layer over the whole 960 x 640 design area that logs each touch, and a script text-input
// delegate that logs what is typed.
const char kInputScript[] =
    "local n = 0\n"
    "Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
    "  n = n + 1; if n ~= 2 then return end\n"
    "  local layer = LayerColor:create(Color4B(200, 30, 30, 255), 960, 640)\n"
    "  layer:setTouchEnabled(true)\n"
    "  layer:registerScriptTouchHandler(function(code, x, y)\n"
    "    print(string.format('touch %d %.1f %.1f', code, x, y)); return true end)\n"
    "  Director:getInstance():getRunningScene():addChild(layer)\n"
    "  kvhost.textInput(function(kind, text) print('text ' .. kind .. (text and ' ' .. text or '')) end)\n"
    "  print('ready')\n"
    "end, 0, false)\n";

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!kvtest::XvfbServer::available()) GTEST_SKIP() << "Xvfb is not installed; window tests skipped";
    dir_.write("fb/.keep", "");
    server_ = std::make_unique<kvtest::XvfbServer>(kWidth, kHeight, dir_.file("fb"));
    ASSERT_TRUE(server_->ok()) << "Xvfb did not start";
  }

  // kvclient --window on the server, running the script as its entry (or the sample, when empty).
  std::unique_ptr<HostProcess> start(const std::string& script, std::vector<std::string> args) {
    if (script.empty()) {
      for (const char* name : {"extend.zpk", "base.zpk"})
        dir_.write(std::string("window/") + name, readFile(std::string(KV_SAMPLE_DIR) + "/" + name));
    } else {
      dir_.write("assets/loginScript/main.lua", script);
      args.insert(args.end(), {"--assets", dir_.file("assets")});
    }
    args.insert(args.end(), {"--window", "--data", dir_.file("window")});
    return std::make_unique<HostProcess>(server_->name(), args, dir_.file("window.log"));
  }

  // Waits until the screen shows what the check looks for; false (with the last screen kept) when it
  // never does.
  template <typename Check>
  bool waitForScreen(Check check) {
    for (const auto end = Clock::now() + kPatience; Clock::now() < end;) {
      if (server_->readScreen(&screen_) && check(screen_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Writes the last screen next to the test's files, for a look when a check fails.
  std::string keepScreen(const std::string& name) {
    engine::Image image;
    const std::string path = dir_.file(name);
    if (image.initWithRawData(screen_.rgba.data(), screen_.rgba.size(), screen_.width, screen_.height))
      image.saveToFile(path);
    return path;
  }

  kvtest::TempDir dir_;
  std::unique_ptr<kvtest::XvfbServer> server_;
  kvtest::Screen screen_;
};

TEST(WindowOption, HelpListsIt) {
  kvtest::TempDir dir;
  HostProcess host("", {"--help"}, dir.file("help.txt"));
  EXPECT_EQ(host.finish(), 0);
  EXPECT_NE(host.log().find("  --window "), std::string::npos) << host.log();
}

TEST(WindowWithoutDisplay, LogsAndEndsWithStatusOne) {
  kvtest::TempDir dir;
  HostProcess host("", {"--window", "--data", dir.file("data")}, dir.file("log.txt"));
  EXPECT_EQ(host.finish(), 1);
  EXPECT_NE(host.log().find("no display"), std::string::npos) << host.log();
}

TEST_F(WindowTest, TheScreenShowsTheHeadlessFrameOfTheSample) {
  for (const char* name : {"extend.zpk", "base.zpk"})
    dir_.write(std::string("headless/") + name, readFile(std::string(KV_SAMPLE_DIR) + "/" + name));
  // Headless at frame 30 and at frame 90: the login scene is still by then, so any later window frame
  // can be compared.
  engine::Image frames[2];
  const std::string headless = dir_.file("headless90.png");
  for (int i = 0; i < 2; ++i) {
    const std::string png = dir_.file(i == 0 ? "headless30.png" : "headless90.png");
    const std::string cmd = std::string(KVCLIENT_PATH) + " --fast --frames " + (i == 0 ? "30" : "90") +
                            " --arg play=manual --data " + dir_.file("headless") + " --screenshot " + png + " 2>" +
                            dir_.file("headless.log");
    ASSERT_EQ(std::system(cmd.c_str()), 0) << readFile(dir_.file("headless.log"));
    ASSERT_TRUE(loadPNG(png, &frames[i]));
  }
  const engine::Image& expected = frames[1];
  EXPECT_EQ(offShare(screenAsImage(frames[0]), expected), 0.0);
  // The login scene: the title bar at rest at the top, the backdrop below.
  const kvtest::Screen frame = screenAsImage(expected);
  ASSERT_TRUE(near(frame.at(10, 10), 230, 180, 40) && near(frame.at(10, 79), 230, 180, 40) &&
              near(frame.at(10, 80), 24, 40, 72) && near(frame.at(480, 400), 24, 40, 72))
      << headless;

  const std::string shot = dir_.file("window.png");
  auto host = start("", {"--arg", "play=manual", "--screenshot", shot});
  ASSERT_NE(host->waitFor("sample: scene login entered"), std::string::npos) << host->log();
  const bool same = waitForScreen([&](const kvtest::Screen& s) { return offShare(s, expected) <= 0.005; });
  EXPECT_TRUE(same) << offShare(screen_, expected) * 100 << " % of the pixels are off; screen in "
                    << keepScreen("screen.png") << ", headless frame in " << headless;

  // Ctrl-C ends the run as os.exit(0) would: the last frame is still written.
  host->signal(SIGINT);
  EXPECT_EQ(host->finish(), 0) << host->log();
  engine::Image written;
  ASSERT_TRUE(loadPNG(shot, &written)) << host->log();
  EXPECT_LE(offShare(screenAsImage(written), expected), 0.005);
}

TEST_F(WindowTest, ClicksLandAsTouchesAtDesignPointsThroughTheBars) {
  struct Case {
    int windowWidth, windowHeight;  // the window, resized before the click
    int x, y;                       // the click, in window pixels from the top-left
    bool touches;                   // false: in a bar, nobody's touch
    float designX, designY;         // from the bottom-left
  } cases[] = {
      {960, 640, 100, 200, true, 100, 440},
      {960, 640, 959, 639, true, 959, 1},
      {960, 640, 0, 0, true, 0, 640},
      // Portrait: the frame at half size, bars of 160 above and below.
      {480, 640, 240, 320, true, 480, 320},
      {480, 640, 120, 200, true, 240, 560},
      {480, 640, 240, 100, false, 0, 0},
      {480, 640, 240, 500, false, 0, 0},
      {480, 640, 60, 470, true, 120, 20},
      // Wide: bars of 240 left and right.
      {960, 320, 100, 160, false, 0, 0},
      {960, 320, 300, 60, true, 120, 520},
      {960, 320, 900, 10, false, 0, 0},
      {960, 320, 719, 319, true, 958, 2},
  };
  auto host = start(kInputScript, {});
  size_t at = host->waitFor("ready\n");
  ASSERT_NE(at, std::string::npos) << host->log();
  const Window window = server_->findWindow("kvclient");
  ASSERT_NE(window, 0u);
  int shownWidth = kWidth;
  int shownHeight = kHeight;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.windowWidth << "x" << c.windowHeight << " at " << c.x << "," << c.y);
    if (c.windowWidth != shownWidth || c.windowHeight != shownHeight) {
      XResizeWindow(server_->display(), window, c.windowWidth, c.windowHeight);
      XFlush(server_->display());
      // Resized once the window shows the frame in its new place, corner to corner, and black bars.
      const engine::FrameFit fit = engine::fitFrame(kWidth, kHeight, c.windowWidth, c.windowHeight);
      const int top = c.windowHeight - fit.y - fit.height;
      const int barX = fit.x > 0 ? fit.x / 2 : c.windowWidth / 2;
      const int barY = fit.x > 0 ? c.windowHeight / 2 : top / 2;
      ASSERT_TRUE(waitForScreen([&](const kvtest::Screen& s) {
        return near(s.at(fit.x + 1, top + 1), 200, 30, 30) &&
               near(s.at(fit.x + fit.width - 2, top + fit.height - 2), 200, 30, 30) && near(s.at(barX, barY), 0, 0, 0);
      })) << keepScreen("resized.png");
      shownWidth = c.windowWidth;
      shownHeight = c.windowHeight;
    }
    server_->click(c.x, c.y, true, true);
    if (!c.touches) continue;
    // A click in a bar before this one would have logged a touch first.
    const size_t began = host->waitFor("touch ", at);
    const size_t ended = host->waitFor("touch 2 ", at);
    ASSERT_NE(ended, std::string::npos) << host->log();
    const std::string log = host->log();
    int code = -1;
    float x = 0;
    float y = 0;
    ASSERT_EQ(std::sscanf(log.c_str() + began, "%d %f %f", &code, &x, &y), 3);
    EXPECT_EQ(code, 0) << log.substr(at);
    EXPECT_NEAR(x, c.designX, 1.5f);
    EXPECT_NEAR(y, c.designY, 1.5f);
    at = host->waitFor("\n", ended);
  }
}

TEST_F(WindowTest, KeysReachTheTextInputAndLosingFocusCancelsAPress) {
  auto host = start(kInputScript, {});
  size_t at = host->waitFor("ready\n");
  ASSERT_NE(at, std::string::npos) << host->log();
  const Window window = server_->findWindow("kvclient");
  ASSERT_NE(window, 0u);
  XSetInputFocus(server_->display(), window, RevertToParent, CurrentTime);
  XSync(server_->display(), False);
  for (unsigned long keysym : {XK_h, XK_i, XK_BackSpace, XK_Return, XK_KP_Enter}) server_->key(keysym);
  for (const char* line : {"text insert h\n", "text insert i\n", "text backspace\n", "text return\n", "text return\n"}) {
    at = host->waitFor(line, at);
    ASSERT_NE(at, std::string::npos) << line << host->log();
  }

  server_->click(300, 300, true, false);
  at = host->waitFor("touch 0 300.0 340.0\n", at);
  ASSERT_NE(at, std::string::npos) << host->log();
  XSetInputFocus(server_->display(), None, RevertToNone, CurrentTime);
  XSync(server_->display(), False);
  at = host->waitFor("touch 3 300.0 340.0\n", at);
  ASSERT_NE(at, std::string::npos) << host->log();
  // The release of the cancelled press is nobody's; the next press is a touch of its own.
  server_->click(310, 300, false, true);
  server_->click(320, 300, true, true);
  const size_t next = host->waitFor("touch 2 320.0 340.0\n", at);
  ASSERT_NE(next, std::string::npos) << host->log();
  EXPECT_EQ(host->log().substr(at, next - at), "touch 0 320.0 340.0\ntouch 2 320.0 340.0\n");
}

TEST_F(WindowTest, ClosingTheWindowEndsTheRunAsExitZero) {
  const std::string shot = dir_.file("last.png");
  auto host = start(kInputScript, {"--screenshot", shot});
  ASSERT_NE(host->waitFor("ready\n"), std::string::npos) << host->log();
  const Window window = server_->findWindow("kvclient");
  ASSERT_NE(window, 0u);
  // What a window manager sends when the user closes the window.
  XEvent close{};
  close.xclient.type = ClientMessage;
  close.xclient.window = window;
  close.xclient.message_type = XInternAtom(server_->display(), "WM_PROTOCOLS", False);
  close.xclient.format = 32;
  close.xclient.data.l[0] = static_cast<long>(XInternAtom(server_->display(), "WM_DELETE_WINDOW", False));
  close.xclient.data.l[1] = CurrentTime;
  XSendEvent(server_->display(), window, False, NoEventMask, &close);
  XFlush(server_->display());
  EXPECT_EQ(host->finish(), 0) << host->log();
  engine::Image written;
  ASSERT_TRUE(loadPNG(shot, &written)) << host->log();
  const kvtest::Screen frame = screenAsImage(written);
  EXPECT_TRUE(near(frame.at(480, 320), 200, 30, 30));
}

}  // namespace
