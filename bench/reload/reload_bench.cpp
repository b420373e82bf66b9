// Edit-and-see loop: time from writing changed modules to the first frame that runs the new code,
// with kvclient --source --watch, against re-packing the game and starting the client afresh
// until its first frame runs the same code. Same run, median of five; prints
//   reload N modules: A ms; restart with repack: B ms; ratio R   (R = B / A, above 1 is better)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/TempDir.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// main.lua loads the modules and, every frame, prints "version K" the first time all of them
// report K; with kvhost.args.until it ends when it sees that version.
std::string mainScript(int modules) {
  return "local mods = {}\n"
         "for i = 1, " + std::to_string(modules) + " do mods[i] = require('mods.m' .. i) end\n"
         "local shown = -1\n"
         "local stop = tonumber(kvhost.args['until'] or '-1')\n"
         "Director:getInstance():getScheduler():scheduleScriptFunc(function()\n"
         "  local v = math.huge\n"
         "  for i = 1, #mods do v = math.min(v, mods[i].version()) end\n"
         "  if v ~= shown then shown = v; print('version ' .. v) end\n"
         "  if v == stop then os.exit(0) end\n"
         "end, 0, false)\n"
         "print('ready')\n";
}

std::string moduleScript(int version) {
  // Some body, so parsing and packing have work like a real module's.
  std::string body = "local M = {}\nfunction M.version() return " + std::to_string(version) + " end\n";
  for (int f = 0; f < 20; ++f) {
    body += "function M.f" + std::to_string(f) + "(a, b)\n  local t = {}\n  for i = 1, a do t[i] = i * b end\n"
            "  return #t\nend\n";
  }
  return body + "return M\n";
}

void writeModules(const kvtest::TempDir& dir, int modules, int version) {
  const std::string text = moduleScript(version);
  for (int i = 1; i <= modules; ++i) dir.write("src/loginScript/mods/m" + std::to_string(i) + ".lua", text);
}

pid_t start(const std::string& command) {
  pid_t pid = fork();
  if (pid == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

bool waitForLine(const kvtest::TempDir& dir, const std::string& text, double limitMs) {
  const auto t0 = Clock::now();
  while (dir.read("log.txt").find(text) == std::string::npos) {
    if (msSince(t0) > limitMs) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Each round writes version k and waits for the running client's frame to print it.
double reloadMs(int modules, int rounds) {
  kvtest::TempDir dir;
  dir.write("src/loginScript/main.lua", mainScript(modules));
  writeModules(dir, modules, 0);
  pid_t pid = start(std::string(KVCLIENT_PATH) + " --fast --frames 0 --timeout 120 --data " + dir.file("data") +
                    " --source " + dir.file("src") + " --watch 2>" + dir.file("log.txt"));
  std::vector<double> times;
  if (waitForLine(dir, "ready", 30000)) {
    for (int k = 1; k <= rounds; ++k) {
      const auto t0 = Clock::now();
      writeModules(dir, modules, k);
      if (!waitForLine(dir, "version " + std::to_string(k) + "\n", 30000)) break;
      times.push_back(msSince(t0));
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  return times.size() == static_cast<size_t>(rounds) ? median(times) : -1;
}

// Each round writes version k, packs the sources and runs the client until it prints it.
double restartMs(int modules, int rounds) {
  kvtest::TempDir dir;
  dir.write("src/loginScript/main.lua", mainScript(modules));
  dir.write("data/.keep", "");
  std::vector<double> times;
  for (int k = 1; k <= rounds; ++k) {
    const auto t0 = Clock::now();
    writeModules(dir, modules, k);
    const std::string pack = std::string(ZPK_PATH) + " pack " + dir.file("data/extend.zpk") + " " + dir.file("src") +
                             " --compress >/dev/null 2>&1";
    const std::string run = std::string(KVCLIENT_PATH) + " --fast --frames 0 --timeout 120 --data " +
                            dir.file("data") + " --arg until=" + std::to_string(k) + " 2>/dev/null";
    if (std::system(pack.c_str()) != 0 || std::system(run.c_str()) != 0) return -1;
    times.push_back(msSince(t0));
  }
  return median(times);
}

}  // namespace

int main() {
  const int rounds = 5;
  for (int modules : {1, 100}) {
    double a = reloadMs(modules, rounds);
    double b = restartMs(modules, rounds);
    if (a <= 0 || b <= 0) {
      std::printf("reload %d modules: failed (reload %.1f, restart %.1f)\n", modules, a, b);
      return 1;
    }
    std::printf("reload %d modules: %.1f ms; restart with repack: %.1f ms; ratio %.2f\n", modules, a, b, b / a);
  }
  return 0;
}
