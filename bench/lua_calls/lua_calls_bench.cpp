// Handler calls and bound method calls against a raw lua_CFunction call, in one run.
#include <benchmark/benchmark.h>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

#include "bench/BenchGoal.h"
#include "engine/script/LuaEngine.h"
#include "tests/script/TestWidget.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <tolua++.h>

TOLUA_API int tolua_TestBindings_open(lua_State* L);

namespace {

int rawAdd(lua_State* L) {
  lua_pushnumber(L, lua_tonumber(L, 1) + lua_tonumber(L, 2));
  return 1;
}

engine::LuaEngine* engineWithBindings() {
  static engine::LuaEngine* e = [] {
    engine::LuaEngine::addModuleHook([](lua_State* L) { tolua_TestBindings_open(L); });
    engine::LuaEngine* created = engine::LuaEngine::defaultEngine();
    lua_State* L = created->getLuaStack()->getLuaState();
    lua_register(L, "rawAdd", rawAdd);
    created->executeString("function handler(event) return event end\n"
                           "widget = TestWidget(1, 2)\n"
                           "function callRaw(n) local s = 0 for i = 1, n do s = s + rawAdd(i, 1) end return s end\n"
                           "function callBound(n) local s, w = 0, widget for i = 1, n do s = s + w:asInt(i) end return s end\n");
    return created;
  }();
  return e;
}

// Native code calling a script handler, the way every callback reaches scripts.
void BM_HandlerCall(benchmark::State& state) {
  engine::LuaEngine* e = engineWithBindings();
  lua_State* L = e->getLuaStack()->getLuaState();
  lua_getglobal(L, "handler");
  int h = e->getLuaStack()->registerHandler(-1);
  lua_pop(L, 1);
  for (auto _ : state) benchmark::DoNotOptimize(e->executeControlEvent(h, 7));
  state.SetItemsProcessed(state.iterations());
}

// Baseline for the handler call: native code calling a Lua function with lua_pcall directly.
void BM_RawPcall(benchmark::State& state) {
  lua_State* L = engineWithBindings()->getLuaStack()->getLuaState();
  for (auto _ : state) {
    lua_getglobal(L, "handler");
    lua_pushinteger(L, 7);
    lua_pcall(L, 1, 1, 0);
    benchmark::DoNotOptimize(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations());
}

// A script calling a bound method versus a raw C function, 1000 calls per iteration.
void scriptLoop(benchmark::State& state, const char* fn) {
  lua_State* L = engineWithBindings()->getLuaStack()->getLuaState();
  for (auto _ : state) {
    lua_getglobal(L, fn);
    lua_pushinteger(L, 1000);
    lua_pcall(L, 1, 1, 0);
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
void BM_ScriptCallsBoundMethod(benchmark::State& state) { scriptLoop(state, "callBound"); }
void BM_ScriptCallsRawCFunction(benchmark::State& state) { scriptLoop(state, "callRaw"); }

BENCHMARK(BM_HandlerCall);
BENCHMARK(BM_RawPcall);
BENCHMARK(BM_ScriptCallsBoundMethod);
BENCHMARK(BM_ScriptCallsRawCFunction);

// Prints each pair's ratio after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // The best repetition of each: load from other processes only ever slows a run down.
    for (const Run& r : runs) {
      if (r.run_type != Run::RT_Iteration || !r.counters.count("items_per_second")) continue;
      double& best = rates_[r.run_name.function_name];
      best = std::max(best, double(r.counters.at("items_per_second")));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    double handler = ratio("handler call / raw lua_pcall", "BM_HandlerCall", "BM_RawPcall");
    double bound = ratio("bound method / raw lua_CFunction", "BM_ScriptCallsBoundMethod", "BM_ScriptCallsRawCFunction");
    benchgoal::print("handler call over raw lua_pcall", handler, benchgoal::Better::Above, 0.60);
    benchgoal::print("bound method over raw lua_CFunction", bound, benchgoal::Better::Above, 0.50);
  }

 private:
  double ratio(const char* label, const char* ours, const char* base) {
    double a = rates_[ours], b = rates_[base];
    double r = b > 0 ? a / b : 0.0;
    std::printf("%-36s %12.0f/s vs %12.0f/s  ratio %.2f\n", label, a, b, r);
    return r;
  }
  std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions interleaved across the four benchmarks, so that a pair's two figures see the same
  // load; flags given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=7";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  char aggregates[] = "--benchmark_report_aggregates_only=false";
  args.insert(args.begin() + 1, {repetitions, interleave, aggregates});
  argc = static_cast<int>(args.size());
  argv = args.data();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
