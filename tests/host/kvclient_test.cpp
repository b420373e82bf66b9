/*
 * Runs the built command-line programs as child processes and judges them by exit status, log text
 * and the files they write. Most tests hand a small Lua script to runHost, which writes it as the
 * entry script, starts kvclient through the shell and collects the status and the log. The sample
 * tests run the real packages instead and look for log lines in order. Each run gets its own
 * temporary directory, so no run sees the files of another.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/textures/Image.h"
#include "tests/support/TempDir.h"

namespace {

struct HostRun {
  // The exit code, or -1 if the command did not end by exiting.
  int status;
  std::string log;
};

// Runs kvclient with an entry script served from a fresh assets directory.
HostRun runHost(const kvtest::TempDir& dir, const std::string& mainLua, const std::string& flags) {
  dir.write("assets/loginScript/main.lua", mainLua);
  // The shell splits this string, and the paths are not quoted, so the directory names must not
  // hold spaces or shell characters. Only stderr is sent to the log file, so that is where the
  // tests look for script output as well.
  std::string cmd = std::string(KVCLIENT_PATH) + " --fast --data " + dir.file("data") + " --assets " +
                    dir.file("assets") + " " + flags + " 2>" + dir.file("log.txt");
  // This is a wait status and not the exit code: on Linux an exit with 3 arrives as 768, hence the
  // macros below.
  int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("log.txt")};
}

// The sample's packages as a fresh data directory, dir/data.
void copySamplePackages(const kvtest::TempDir& dir) {
  for (const char* name : {"extend.zpk", "base.zpk"}) {
    // Opened as binary and copied through a string that may hold zero bytes, so the packages
    // arrive unchanged.
    std::ifstream in(std::string(KV_SAMPLE_DIR) + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    dir.write(std::string("data/") + name, bytes.str());
  }
}

TEST(Kvclient, PrintsTheVisibleSizeOfTheDeviceFrame) {
  kvtest::TempDir dir;
  HostRun r = runHost(dir,
                  "local s = Director:getInstance():getVisibleSize()\n"
                  "print(string.format('%.2f x %.2f', s.width, s.height))",
                  "--size 1280x720");
  EXPECT_EQ(r.status, 0) << r.log;
  // The height comes out as 640 and the width follows the frame's shape: 1280 * 640 / 720 =
  // 1137.78. The newlines on both sides make the match cover a whole log line.
  EXPECT_NE(r.log.find("\n1137.78 x 640.00\n"), std::string::npos) << r.log;
}

TEST(Kvclient, ExitStatusFollowsTheScript) {
  // Four kinds of ending appear here: the script's own exit code, 1 for a script that fails to
  // load or raises an error at start, 2 for bad options and 124 for the time-out. With --frames 0
  // the run has no frame limit, so an empty script lasts until the time-out. An --arg is split at
  // its first equals sign, so mode=x=y gives mode the value x=y. The size limit is met from both
  // sides: 16384 is accepted and 16385 is not.
  struct Case {
    const char* script;
    const char* flags;
    int status;
  } cases[] = {
      {"os.exit(3)", "", 3},
      {"os.exit(false)", "", 1},
      {"os.exit(true)", "", 0},
      {"os.exit()", "", 0},
      {"this is not lua", "", 1},
      {"error('at start')", "", 1},
      {"", "--frames 0 --timeout 0.3", 124},
      {"", "--size 0x5", 2},
      {"", "--frames", 2},
      {"", "--bogus", 2},
      {"local n = 0\n"
       "Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
       "  n = n + 1; if n == 3 then os.exit(7) end end, 0, false)",
       "--frames 0", 7},
      {"assert(kvhost.args.mode == 'x=y' and kvhost.args.other == '')", "--arg mode=x=y --arg other=", 0},
      // Numbers out of range are usage errors, not undefined conversions.
      {"", "--frames 1e30", 2},
      {"", "--frames 2.5", 2},
      {"", "--frames -1", 2},
      {"", "--size 99999999999x640", 2},
      {"", "--size 16385x640", 2},
      {"", "--size 960x", 2},
      {"", "--size 16384x1", 0},
      {"", "--dt 0", 2},
      {"", "--dt nan", 2},
      {"", "--timeout inf", 2},
      {"", "--timeout 1e7", 2},
  };
  for (const Case& c : cases) {
    kvtest::TempDir dir;
    HostRun r = runHost(dir, c.script, c.flags);
    EXPECT_EQ(r.status, c.status) << c.script << " " << c.flags << "\n" << r.log;
  }
}

// The time-out has to stop Lua code that never hands control back to the host. The case with pcall
// inside an endless loop matters most: if the time-out were an ordinary error, pcall would catch
// it and the outer loop would simply start again.
TEST(Kvclient, TheTimeOutEndsScriptsThatNeverReturn) {
  struct Case {
    const char* script;
    const char* where;  // what the time-out line names
  } cases[] = {
      {"while true do end", "time-out in the main chunk ([string \"loginScript/main.lua\"]:1)"},
      {"function spin() while true do end end\nspin()", "time-out in function 'spin'"},
      {"while true do pcall(function() while true do end end) end", "time-out in"},
      {"Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
       "  local n = 0; while true do n = n + 1 end end, 0, false)",
       "time-out in the function defined at [string \"loginScript/main.lua\"]:1"},
  };
  for (const Case& c : cases) {
    kvtest::TempDir dir;
    // Long enough that start-up on a loaded machine ends first, so the loop is what the time-out meets.
    HostRun r = runHost(dir, c.script, "--frames 0 --timeout 3");
    EXPECT_EQ(r.status, 124) << c.script << "\n" << r.log;
    // The expected text names the running code as closely as it can: the main chunk, a global
    // function by name, or an unnamed function by the line that defines it. For the pcall case
    // only the start of the message is checked.
    EXPECT_NE(r.log.find(c.where), std::string::npos) << c.script << "\n" << r.log;
  }
}

TEST(Kvclient, StrictTurnsAnyLuaErrorIntoStatusOne) {
  // Raises an error on its second tick and exits with 0 on its fourth. Status 0 therefore shows
  // that the scheduler went on calling it after the error, and status 1 that the error decided the
  // result.
  const std::string failingTick =
      "local n = 0\n"
      "Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
      "  n = n + 1; if n == 2 then error('tick failed') end; if n == 4 then os.exit(0) end end, 0, false)";
  // The same script without the error, to show that --strict alone does not change the status.
  const std::string quietTick =
      "local n = 0\n"
      "Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
      "  n = n + 1; if n == 4 then os.exit(0) end end, 0, false)";
  struct Case {
    // Points at the strings above, which outlive the table.
    const std::string* script;
    const char* flags;
    int status;
  } cases[] = {
      {&failingTick, "--frames 0 --strict", 1},
      {&failingTick, "--frames 0", 0},
      {&quietTick, "--frames 0 --strict", 0},
  };
  for (const Case& c : cases) {
    kvtest::TempDir dir;
    HostRun r = runHost(dir, *c.script, c.flags);
    EXPECT_EQ(r.status, c.status) << c.flags << "\n" << r.log;
  }
}

TEST(Kvclient, AMissingEntryScriptEndsWithStatusOne) {
  kvtest::TempDir dir;
  // The assets directory exists but lacks the entry script. The command is built by hand because
  // runHost would write that script.
  dir.write("assets/other.lua", "print('not the entry')");
  std::string cmd = std::string(KVCLIENT_PATH) + " --fast --data " + dir.file("data") + " --assets " +
                    dir.file("assets") + " 2>" + dir.file("log.txt");
  int raw = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(raw));
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  EXPECT_NE(dir.read("log.txt").find("kvclient: no loginScript/main.lua"), std::string::npos);
}

TEST(Kvclient, WritesScreenshotsAsPng) {
  kvtest::TempDir dir;
  std::string shot = dir.file("asked.png");
  // Two ways to ask for a picture in one run: the script names asked.png itself, and the option
  // names last.png.
  HostRun r = runHost(dir, "kvhost.screenshot('" + shot + "')", "--frames 2 --screenshot " + dir.file("last.png"));
  EXPECT_EQ(r.status, 0) << r.log;
  for (const char* name : {"asked.png", "last.png"}) {
    std::string png = dir.read(name);
    // An empty file has to stop here, as substr(1, 3) throws when the string is shorter than its
    // start position.
    ASSERT_GE(png.size(), 8u) << name << "\n" << r.log;
    // The first byte of a PNG signature is not a letter, so the readable name starts at offset 1.
    EXPECT_EQ(png.substr(1, 3), "PNG") << name;
  }
}

TEST(Kvclient, ScriptsInjectTouches) {
  kvtest::TempDir dir;
  // On its second tick the script adds a touch layer to the running scene and sends touches to it.
  // Phases may be numbers or names, and the handler sees numbers either way, so 'moved' arrives as
  // 1. An unknown phase such as 7 raises an error, which pcall turns into false, and ending touch
  // 9, which never began, returns false.
  HostRun r = runHost(dir,
                      "local n = 0\n"
                      "Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
                      "  n = n + 1; if n ~= 2 then return end\n"
                      "  local seen = {}\n"
                      "  local layer = Layer:create(); layer:setTouchEnabled(true)\n"
                      "  layer:registerScriptTouchHandler(function(code, x, y)\n"
                      "    seen[#seen + 1] = code .. '@' .. x .. ',' .. y; return true end)\n"
                      "  Director:getInstance():getRunningScene():addChild(layer)\n"
                      "  local took = kvhost.touch(0, 1, 10, 20)\n"
                      "  kvhost.touch('moved', 1, 15, 25)\n"
                      "  kvhost.touch(2, 1, 15, 25)\n"
                      "  local badPhase = pcall(kvhost.touch, 7, 1, 0, 0)\n"
                      "  local notDown = kvhost.touch('ended', 9, 0, 0)\n"
                      "  print('touches ' .. table.concat(seen, ' ') .. ' ' .. tostring(took) .. tostring(badPhase) ..\n"
                      "        tostring(notDown))\n"
                      "  os.exit(0)\n"
                      "end, 0, false)",
                      "--frames 0");
  EXPECT_EQ(r.status, 0) << r.log;
  // The first word, true, is the handler's own answer to the touch that began; the two that follow
  // are the bad phase and the touch that was not down.
  EXPECT_NE(r.log.find("touches 0@10,20 1@15,25 2@15,25 truefalsefalse\n"), std::string::npos) << r.log;
}

TEST(Kvclient, SampleShowsItsLoginSceneAndATapTakesItToTheWorld) {
  kvtest::TempDir dir;
  copySamplePackages(dir);
  // No --assets option is given, so the scripts come from the copied packages. There is no frame
  // limit, and the time-out of 30 seconds keeps a stuck sample from hanging the test.
  std::string cmd = std::string(KVCLIENT_PATH) + " --fast --frames 0 --timeout 30 --data " + dir.file("data") +
                    " --arg shots=" + dir.file("") + " 2>" + dir.file("log.txt");
  int raw = std::system(cmd.c_str());
  std::string log = dir.read("log.txt");
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
  size_t at = 0;
  for (const char* line : {"sample: scene login entered", "sample: scene login left", "sample: scene world entered",
                           "frames shown, scene world"}) {
    // Each search starts where the last match was found, so the lines must appear in this order
    // and not merely somewhere in the log.
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }
  for (const char* name : {"login.png", "world.png"}) EXPECT_EQ(dir.read(name).substr(1, 3), "PNG") << name;
}

// The demo's login as scripts/demo plays it: sample/touches/login.txt taps the name box, types a
// name and taps start; the login goes on with that name, and the login shot shows it typed in the
// box (dark text on the light field, where an empty box shows the grey placeholder).
TEST(Kvclient, SampleLoginTakesTheNameTypedIntoItsBox) {
  kvtest::TempDir dir;
  copySamplePackages(dir);
  std::string cmd = std::string(KVCLIENT_PATH) + " --fast --frames 0 --timeout 30 --data " + dir.file("data") +
                    " --touches " + KV_SOURCE_DIR + "/sample/touches/login.txt --arg login=touches --arg shots=" +
                    dir.file("") + " 2>" + dir.file("log.txt");
  int raw = std::system(cmd.c_str());
  std::string log = dir.read("log.txt");
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << log;
  size_t at = 0;
  // The screenshot line is listed twice, once for each scene. Because other lines stand between
  // the two, the second search cannot find the first match again.
  for (const char* line : {"sample: scene login entered", "sample: name typed: Ayla", "sample: screenshot",
                           "sample: login as Ayla", "sample: scene world entered", "sample: screenshot",
                           "frames shown, scene world"}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }
  engine::Image shot;
  ASSERT_TRUE(shot.initWithImageFile(dir.file("login.png"))) << log;
  // The box spans 690..930 x 298..342 from the top of the 960 x 640 frame.
  int dark = 0;
  const unsigned char* rgba = shot.getData();
  // The scan stays inside the box, 10 pixels in from the sides and 2 from the top and bottom, so
  // that a dark border is not counted as text.
  for (int y = 300; y < 340; ++y) {
    for (int x = 700; x < 920; ++x) {
      // Rows run from the top with four bytes per pixel. In a frame 960 wide, the first pixel
      // looked at starts at (300 * 960 + 700) * 4 = 1154800.
      const unsigned char* p = rgba + (static_cast<size_t>(y) * shot.getWidth() + x) * 4;
      // All three channels have to be low, with a little more room for blue, so the light field
      // and a grey placeholder above these limits do not count.
      if (p[0] < 80 && p[1] < 80 && p[2] < 110) ++dark;
    }
  }
  // The scan covers 220 * 40 = 8800 pixels, so 40 dark ones are a small share that a short name
  // can reach while a few stray pixels cannot.
  EXPECT_GT(dark, 40) << "no typed text in the box of " << dir.file("login.png");
  EXPECT_EQ(dir.read("world.png").substr(1, 3), "PNG");
}

TEST(Kvclient, HelpExplainsTheOptionsInEveryTool) {
  for (const char* tool : {KVCLIENT_PATH, ZPK_PATH, MAPGEN_PATH}) {
    for (const char* flag : {"-h", "--help"}) {
      kvtest::TempDir dir;
      // Both streams go to one file, so the help is found whichever of them a tool prints it to.
      std::string cmd = std::string(tool) + " " + flag + " >" + dir.file("out.txt") + " 2>&1";
      EXPECT_EQ(std::system(cmd.c_str()), 0) << tool << " " << flag;
      // rfind with position 0 can match only at the very start, so this asks that the output
      // begins with "usage".
      EXPECT_EQ(dir.read("out.txt").rfind("usage", 0), 0u) << tool << " " << flag << ": " << dir.read("out.txt");
    }
  }
}

}  // namespace
