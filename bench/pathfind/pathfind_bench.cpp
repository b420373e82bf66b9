// LogicFinder against a conventional octile A* (binary heap, no corner cutting) written here, both
// measured in the same run on the same grids, with the border ring blocked as the game blocks it.
// The shared maps come as map files made by `mapgen grid` and load through the game's reader; the
// generated ones are built in memory.
// Prints queries and node expansions per second, route length over the optimal length of the
// .scen problems, and the unreachable-target worst case.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <queue>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchGoal.h"
#include "framework/orvane/map/Layer.h"
#include "framework/orvane/map/LogicBlock.h"
#include "framework/orvane/map/LogicFinder.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MetaLayer.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/stream/MemoryStream.h"

using cmap::IntPoint;
using cmap::LogicBlock;
using cmap::LogicFinder;
using cmap::SpriteMove;

namespace {

struct Query {
  int sx, sy, ex, ey;
  double optimal;  // from the .scen file; 0 when unknown
};

// Figures that carry a goal, printed after every figure line: queries/s over the baseline per class
// (above 1 is better), and ReLoad over zeroing a node table (below 1 is better).
struct Goal {
  std::string figure;
  double value;
  benchgoal::Better better;
  double bound;
};
std::vector<Goal> g_goals;
volatile unsigned char g_sink;

void queryGoal(const std::string& name, double ratio) {
  g_goals.push_back(Goal{name + ": queries/s over the baseline", ratio, benchgoal::Better::Above, 2});
}

double seconds(const std::function<void()>& run) {
  auto t0 = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// A map file made by `mapgen grid`, loaded as the game loads it: the reader hands the walkability
// layer to the process-wide grid, which blocks its border ring, and to the finder. `cells` gets the
// layer as the file holds it, ring included.
class WalkabilityCopy : public cmap::iMapReadListener {
 public:
  explicit WalkabilityCopy(std::vector<unsigned char>& cells) : m_cells(cells) {}
  void OnHeader(const cmap::Map&) override {}
  void OnLayer(const cmap::Layer& layer) override {
    if (layer.GetLayerType() != cmap::Layer::kMetaLayer) return;
    const auto& meta = static_cast<const cmap::MetaLayer&>(layer);
    if (meta.GetMetaKind() == cmap::MetaLayer::kWalkability) m_cells = meta.GetCells();
  }

 private:
  std::vector<unsigned char>& m_cells;
};

bool loadMap(const std::string& path, std::vector<unsigned char>& cells) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) return false;
  void* block = std::malloc(bytes.size());
  if (!block) return false;
  std::memcpy(block, bytes.data(), bytes.size());
  MemoryStream stream;
  stream.InitRawPointer(block, static_cast<int>(bytes.size()));
  cmap::Map map;
  cells.clear();
  WalkabilityCopy copy(cells);
  return cmap::ReadMapFile(map, stream, nullptr, &copy) && !cells.empty() && SpriteMove::slogicblock->GetBlockData();
}

std::vector<Query> readScen(const std::string& path) {
  std::vector<Query> out;
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);  // version
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    int bucket, mw, mh;
    std::string map;
    Query q;
    if (ls >> bucket >> map >> mw >> mh >> q.sx >> q.sy >> q.ex >> q.ey >> q.optimal) out.push_back(q);
  }
  return out;
}

// Conventional A*: octile costs and heuristic, std::priority_queue with lazy deletion, the goal
// tested when popped, diagonal steps only past two free side cells. Nodes carry a search stamp, as
// LogicFinder's do, so neither pays for clearing the whole table per search.
class OctileAStar {
 public:
  OctileAStar(const unsigned char* cells, int w, int h)
      : m_cells(cells), m_w(w), m_h(h), m_g(static_cast<size_t>(w) * h), m_stamp(static_cast<size_t>(w) * h, 0),
        m_closed(static_cast<size_t>(w) * h, 0) {}

  // Length in cells (diagonal sqrt 2), or -1 when there is no route.
  double search(int sx, int sy, int ex, int ey) {
    expanded = 0;
    if (blocked(sx, sy) || blocked(ex, ey)) return -1;
    ++m_search;
    using Item = std::pair<long long, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
    const int start = sy * m_w + sx, goal = ey * m_w + ex;
    touch(start);
    m_g[start] = 0;
    open.push({heuristic(sx, sy, ex, ey), start});
    while (!open.empty()) {
      const int c = open.top().second;
      open.pop();
      if (m_closed[c]) continue;
      m_closed[c] = 1;
      ++expanded;
      if (c == goal) return static_cast<double>(m_g[c]) / kStraight;
      const int cx = c % m_w, cy = c / m_w;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (!dx && !dy) continue;
          const int nx = cx + dx, ny = cy + dy;
          if (blocked(nx, ny)) continue;
          if (dx && dy && (blocked(cx + dx, cy) || blocked(cx, cy + dy))) continue;
          const int n = ny * m_w + nx;
          touch(n);
          if (m_closed[n]) continue;
          const long long g = m_g[c] + (dx && dy ? kDiagonal : kStraight);
          if (g >= m_g[n]) continue;
          m_g[n] = g;
          open.push({g + heuristic(nx, ny, ex, ey), n});
        }
      }
    }
    return -1;
  }

  long long expanded = 0;

 private:
  // Fine enough that a route of thousands of diagonal steps still matches the published optimum.
  static constexpr long long kStraight = 1000000;
  static constexpr long long kDiagonal = 1414214;

  bool blocked(int x, int y) const { return x < 0 || y < 0 || x >= m_w || y >= m_h || m_cells[y * m_w + x]; }
  void touch(int n) {
    if (m_stamp[n] != m_search) {
      m_stamp[n] = m_search;
      m_g[n] = 1LL << 60;
      m_closed[n] = 0;
    }
  }
  static long long heuristic(int x, int y, int ex, int ey) {
    const long long dx = std::abs(x - ex), dy = std::abs(y - ey);
    return kStraight * std::max(dx, dy) + (kDiagonal - kStraight) * std::min(dx, dy);
  }

  const unsigned char* m_cells;
  int m_w, m_h;
  std::vector<long long> m_g;
  std::vector<unsigned> m_stamp;
  std::vector<unsigned char> m_closed;
  unsigned m_search = 0;
};

double routeLength(const std::vector<LogicFinder::Step>& route) {
  double len = 0;
  for (size_t i = 1; i < route.size(); ++i) {
    const int dx = std::abs(route[i].x - route[i - 1].x), dy = std::abs(route[i].y - route[i - 1].y);
    len += (dx && dy) ? std::sqrt(2.0) * dx : dx + dy;
  }
  return len;
}

struct Stats {
  double mean = 0, p95 = 0, max = 0;
  size_t n = 0;
};

Stats stats(std::vector<double> v) {
  Stats s;
  s.n = v.size();
  if (v.empty()) return s;
  std::sort(v.begin(), v.end());
  for (double x : v) s.mean += x;
  s.mean /= v.size();
  s.p95 = v[std::min(v.size() - 1, static_cast<size_t>(std::ceil(0.95 * v.size())) - 1)];
  s.max = v.back();
  return s;
}

void reportSpeed(const char* name, size_t queries, double ours, long long oursExp, double base, long long baseExp) {
  std::printf("%-24s queries/s %10.0f  baseline %10.0f  ratio %5.2f | expansions/s %6.2fM  baseline %6.2fM  ratio %5.2f"
              " | expansions/query %8.0f  baseline %8.0f\n",
              name, queries / ours, queries / base, base / ours, oursExp / ours / 1e6, baseExp / base / 1e6,
              (oursExp / ours) / (baseExp / base), static_cast<double>(oursExp) / queries,
              static_cast<double>(baseExp) / queries);
}

// Runs every query through both finders; the best of `rounds` timings of each. Returns the queries/s ratio.
double speed(const char* name, const LogicBlock& block, const std::vector<Query>& queries, int rounds) {
  LogicFinder finder;
  finder.ReLoad(block);
  OctileAStar base(block.GetBlockData(), block.GetSizeW(), block.GetSizeH());
  long long oursExp = 0, baseExp = 0;
  double ours = 1e30, baseline = 1e30;
  for (int r = 0; r < rounds; ++r) {
    long long e = 0;
    ours = std::min(ours, seconds([&] {
                      for (const Query& q : queries) {
                        finder.findPath(IntPoint(q.sx, q.sy), IntPoint(q.ex, q.ey));
                        e += static_cast<long long>(finder.GetExpandedCount());
                      }
                    }));
    oursExp = e;
    e = 0;
    baseline = std::min(baseline, seconds([&] {
                          for (const Query& q : queries) {
                            base.search(q.sx, q.sy, q.ex, q.ey);
                            e += base.expanded;
                          }
                        }));
    baseExp = e;
  }
  reportSpeed(name, queries.size(), ours, oursExp, baseline, baseExp);
  return baseline / ours;
}

bool onRing(const LogicBlock& b, int x, int y) {
  return x == 0 || y == 0 || x == b.GetSizeW() - 1 || y == b.GetSizeH() - 1;
}

bool ringIsFree(const std::vector<unsigned char>& cells, int w, int h) {
  for (int x = 0; x < w; ++x)
    if (!cells[x] || !cells[(h - 1) * w + x]) return true;
  for (int y = 0; y < h; ++y)
    if (!cells[y * w] || !cells[y * w + w - 1]) return true;
  return false;
}

void scenario(const std::string& cmDir, const std::string& scenDir, const char* name, size_t timedQueries) {
  std::vector<unsigned char> cells;
  if (!loadMap(cmDir + "/" + name + ".cm", cells)) {
    std::printf("%s: cannot load %s/%s.cm\n", name, cmDir.c_str(), name);
    queryGoal(name, 0);
    return;
  }
  const LogicBlock& block = *SpriteMove::slogicblock;
  const int w = block.GetSizeW(), h = block.GetSizeH();
  const std::vector<Query> queries = readScen(scenDir + "/" + name + ".map.scen");
  // An even spread over the problem buckets, short and long routes alike.
  std::vector<Query> timed;
  const size_t stride = std::max<size_t>(1, queries.size() / timedQueries);
  for (size_t i = 0; i < queries.size(); i += stride) timed.push_back(queries[i]);
  queryGoal(name, speed(name, block, timed, 3));

  // Route quality against the published optimum over every problem. Problems that the blocked
  // border ring changes (an end on the ring, or a different optimum once the ring is blocked)
  // count apart; when the map's own border is already blocked, none can.
  const bool ringMatters = ringIsFree(cells, w, h);
  LogicFinder finder;
  finder.ReLoad(block);
  OctileAStar base(block.GetBlockData(), w, h);
  std::vector<double> ratios, ringRatios;
  size_t ringFailed = 0, failed = 0, shorter = 0;
  for (const Query& q : queries) {
    if (q.optimal <= 0) continue;
    const bool found = finder.findPath(IntPoint(q.sx, q.sy), IntPoint(q.ex, q.ey));
    const bool ring = ringMatters && (onRing(block, q.sx, q.sy) || onRing(block, q.ex, q.ey) ||
                                      std::fabs(base.search(q.sx, q.sy, q.ex, q.ey) - q.optimal) > 1e-3);
    if (!found) {
      ++(ring ? ringFailed : failed);
      continue;
    }
    // The published optima are rounded to 5 decimals.
    const double ratio = routeLength(finder.GetRoute()) / q.optimal;
    if (ratio < 1 - 1e-4) ++shorter;
    (ring ? ringRatios : ratios).push_back(ratio);
  }
  const Stats s = stats(ratios), r = stats(ringRatios);
  std::printf("%-24s route/optimal mean %.4f  p95 %.4f  max %.4f  (%zu problems, %zu without a route, %zu shorter"
              " through a cut last corner)\n",
              name, s.mean, s.p95, s.max, s.n, failed, shorter);
  if (ringMatters)
    std::printf("%-24s touching the ring: %zu routed (mean %.4f, max %.4f), %zu without a route\n", name, r.n,
                r.mean, r.max, ringFailed);
  else
    std::printf("%-24s the map's border is blocked already: no problem touches the ring\n", name);
}

// Random obstacles at a density, or rooms of 16 cells joined by doors; the ring blocked.
void generate(std::mt19937& rng, int size, int density, bool rooms, LogicBlock& block) {
  std::vector<unsigned char> g(static_cast<size_t>(size) * size, 0);
  if (rooms) {
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        const bool wall = x % 16 == 0 || y % 16 == 0;
        const bool door = (x % 16 == 8 || x % 16 == 9) || (y % 16 == 8 || y % 16 == 9);
        g[y * size + x] = wall && !door;
      }
  } else {
    for (auto& c : g) c = static_cast<int>(rng() % 100) < density;
  }
  block.SetBlockData(size, size, g.data(), size * size);
  block.InitAreaLimit();
}

// Queries between free cells that the baseline can connect.
std::vector<Query> reachableQueries(std::mt19937& rng, const LogicBlock& block, int count) {
  const int w = block.GetSizeW(), h = block.GetSizeH();
  OctileAStar base(block.GetBlockData(), w, h);
  std::vector<Query> out;
  for (int tries = 0; static_cast<int>(out.size()) < count && tries < count * 50; ++tries) {
    Query q{static_cast<int>(rng() % w), static_cast<int>(rng() % h), static_cast<int>(rng() % w),
            static_cast<int>(rng() % h), 0};
    if (block.IsBlock(q.sx, q.sy) || block.IsBlock(q.ex, q.ey)) continue;
    if (base.search(q.sx, q.sy, q.ex, q.ey) < 0) continue;
    out.push_back(q);
  }
  return out;
}

void generated() {
  std::mt19937 rng(1024);
  for (int size : {128, 512, 1024}) {
    for (int density : {10, 25, 40, -1}) {
      LogicBlock block;
      generate(rng, size, density, density < 0, block);
      const std::vector<Query> queries = reachableQueries(rng, block, size == 1024 ? 100 : 200);
      char name[64];
      if (density < 0)
        std::snprintf(name, sizeof name, "rooms %d", size);
      else
        std::snprintf(name, sizeof name, "random %d%% %d", density, size);
      queryGoal(name, speed(name, block, queries, size == 1024 ? 1 : 3));
    }
  }
}

// A target walled in on an otherwise open 1024 x 1024 map: LogicFinder answers from its region
// labels, the baseline expands everything it can reach.
void unreachable() {
  const int size = 1024;
  std::vector<unsigned char> g(static_cast<size_t>(size) * size, 0);
  for (int y = 500; y <= 510; ++y)
    for (int x = 500; x <= 510; ++x)
      if (x == 500 || x == 510 || y == 500 || y == 510) g[y * size + x] = 1;
  LogicBlock block;
  block.SetBlockData(size, size, g.data(), size * size);
  block.InitAreaLimit();
  LogicFinder finder;
  // Best of five each, interleaved; each round allocates the table it zeroes.
  double reload = 1e30, clear = 1e30;
  for (int round = 0; round < 5; ++round) {
    reload = std::min(reload, seconds([&] { finder.ReLoad(block); }));
    clear = std::min(clear, seconds([&] {
                       std::vector<unsigned char> table(static_cast<size_t>(size) * size * 16, 0);
                       g_sink = table[table.size() / 2];
                     }));
  }
  std::printf("%-24s ReLoad %.2f ms  baseline (zeroing a node table of the same size) %.2f ms  ratio %.2f\n",
              "open 1024", reload * 1e3, clear * 1e3, reload / clear);
  g_goals.push_back(Goal{"open 1024: ReLoad over zeroing a node table", reload / clear, benchgoal::Better::Below, 1.5});
  const std::vector<Query> q(20, Query{1, 1, 505, 505, 0});
  speed("unreachable 1024", block, q, 1);
  const std::vector<Query> far(20, Query{1, 1, size - 2, size - 2, 0});
  speed("corner to corner 1024", block, far, 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::string cmDir = argc > 1 ? argv[1] : KV_BENCH_CM_DIR;
  const std::string scenDir = argc > 2 ? argv[2] : KV_BENCH_MAPS;
  SpriteMove::Init();
  scenario(cmDir, scenDir, "arena", 160);
  scenario(cmDir, scenDir, "maze512-32-9", 400);
  SpriteMove::End();
  generated();
  unreachable();
  for (const Goal& g : g_goals) benchgoal::print(g.figure.c_str(), g.value, g.better, g.bound);
  return 0;
}
