// kvclient: runs a game from its packages on the desktop, the way a phone would start it: headless,
// or in a window (--window).
#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <luajit.h>
}

#include "app/AppEntries.h"
#include "app/GameApplication.h"
#include "engine/base/Log.h"
#include "engine/base/ShutdownHooks.h"
#include "engine/director/Director.h"
#include "engine/director/TouchDispatcher.h"
#include "engine/gl/GLView.h"
#include "engine/network/TlsTrust.h"
#include "engine/platform/FileSystem.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaNumber.h"
#include "framework/orvane/package/KvPackageManager.h"
#include "host/HotReload.h"
#include "host/SourceLayer.h"
#include "host/SourceWatcher.h"
#include "host/TextInput.h"
#include "host/TouchScript.h"
#include "host/Window.h"

namespace {

const char kUsage[] =
    "usage: kvclient [options]\n"
    "Runs loginScript/main.lua from the packages in the data directory (extend.zpk, then base.zpk),\n"
    "falling back to the assets directory, and steps the engine's frame loop headless or in a window.\n"
    "\n"
    "  --data DIR          writable directory (created if missing; holds extend.zpk and base.zpk)\n"
    "  --assets DIR        directory that plays the application's assets/ (default: none)\n"
    "  --size WxH          device frame in pixels (default 960x640)\n"
    "  --window            show the frames in a resizable window of --size pixels; the left mouse\n"
    "                      button is touch 1, typing goes to kvhost's text input, closing it (or\n"
    "                      Ctrl-C) acts as os.exit(0)\n"
    "  --frames N          stop after N frames; 0 runs until a script calls os.exit (default 1,\n"
    "                      with --window 0)\n"
    "  --dt S              frame time in seconds (default 1/60); frames are paced to it\n"
    "  --fast              step frames without sleeping\n"
    "  --timeout S         end the run with status 124 after S seconds, also inside a script that never\n"
    "                      returns (default 60 with --frames 0, none with --window; with a time-out\n"
    "                      scripts run interpreted)\n"
    "  --strict            exit with status 1 when any Lua error reached the host during the run\n"
    "  --screenshot FILE   write the last frame as PNG\n"
    "  --touches FILE      replay FILE's lines before the frames they name: \"FRAME PHASE ID X Y\" (a\n"
    "                      touch as kvhost.touch takes it), \"shot FRAME PATH\" (that frame as PNG),\n"
    "                      \"text FRAME TEXT\" (typed into the focused edit box, then return), \"#\"\n"
    "                      comments; FRAME counts from 0; without --frames the run ends after the\n"
    "                      last line's frame; a bad file ends with status 2 before frame 0, an\n"
    "                      unwritable shot with status 1\n"
    "  --arg KEY=VALUE     put KEY=VALUE into the scripts' kvhost.args (repeatable)\n"
    "  --source DIR        loose game files laid out as in a package, read before the packages\n"
    "                      (repeatable; the first directory that holds a file wins)\n"
    "  --watch             with --source: reload changed scripts and pictures into the running game\n"
    "  --ca-file FILE      trust only the PEM certificates of FILE for every TLS connection\n"
    "                      (default: the system's certificate store)\n"
    "  -h, --help          this text\n"
    "\n"
    "Scripts see a global table kvhost: kvhost.args, kvhost.screenshot(path) (writes the next frame),\n"
    "kvhost.touch(phase, id, x, y) (phase 0 began, 1 moved, 2 ended, 3 cancelled or its name; x, y in\n"
    "design points from the bottom-left; true when a touch delegate took it), kvhost.input(text) and\n"
    "kvhost.key(\"backspace\" or \"return\") (typing; true when a text-input delegate took it),\n"
    "kvhost.textInput(function(kind, text) end) (receives \"insert\", text / \"backspace\" / \"return\"\n"
    "until an edit box takes the keyboard; nil lets go).\n"
    "os.exit([code]) ends the run after the current frame: nil or true -> 0, false -> 1, a number -> it.\n"
    "The log goes to standard error, one line per log call. Exit status: the script's code, 1 when the\n"
    "entry script is missing or fails, no window can be opened or (with --strict) after any Lua\n"
    "error, 2 for usage errors, 124 on time-out. Numbers: --size up to 16384x16384, --frames up to\n"
    "2^31-1, --dt up to 10, --timeout up to 1e6 seconds.\n";

const char kEntryScript[] = "loginScript/main.lua";

// What the command line asks for. A negative frames or timeout means the option was not given;
// parseOptions settles both once it has seen all arguments. A timeout still negative after that
// means no deadline.
struct Options {
  std::string data = ".";
  std::string assets;
  int width = 960;
  int height = 640;
  long frames = -1;  // 1 headless, 0 in a window, unless given
  double dt = 1.0 / 60.0;
  bool fast = false;
  bool strict = false;
  bool window = false;
  double timeout = -1;
  std::string screenshot;
  // Needed beside touches, because a file without steps and no file at all both give a lastFrame
  // of -1.
  bool touchesGiven = false;
  TouchScript touches;
  std::map<std::string, std::string> args;
  std::vector<std::string> sources;
  bool watch = false;
};

// State the scripts reach through kvhost and os.exit.
struct HostState {
  bool exitRequested = false;
  int exitCode = 0;
  std::vector<std::string> screenshots;
  std::map<std::string, std::string> args;
  // The run's deadline, checked by a Lua count hook too, so a script that never returns ends.
  bool hasDeadline = false;
  std::chrono::steady_clock::time_point deadline;
  // Set by the hook or by the frame loop; it ends the loop and makes the exit status 124.
  bool timedOut = false;
};
HostState g_host;

// How many Lua instructions run between two looks at the clock.
const int kHookInstructions = 10000;

int usageError(const char* message) {
  std::fprintf(stderr, "kvclient: %s\n%s", message, kUsage);
  return 2;
}

// A finite number within [low, high], the whole text.
bool parseNumber(const char* text, double low, double high, double* out) {
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text, &end);
  // The test of text[0] is needed because strtod reads an empty text as 0 and leaves end at the
  // closing zero byte. ERANGE also turns down values too small for a double, such as 1e-400.
  if (!text[0] || *end || errno == ERANGE || !std::isfinite(v) || v < low || v > high) return false;
  *out = v;
  return true;
}

// A whole number within [low, high].
bool parseWhole(const char* text, double low, double high, long* out) {
  double v = 0;
  // Whatever strtod reads as a whole value passes: "100", "1e2" and "100.0" all give 100, while
  // "2.5" is refused. The bounds must fit a long, or the cast below would be undefined.
  if (!parseNumber(text, low, high, &v) || v != std::floor(v)) return false;
  *out = static_cast<long>(v);
  return true;
}

// WxH, each side a whole number of pixels from 1 to 16384.
bool parseSize(const char* text, int* width, int* height) {
  // "960x640" splits into "960" and "640". The split is at the first x, so a hexadecimal width
  // such as "0x10x20" has "0" on its left side and is refused. Neither output changes unless both
  // sides parse.
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  long w = 0, h = 0;
  if (!parseWhole(std::string(text, x).c_str(), 1, 16384, &w) || !parseWhole(x + 1, 1, 16384, &h)) return false;
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// 0 when parsed, otherwise the exit status to end with.
int parseOptions(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Takes the next argument as the option's value and moves i past it. A value that looks like
    // an option is taken as well: in "--data --fast" the directory is "--fast".
    auto value = [&](const char** out) {
      if (i + 1 >= argc) return false;
      *out = argv[++i];
      return true;
    };
    const char* v = nullptr;
    double n = 0;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      // 0 already means parsed, so help has its own value, which main turns into exit status 0.
      return -1;
    } else if (a == "--fast") {
      o->fast = true;
    } else if (a == "--strict") {
      o->strict = true;
    } else if (a == "--window") {
      o->window = true;
    } else if (a == "--data") {
      if (!value(&v)) return usageError("--data needs a directory");
      o->data = v;
    } else if (a == "--assets") {
      if (!value(&v)) return usageError("--assets needs a directory");
      o->assets = v;
    } else if (a == "--size") {
      if (!value(&v) || !parseSize(v, &o->width, &o->height))
        return usageError("--size needs WxH, each from 1 to 16384");
    } else if (a == "--frames") {
      if (!value(&v) || !parseWhole(v, 0, 2147483647.0, &o->frames))
        return usageError("--frames needs a whole count from 0 to 2147483647");
    } else if (a == "--dt") {
      if (!value(&v) || !parseNumber(v, 0, 10, &n) || n <= 0) return usageError("--dt needs seconds > 0, up to 10");
      o->dt = n;
    } else if (a == "--timeout") {
      if (!value(&v) || !parseNumber(v, 0, 1e6, &n) || n <= 0)
        return usageError("--timeout needs seconds > 0, up to 1000000");
      o->timeout = n;
    } else if (a == "--screenshot") {
      if (!value(&v)) return usageError("--screenshot needs a file");
      o->screenshot = v;
    } else if (a == "--touches") {
      std::string error;
      if (!value(&v)) return usageError("--touches needs a file");
      // Loaded while parsing, so a bad line ends the run before the data directory, a window or a
      // script is touched. A second --touches replaces the first, because load starts over.
      if (!o->touches.load(v, &error)) {
        std::fprintf(stderr, "kvclient: %s\n", error.c_str());
        return 2;
      }
      o->touchesGiven = true;
    } else if (a == "--arg") {
      const char* eq = nullptr;
      // The first '=' splits, so "a=b=c" gives key "a" with value "b=c", and "a=" gives an empty
      // value. An empty key is refused; a repeated key keeps its last value.
      if (!value(&v) || !(eq = std::strchr(v, '=')) || eq == v) return usageError("--arg needs KEY=VALUE");
      o->args[std::string(v, eq)] = eq + 1;
    } else if (a == "--source") {
      if (!value(&v)) return usageError("--source needs a directory");
      o->sources.push_back(v);
    } else if (a == "--watch") {
      o->watch = true;
    } else if (a == "--ca-file") {
      if (!value(&v) || !engine::TlsTrust::setCaFile(v)) return usageError("--ca-file needs a readable PEM file");
    } else {
      return usageError(("unknown option " + a).c_str());
    }
  }
  // Checked after the loop, so the order of the options does not matter.
  if (o->watch && o->sources.empty()) return usageError("--watch needs --source");
  // Frames count from 0, so a last line at frame 12 needs 13 frames. A file without steps gives -1
  // + 1 = 0, raised to 1 because 0 would mean no limit. This comes before the window default, so a
  // replay in a window ends too.
  if (o->frames < 0 && o->touchesGiven) o->frames = std::max(1L, o->touches.lastFrame() + 1);
  if (o->frames < 0) o->frames = o->window ? 0 : 1;
  // Of the runs without --timeout, only a headless one without a frame limit gets this default: a
  // window can be closed by the user, and a frame count runs out.
  if (o->timeout < 0 && o->frames == 0 && !o->window) o->timeout = 60;
  return 0;
}

// Queues the path for main: a request made while frame 5 is running is written after frame 6, if
// the run gets that far.
int hostScreenshot(lua_State* L) {
  g_host.screenshots.push_back(luaL_checkstring(L, 1));
  return 0;
}

// kvhost.touch(phase, id, x, y): injects one phase of a touch as the device would report it.
int hostTouch(lua_State* L) {
  static const char* const kPhaseNames[] = {"began", "moved", "ended", "cancelled", nullptr};
  // A name becomes its index, which equals the number form: "ended" gives 2. The exact type is
  // asked for, so a string of digits such as "1" counts as a name and is refused.
  double phase = lua_type(L, 1) == LUA_TNUMBER ? lua_tonumber(L, 1) : luaL_checkoption(L, 1, nullptr, kPhaseNames);
  // Compared as doubles before the cast, which turns away NaN and fractions such as 1.5.
  if (!(phase == 0 || phase == 1 || phase == 2 || phase == 3))
    return luaL_argerror(L, 1, "phase 0 to 3 or began, moved, ended, cancelled");
  int id = kvlua::numberCast<int>(luaL_checknumber(L, 2));
  float x = kvlua::numberCast<float>(luaL_checknumber(L, 3));
  float y = kvlua::numberCast<float>(luaL_checknumber(L, 4));
  engine::TouchDispatcher* touches = engine::Director::getInstance()->getTouchDispatcher();
  lua_pushboolean(L, touches->handleTouch(static_cast<engine::TouchPhase>(static_cast<int>(phase)), id, x, y));
  return 1;
}

// Stands in for os.exit. It records the request and returns to the script, which runs on; main
// sees the flag once the frame is over and shuts the engine down in order.
int hostExit(lua_State* L) {
  g_host.exitRequested = true;
  if (lua_isnoneornil(L, 1)) g_host.exitCode = 0;
  else if (lua_isboolean(L, 1)) g_host.exitCode = lua_toboolean(L, 1) ? 0 : 1;
  else g_host.exitCode = static_cast<int>(luaL_checkinteger(L, 1));
  return 0;
}

// Past the deadline every Lua instruction raises an error, so a loop that never returns (protected
// or not) unwinds to the host; the first names where it was.
void deadlineHook(lua_State* L, lua_Debug* ar) {
  if (!g_host.timedOut && std::chrono::steady_clock::now() < g_host.deadline) return;
  if (!g_host.timedOut) {
    g_host.timedOut = true;
    // The interval drops from 10000 instructions to 1, so a script that catches the error with
    // pcall meets the next one straight away and cannot go on looping.
    lua_sethook(L, deadlineHook, LUA_MASKCOUNT, 1);
    // ar->name is null when Lua cannot tell what the function was called as; the branches below
    // then fall back on where it was defined.
    lua_getinfo(L, "nSl", ar);
    if (ar->name)
      engine::log("kvclient: time-out in function '%s' (%s:%d)", ar->name, ar->short_src, ar->currentline);
    else if (*ar->what == 'm')
      engine::log("kvclient: time-out in the main chunk (%s:%d)", ar->short_src, ar->currentline);
    else
      engine::log("kvclient: time-out in the function defined at %s:%d (line %d)", ar->short_src, ar->linedefined,
                  ar->currentline);
  }
  luaL_error(L, "kvclient: time-out");
}

// Builds kvhost and replaces os.exit in a Lua state. It runs as a module hook and needs the os
// library to be open already.
void openHostTable(lua_State* L) {
  // Count hooks only run in interpreted code: with a deadline the compiler is off.
  if (g_host.hasDeadline) {
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_sethook(L, deadlineHook, LUA_MASKCOUNT, kHookInstructions);
  }
  // Two tables go on the stack: the lower becomes kvhost, the upper its args. Setting "args" pops
  // the upper one, which leaves kvhost on top, where openTextInput expects it.
  lua_newtable(L);
  lua_newtable(L);
  for (const auto& kv : g_host.args) {
    lua_pushstring(L, kv.second.c_str());
    lua_setfield(L, -2, kv.first.c_str());
  }
  lua_setfield(L, -2, "args");
  lua_pushcfunction(L, hostScreenshot);
  lua_setfield(L, -2, "screenshot");
  lua_pushcfunction(L, hostTouch);
  lua_setfield(L, -2, "touch");
  openTextInput(L);
  lua_setglobal(L, "kvhost");

  lua_getglobal(L, "os");
  lua_pushcfunction(L, hostExit);
  lua_setfield(L, -2, "exit");
  lua_pop(L, 1);
}

// Logs a failure and leaves its weight to the caller: a script's shot does not change the exit
// status, while a replay's or the final one can.
bool writeScreenshot(const std::string& path) {
  engine::GLView* view = engine::GLView::sharedOpenGLView();
  if (!view->isContextReady() || !view->saveFramePNG(path)) {
    engine::log("kvclient: cannot write the screenshot %s", path.c_str());
    return false;
  }
  return true;
}

// Reads the script through FileUtils, so a copy in a source directory counts too; the unique_ptr
// frees the bytes.
bool entryScriptExists() {
  unsigned long size = 0;
  std::unique_ptr<unsigned char[]> data(engine::FileUtils::getInstance()->getFileData(kEntryScript, "r", &size));
  return data != nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  int parsed = parseOptions(argc, argv, &options);
  if (parsed == -1) return 0;
  if (parsed != 0) return parsed;
  g_host.args = options.args;
  g_host.hasDeadline = options.timeout > 0;
  // Without a time-out the deadline lies 1e9 seconds ahead, over 31 years, so the frame loop can
  // compare without asking hasDeadline. On a nanosecond clock that is 1e18 ticks, below the 64-bit
  // limit of about 9.2e18.
  g_host.deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(g_host.hasDeadline ? options.timeout : 1e9));

  engine::FileUtils* files = engine::FileUtils::getInstance();
  if (!engine::createDirectories(options.data)) {
    std::fprintf(stderr, "kvclient: cannot create the data directory %s\n", options.data.c_str());
    return 1;
  }
  files->setWritablePath(options.data);
  if (!options.assets.empty()) files->setBundlePath(options.assets);
  engine::addShutdownHook("settings", [] { engine::UserDefault::getInstance()->flush(); });
  // Registered before kvRendererInit starts the application, so that kvhost is there for the entry
  // script.
  engine::LuaEngine::addModuleHook(openHostTable);

  // Source directories sit above the package manager, which registers itself when first made.
  std::unique_ptr<SourceLayer> sources;
  // Declared after sources and before reload: destruction runs in reverse, and reload holds
  // references to both of the others.
  std::unique_ptr<SourceWatcher> watcher;
  std::unique_ptr<HotReload> reload;
  if (!options.sources.empty()) {
    sources = std::make_unique<SourceLayer>(options.sources, KvPackageManager::Instance());
    files->setFileLoader(sources.get());
    if (options.watch) {
      // The resolved directories are passed, not the ones from the command line, so the paths the
      // watcher reports begin with the prefixes that SourceLayer::nameOf compares.
      watcher = std::make_unique<SourceWatcher>(sources->directories(), std::chrono::milliseconds(100));
      reload = std::make_unique<HotReload>(*sources, *watcher);
    }
  }

  engine::GLView* view = engine::GLView::sharedOpenGLView();
  view->setFrameSize(static_cast<float>(options.width), static_cast<float>(options.height));
  if (options.window) {
    if (!hostwindow::open(options.width, options.height)) return 1;
  } else if (!view->initContext()) {
    engine::log("kvclient: no GL context; frames run without drawing");
  }

  GameApplication* app = kvRendererInit(options.width, options.height);
  int status = app && app->entryScriptResult() != 0 ? 1 : 0;
  if (status == 0 && !entryScriptExists()) {
    engine::log("kvclient: no %s in the packages or the assets", kEntryScript);
    status = 1;
  }

  engine::Director* director = engine::Director::getInstance();
  auto start = std::chrono::steady_clock::now();
  float dt = static_cast<float>(options.dt);
  // A status other than 0, from a failed start or an unwritable replay shot, ends the loop as
  // well.
  for (long frame = 0; !g_host.timedOut && status == 0 && !g_host.exitRequested &&
                       (options.frames == 0 || frame < options.frames);
       ++frame) {
    // The hook looks at the clock while Lua runs; this check covers scripts that return quickly
    // and time spent outside Lua.
    if (std::chrono::steady_clock::now() >= g_host.deadline) {
      engine::log("kvclient: time-out after %.1f s", options.timeout);
      g_host.timedOut = true;
      break;
    }
    // Done between frames and before the input, so the new code already handles this frame's
    // events.
    if (reload) reload->step(engine::LuaEngine::defaultEngine()->getLuaStack()->getLuaState());
    if (options.window && !hostwindow::pumpEvents()) {
      g_host.exitRequested = true;
      g_host.exitCode = 0;
      break;
    }
    std::vector<std::string> wanted;
    // The swap empties the queue before the frame runs, so a request made during mainLoop is kept
    // for the next frame and not written with this one.
    wanted.swap(g_host.screenshots);
    // Played before mainLoop, so the frame already reacts to the input and its shots can show the
    // result.
    std::vector<std::string> replayShots = options.touches.apply(frame);
    director->mainLoop(dt);
    for (const std::string& path : wanted) writeScreenshot(path);
    for (const std::string& path : replayShots)
      if (!writeScreenshot(path)) status = 1;
    // The wake-up time is reckoned from start, so delays do not add up: at 1/60 s, frame 59 waits
    // for start + 60/60 = 1 s. A frame that is already late does not sleep.
    if (!options.fast)
      std::this_thread::sleep_until(start + std::chrono::duration<double>((frame + 1) * options.dt));
  }
  // A time-out outranks every other status. Without one, a failure found so far wins over the
  // script's exit code, and the checks below replace nothing but a status of 0.
  if (g_host.timedOut) status = 124;
  if (g_host.exitRequested && status == 0) status = g_host.exitCode;
  if (!options.screenshot.empty() && !writeScreenshot(options.screenshot) && status == 0) status = 1;
  // Read here because purgeDefaultEngine below does away with the engine that keeps the count.
  int errors = engine::LuaEngine::defaultEngine()->getLuaStack()->errorCount();
  if (options.strict && errors > 0 && status == 0) {
    engine::log("kvclient: --strict: %d Lua error(s) during the run", errors);
    status = 1;
  }

  director->end();
  engine::LuaEngine::purgeDefaultEngine();
  delete app;
  // sources is destroyed when main returns, so the loader below takes its place first; otherwise
  // FileUtils would be left with a pointer to a dead object.
  if (sources) files->setFileLoader(sources->below());
  return status;
}
