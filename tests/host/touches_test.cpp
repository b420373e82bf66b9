// kvclient --touches: lines reach the engine just before the frame they name, shots are that frame's
// pixels, and a bad file ends the run with status 2 and FILE:LINE before anything runs.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/textures/Image.h"
#include "tests/support/TempDir.h"

namespace {

// The outcome of a finished client: its exit status, or -1 when it did not exit normally, and all
// it wrote to stderr.
struct HostRun {
  int status;
  std::string log;
};

// Prints each frame's touch and typing events as "frame N: ..." from its update, so a line applied
// one frame early or late shows up under the wrong N.
const char kRecorder[] =
    "local d = Director:getInstance()\n"
    "local seen, layer = {}, nil\n"
    "print('entry ran')\n"
    "kvhost.textInput(function(kind, text) seen[#seen + 1] = kind .. (text and ('[' .. text .. ']') or '') end)\n"
    "d:getScheduler():scheduleScriptFunc(function()\n"
    "  if not layer and d:getRunningScene() then\n"
    "    layer = Layer:create(); layer:setTouchEnabled(true)\n"
    "    layer:registerScriptTouchHandler(function(code, x, y)\n"
    "      seen[#seen + 1] = code .. '@' .. x .. ',' .. y; return true end)\n"
    "    d:getRunningScene():addChild(layer)\n"
    "  end\n"
    "  print('frame ' .. d:getTotalFrames() .. ':' .. (#seen > 0 and ' ' or '') .. table.concat(seen, ' '))\n"
    "  seen = {}\n"
    "end, 0, false)\n";

// Runs the client to its end on the given script and touch file. The caller keeps the folder, so
// it can read the screenshots afterwards. An empty script is allowed and gives a run with no touch
// layer and no edit box.
HostRun runTouches(const kvtest::TempDir& dir, const std::string& mainLua, const std::string& touches,
                   const std::string& flags = "") {
  dir.write("assets/loginScript/main.lua", mainLua);
  dir.write("touches.txt", touches);
  std::string cmd = std::string(KVCLIENT_PATH) + " --fast --size 96x64 --data " + dir.file("data") + " --assets " +
                    dir.file("assets") + " --touches " + dir.file("touches.txt") + " " + flags + " 2>" +
                    dir.file("log.txt");
  int raw = std::system(cmd.c_str());
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, dir.read("log.txt")};
}

// The frames' lines as printed by kRecorder, in order.
std::string frameLines(const std::string& log) {
  std::string out;
  // The first match may be anywhere in the log, later ones must start a line. In "frame 0:\nframe
  // 1:\n" the second search finds the newline at 8, the step below moves to 9, and the line is cut
  // before the newline at 17.
  for (size_t at = log.find("frame "); at != std::string::npos; at = log.find("\nframe ", at + 1)) {
    if (log[at] == '\n') ++at;
    out += log.substr(at, log.find('\n', at) - at) + "\n";
  }
  return out;
}

// The file mixes the accepted spellings: phases as words or numbers, leading blanks, an empty
// line, a comment, a carriage return at the end. The recorder adds its layer in its first update
// with a running scene, so the touches start at frame 2 to find it in place. Frames without events
// are compared too, which catches a line applied early.
TEST(KvclientTouches, LinesApplyJustBeforeTheirFrameAndTheRunEndsAfterTheLast) {
  kvtest::TempDir dir;
  HostRun r = runTouches(dir, kRecorder,
                         "# a tap, a drag and a cancelled touch\n"
                         "\n"
                         "2 began 1 10 20\n"
                         "2 moved 1 12.5 22\n"
                         "  4 2 1 15 25\n"
                         "text 4 hello world\n"
                         "5 0 7 30 40\n"
                         "5 cancelled 7 30 40\r\n");
  EXPECT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(frameLines(r.log),
            "frame 0:\n"
            "frame 1:\n"
            "frame 2: 0@10,20 1@12.5,22\n"
            "frame 3:\n"
            "frame 4: 2@15,25 insert[hello world] return\n"
            "frame 5: 0@30,40 3@30,40\n")
      << r.log;
}

// Without --frames the run ends after the last frame named, so 3 gives frames 0 to 3. With it, the
// number is a count: 2 ends at frame 1, before the touch is due, and 6 goes on to frame 5. A file
// with no lines to apply still runs frame 0.
TEST(KvclientTouches, FramesOptionOverridesTheLengthOfTheFile) {
  struct Case {
    const char* touches;
    const char* flags;
    const char* lastFrame;
  } cases[] = {
      {"3 began 1 5 5\n", "", "frame 3:"},
      {"3 began 1 5 5\n", "--frames 2", "frame 1:"},
      {"3 began 1 5 5\n", "--frames 6", "frame 5:"},
      {"# nothing but a comment\n", "", "frame 0:"},
  };
  for (const Case& c : cases) {
    kvtest::TempDir dir;
    HostRun r = runTouches(dir, kRecorder, c.touches, c.flags);
    EXPECT_EQ(r.status, 0) << c.flags << "\n" << r.log;
    std::string lines = frameLines(r.log);
    size_t last = lines.rfind("frame ");
    // The last line is cut to the expected length because events may follow the colon, as in
    // "frame 3: 0@5,5".
    EXPECT_EQ(lines.substr(last, lines.find('\n', last) - last).substr(0, strlen(c.lastFrame)), c.lastFrame)
        << c.touches << c.flags << "\n" << r.log;
  }
}

// The empty script has nothing to take a touch or text. That is no error in the file, so the run
// still ends with 0, and the logged line number counts comment lines.
TEST(KvclientTouches, RefusedLinesOnlyLog) {
  struct Case {
    const char* touches;
    const char* logLine;
  } cases[] = {
      {"0 began 1 5 5\n", "touches.txt:1: touch 1 at 5, 5 not taken\n"},
      {"# no one types\ntext 0 hi\n", "touches.txt:2: no edit box took the text\n"},
  };
  for (const Case& c : cases) {
    kvtest::TempDir dir;
    HostRun r = runTouches(dir, "", c.touches);
    EXPECT_EQ(r.status, 0) << c.touches << r.log;
    EXPECT_NE(r.log.find(c.logLine), std::string::npos) << c.touches << r.log;
  }
}

TEST(KvclientTouches, BadFilesEndWithStatusTwoAndTheirLineBeforeTheFirstFrame) {
  struct Case {
    const char* touches;  // nullptr: --touches names a missing file
    const char* message;  // after "kvclient: <file>:"
  } cases[] = {
      {"0 began 1 5\n", "1: expected FRAME PHASE ID X Y, shot FRAME PATH or text FRAME TEXT"},
      {"# ok\n\n1 began 1 5 5\n0 ended 1 5 5\n", "4: frame 0 after frame 1"},
      {"0 pressed 1 5 5\n", "1: bad phase pressed"},
      {"0 4 1 5 5\n", "1: bad phase 4"},
      {"x began 1 5 5\n", "1: bad frame x"},
      {"-1 began 1 5 5\n", "1: bad frame -1"},
      {"1.5 began 1 5 5\n", "1: bad frame 1.5"},
      {"2147483647 began 1 5 5\n", "1: bad frame 2147483647 (0 to 2147483646)"},
      {"0 began 99999999999 5 5\n", "1: bad touch id 99999999999"},
      {"0 began 1 nan 5\n", "1: bad point nan 5"},
      {"0 began 1 5 1e40\n", "1: bad point 5 1e40"},
      {"0 began 1 5 5 6\n", "1: expected FRAME PHASE ID X Y"},
      {"shot 1\n", "1: shot needs a path"},
      {"shot x a.png\n", "1: shot needs a frame number 0 to"},
      {"text\n", "1: text needs a frame number 0 to"},
      {"shot 3 a.png\ntext 2 hi\n", "2: frame 2 after frame 3"},
      {nullptr, "0: cannot read the file"},
  };
  for (const Case& c : cases) {
    kvtest::TempDir dir;
    // The script prints at once, so the absence of its text shows that the file was refused before
    // the entry script ran.
    dir.write("assets/loginScript/main.lua", "print('entry ran')");
    std::string file = dir.file("touches.txt");
    if (c.touches) dir.write("touches.txt", c.touches);
    // runTouches would write the touch file in every case, so the command is built here to let the
    // nullptr case name a file that is not there.
    std::string cmd = std::string(KVCLIENT_PATH) + " --fast --data " + dir.file("data") + " --assets " +
                      dir.file("assets") + " --touches " + file + " 2>" + dir.file("log.txt");
    int raw = std::system(cmd.c_str());
    std::string log = dir.read("log.txt");
    EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 2) << (c.touches ? c.touches : "missing") << log;
    EXPECT_NE(log.find("kvclient: " + file + ":" + c.message), std::string::npos)
        << (c.touches ? c.touches : "missing") << log;
    EXPECT_EQ(log.find("entry ran"), std::string::npos) << log;
  }
}

// The colour at the centre of a PNG as 0xRRGGBB, -1 when it cannot be read.
long centreColour(const std::string& path) {
  engine::Image image;
  if (!image.initWithImageFile(path)) return -1;
  const unsigned char* p = image.getData() + ((image.getHeight() / 2) * image.getWidth() + image.getWidth() / 2) * 4;
  // Red, 255 0 0, becomes 0xff0000. Black is 0, so -1 can't be mistaken for a colour.
  return (p[0] << 16) | (p[1] << 8) | p[2];
}

TEST(KvclientTouches, ShotsAreTheFramesTheyName) {
  kvtest::TempDir dir;
  // A new full-screen colour on top at frames 1 (red), 3 (green) and 4 (blue): a shot taken before
  // its frame is drawn or one frame late shows the wrong colour.
  const std::string script =
      "local d = Director:getInstance()\n"
      "local colours = {[1] = {255, 0, 0}, [3] = {0, 255, 0}, [4] = {0, 0, 255}}\n"
      "d:getScheduler():scheduleScriptFunc(function()\n"
      "  local c = colours[d:getTotalFrames()]\n"
      "  if c then d:getRunningScene():addChild(LayerColor:create(Color4B(c[1], c[2], c[3], 255), 4000, 4000)) end\n"
      "end, 0, false)\n";
  // Frame 3 is asked for twice and must give both files, the second with spaces in its path. Six
  // frames let the run reach the blue of frame 4, which a late shot would show.
  HostRun r = runTouches(dir, script,
                         "shot 1 " + dir.file("one.png") + "\nshot 3 " + dir.file("three.png") + "\n" + "shot 3 " +
                             dir.file("three again.png") + "\n",
                         "--frames 6");
  EXPECT_EQ(r.status, 0) << r.log;
  EXPECT_EQ(centreColour(dir.file("one.png")), 0xff0000) << r.log;
  EXPECT_EQ(centreColour(dir.file("three.png")), 0x00ff00) << r.log;
  EXPECT_EQ(centreColour(dir.file("three again.png")), 0x00ff00) << r.log;
}

// The line is well formed, so the failure comes only with writing the picture into a folder that
// does not exist, and the status is 1, not the 2 of a bad file.
TEST(KvclientTouches, AnUnwritableShotEndsWithStatusOne) {
  kvtest::TempDir dir;
  HostRun r = runTouches(dir, "", "shot 0 " + dir.file("no/such/dir/x.png") + "\n");
  EXPECT_EQ(r.status, 1) << r.log;
  EXPECT_NE(r.log.find("cannot write the screenshot"), std::string::npos) << r.log;
}

TEST(KvclientTouches, HelpNamesTheOption) {
  kvtest::TempDir dir;
  // The help is expected on stdout, unlike the log of the other runs, which is taken from stderr.
  std::string cmd = std::string(KVCLIENT_PATH) + " --help >" + dir.file("help.txt");
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_NE(dir.read("help.txt").find("--touches FILE"), std::string::npos);
}

}  // namespace
