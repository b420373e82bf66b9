// Frame cost of scrolling a table view: a 300 x 400 table of 40-point rows, one coloured quad per
// cell, scrolled 7 points per frame for 5,000 Director frames (GL drawing included, glFinish each
// frame). Native data sources recycle with dequeueCell() at 1,000, 10,000 and 100,000 rows; a Lua data
// handler recycles with dequeueCell(-1) at 10,000. Baseline in the same run: the 11 visible cells as
// plain nodes in a container moved alike, wrapping every 40 points. The goal: a 100,000-row frame
// costs at most 3 times a 1,000-row frame (the table does per-frame work for the rows in view only).
#include <GLES2/gl2.h>
#include <tolua++.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "../BenchGoal.h"
#include "../BenchScene.h"
#include "engine/scene/LayerColor.h"
#include "engine/script/LuaEngine.h"
#include "framework/orvane/ui/KvTableView.h"

void kvlua_open_kvengine_ext_lua(lua_State* L);
void kvlua_open_orvane_ui_lua(lua_State* L);

namespace {

constexpr int kFrames = 5000;
constexpr float kStep = 7.f;
constexpr float kRow = 40.f;
const engine::Size kView(300, 400);

engine::Color4B colourOf(int row) {
  return engine::Color4B(static_cast<unsigned char>(60 + row % 7 * 25), 90, static_cast<unsigned char>(200 - row % 5 * 30),
                         255);
}

class Source : public KvTableViewDataSource {
 public:
  explicit Source(int rows) : rows_(rows) {}
  engine::Size cellSizeForTable(KvTableView*) override { return engine::Size(kView.width, kRow); }
  unsigned int numberOfCellsInTableView(KvTableView*) override { return static_cast<unsigned>(rows_); }
  KvTableViewCell* tableCellAtIndex(KvTableView* table, unsigned int index) override {
    KvTableViewCell* cell = table->dequeueCell();
    if (!cell) {
      cell = KvTableViewCell::create();
      cell->addChild(engine::LayerColor::create(colourOf(static_cast<int>(index)), kView.width, kRow));
      ++created;
    }
    return cell;
  }
  int created = 0;

 private:
  int rows_;
};

struct Result {
  double usPerFrame;
  int inUseMax;
};

// Runs the frames, moving by `move` before each; microseconds per frame.
template <class Move>
double timeFrames(Move move) {
  engine::Director* director = engine::Director::getInstance();
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFrames; ++i) {
    move(i);
    director->mainLoop(1.f / 60.f);
    glFinish();
  }
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count() / kFrames;
}

// Scrolls from the first row downwards; a table shorter than the run starts again at the top.
Result scrollTable(engine::Scene* scene, KvTableView* table) {
  scene->addChild(table);
  const float top = table->minContainerOffset().y;
  const double us = timeFrames([&](int i) {
    const float y = top + std::fmod(kStep * static_cast<float>(i + 1), -top);
    table->setContentOffset(engine::Point(0, y), false);
  });
  const Result r{us, table->maxCellsInUse()};
  table->removeFromParentAndCleanup(true);
  return r;
}

const char* kScriptSource = R"(
local rows = ...
created = 0
local function source(event, tablePtr, index, dataPtr)
  local data = tolua.cast(dataPtr, "KvTableData")
  if event == 1 then data:setSize(Size(300, 40)) return true end
  if event == 3 then data:setIndex(rows) return true end
  if event == 2 then
    local cell = tolua.cast(tablePtr, "KvTableView"):dequeueCell(-1)
    if not cell then
      cell = KvTableViewCell:create()
      cell:addChild(LayerColor:create(Color4B(60 + index % 7 * 25, 90, 200 - index % 5 * 30, 255), 300, 40))
      created = created + 1
    end
    data:setCell(cell)
    return true
  end
  return false
end
benchTable = KvTableView:create(nil, Size(300, 400))
benchTable:setDataHandler(source)
benchTable:reloadData()
)";

int scriptCreated(lua_State* L) {
  lua_getglobal(L, "created");
  const int n = static_cast<int>(lua_tointeger(L, -1));
  lua_pop(L, 1);
  return n;
}

}  // namespace

int main() {
  engine::Scene* scene = benchscene::start("bench_table_view", 320, 480);
  if (!scene) return 1;
  double us1000 = 0, us100000 = 0, us10000 = 0;
  for (int rows : {1000, 10000, 100000}) {
    Source source(rows);
    const Result r = scrollTable(scene, KvTableView::create(&source, kView));
    std::printf("table_view rows=%d us_per_frame=%.1f cells_in_use_max=%d cells_created=%d\n", rows, r.usPerFrame,
                r.inUseMax, source.created);
    if (rows == 1000) us1000 = r.usPerFrame;
    if (rows == 10000) us10000 = r.usPerFrame;
    if (rows == 100000) us100000 = r.usPerFrame;
  }

  engine::LuaEngine::addModuleHook(kvlua_open_kvengine_ext_lua);
  engine::LuaEngine::addModuleHook(kvlua_open_orvane_ui_lua);
  engine::LuaEngine* lua = engine::LuaEngine::defaultEngine();
  lua_State* L = lua->getLuaStack()->getLuaState();
  if (luaL_loadstring(L, kScriptSource) != 0) {
    std::fprintf(stderr, "bench_table_view: %s\n", lua_tostring(L, -1));
    return 1;
  }
  lua_pushinteger(L, 10000);
  if (lua_pcall(L, 1, 0, 0) != 0) {
    std::fprintf(stderr, "bench_table_view: %s\n", lua_tostring(L, -1));
    return 1;
  }
  lua_getglobal(L, "benchTable");
  auto* scripted = static_cast<KvTableView*>(tolua_tousertype(L, -1, nullptr));
  lua_settop(L, 0);
  const Result script = scrollTable(scene, scripted);
  std::printf("table_view_script rows=10000 us_per_frame=%.1f cells_in_use_max=%d cells_created=%d\n",
              script.usPerFrame, script.inUseMax, scriptCreated(L));

  // The baseline: the cells of one screen as plain nodes, moved alike and wrapped every row.
  engine::Node* container = engine::Node::create();
  for (int i = 0; i < 11; ++i) {
    engine::Node* cell = engine::Node::create();
    cell->setPosition(0, kRow * static_cast<float>(i));
    cell->addChild(engine::LayerColor::create(colourOf(i), kView.width, kRow));
    container->addChild(cell);
  }
  scene->addChild(container);
  const double plain = timeFrames([&](int i) {
    container->setPositionY(-std::fmod(kStep * static_cast<float>(i + 1), kRow));
  });
  std::printf("plain_nodes rows=11 us_per_frame=%.1f\n", plain);
  benchgoal::print("table_view 100000-row frame over 1000-row frame", us100000 / us1000, benchgoal::Better::Below, 3.0);
  std::printf("ratio %.2f\n", us10000 / plain);
  return 0;
}
