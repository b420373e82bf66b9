// Opening the game's script state (the engine's bindings, the whole LuaFramework module, the device
// bindings, cjson and the handler registry, as the application opens it) against a bare state with
// luaL_openlibs and cjson, in the same run: medians of interleaved rounds, each opening and closing
// kStates states. Prints `script_open: A ms; bare: B ms; ratio R` (R = A / B, lower is better).
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
int luaopen_cjson(lua_State* L);
}

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "engine/script/LuaEngine.h"
#include "tests/support/AppModules.h"

namespace {

constexpr int kStates = 20;
constexpr int kRounds = 7;

double millisecondsPerState(void (*open)()) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kStates; ++i) open();
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / kStates;
}

void openGameState() {
  engine::LuaEngine::defaultEngine();
  engine::LuaEngine::purgeDefaultEngine();
}

void openBareState() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  lua_pushcfunction(L, luaopen_cjson);
  lua_call(L, 0, 1);
  lua_setglobal(L, "cjson");
  lua_close(L);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main() {
  kvtest::openAppModules();
  openGameState();  // warm: the first state also registers the types once per process
  openBareState();
  std::vector<double> game, bare;
  for (int round = 0; round < kRounds; ++round) {
    game.push_back(millisecondsPerState(openGameState));
    bare.push_back(millisecondsPerState(openBareState));
  }
  const double a = median(game), b = median(bare);
  std::printf("script_open: %.2f ms; bare: %.3f ms; ratio %.1f\n", a, b, a / b);
  return 0;
}
