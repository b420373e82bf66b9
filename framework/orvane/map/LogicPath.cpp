/*
 * Turns a pixel start and end into a route of pathPoint objects with arrival times, then plays it
 * back one update at a time. Create maps both pixels to cells, moves blocked ends, runs the finder
 * and copies its corners into m_movePoints, which CreatePathLine converts to pixels and times.
 * Update steps m_currentIndex along those times and empties the array on arrival, so later calls
 * report nothing until the next Create. Init must come first, since Create returns 0 without a
 * live grid and finder.
 */
#include "framework/orvane/map/LogicPath.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Array.h"
#include "framework/orvane/map/LogicBlock.h"
#include "framework/orvane/map/LogicFinder.h"
#include "framework/orvane/map/pathPoint.h"

namespace cmap {

namespace {

constexpr int kCellSize = 16;
constexpr unsigned kMaxSpeed = 65535;
constexpr long long kTimeScale = 100000;

IntPoint cellOf(IntPoint const& pixel) { return IntPoint(pixel.x / kCellSize, pixel.y / kCellSize); }

pathPoint* pointAt(engine::Array* points, unsigned int index) {
  return static_cast<pathPoint*>(points->objectAtIndex(index));
}

}  // namespace

// Static, so one lock holds back Create for every LogicPath at once; routes already being played
// go on, because Update does not read it.
bool LogicPath::m_bLock = false;

LogicPath::~LogicPath() {
  if (m_movePoints) m_movePoints->release();
}

void LogicPath::Init(LogicBlock* block, LogicFinder* finder) {
  m_block = block;
  m_finder = finder;
  m_blockLife = block ? block->GetLifeToken() : std::weak_ptr<const void>();
  m_finderLife = finder ? finder->GetLifeToken() : std::weak_ptr<const void>();
}

LogicBlock* LogicPath::grid() { return m_block && !m_blockLife.expired() ? m_block : nullptr; }

LogicFinder* LogicPath::finder() { return m_finder && !m_finderLife.expired() ? m_finder : nullptr; }

int LogicPath::Create(IntPoint const& start, IntPoint const& end, int z, int, bool keepEnds, unsigned long now) {
  LogicBlock* block = grid();
  LogicFinder* search = finder();
  if (!block || !search) return 0;
  IntPoint s = cellOf(start);
  IntPoint e = cellOf(end);
  if (!block->IsValid(s) || !block->IsValid(e)) return 0;
  IntPoint startPixel = start;
  IntPoint endPixel = end;
  if (!keepEnds) {
    IntPoint moved;
    // A sprite standing on a blocked cell steps out towards the target.
    if (block->IsBlock(s) && block->LastNotBlock(e, s, moved)) {
      s = moved;
      startPixel = IntPoint(s.x * kCellSize + kCellSize / 2, s.y * kCellSize + kCellSize / 2);
    }
    if (block->IsBlock(e) && block->LastNotBlock(s, e, moved)) {
      e = moved;
      endPixel = IntPoint(e.x * kCellSize + kCellSize / 2, e.y * kCellSize + kCellSize / 2);
    }
    if (block->IsBlock(e)) return 0;
  }
  // Also catches ends that the moves above brought into the same cell. It comes before the lock
  // test, so such a call gives 0 even while locked.
  if (s == e) return 0;
  if (m_bLock) return 2;
  if (!search->findPath(s, e)) return 0;
  // The old route goes only once the search has succeeded, so a Create that fails or finds the
  // lock set leaves the current movement running.
  if (m_movePoints) m_movePoints->release();
  const std::vector<LogicFinder::Step>& route = search->GetRoute();
  m_movePoints = engine::Array::createWithCapacity(static_cast<unsigned int>(route.size()));
  m_movePoints->retain();
  for (const LogicFinder::Step& step : route) {
    pathPoint* p = pathPoint::create(step.x, step.y);
    p->direction = step.direction;
    m_movePoints->addObject(p);
  }
  CreatePathLine(startPixel, endPixel, z, static_cast<unsigned>(now));
  // route refers to the finder's own vector, so this waits until the loop above has copied the
  // steps.
  search->ClearPathPoints();
  m_currentIndex = 0;
  return 1;
}

// The route always starts at the centre of its first cell; the pixels passed in are not used.
void LogicPath::CreatePathLine(IntPoint const&, IntPoint const&, int, unsigned now) {
  if (m_speed == 0 || !m_movePoints || m_movePoints->count() == 0) return;
  // Converts cells to pixels in place, so a second call on the same points would scale them again.
  for (engine::Object* o : *m_movePoints) {
    pathPoint* p = static_cast<pathPoint*>(o);
    p->x = p->x * kCellSize + kCellSize / 2;
    p->y = p->y * kCellSize + kCellSize / 2;
  }
  pointAt(m_movePoints, 0)->arrivalTime = now;
  m_lastUpdateTime = now;
  // Velocities are pixels per 100000 time units. The default speed 12 gives f = 19200, and the
  // capped speed 65535 gives 104856000, which still fits an int.
  const int f = static_cast<int>(m_speed) * 1600;
  for (unsigned int i = 1; i < m_movePoints->count(); ++i) {
    pathPoint* p = pointAt(m_movePoints, i);
    const pathPoint* q = pointAt(m_movePoints, i - 1);
    const long long dx = static_cast<long long>(p->x) - q->x;
    const long long dy = static_cast<long long>(p->y) - q->y;
    const double angle = std::atan2(static_cast<double>(dy) * 1.4142135623731, static_cast<double>(dx));
    int vx = static_cast<int>(std::cos(angle) * f);
    int vy = static_cast<int>(std::sin(angle) * f * 0.70710678118654);
    if (vx == 0) {
      vy = vy < 0 ? -f : f;
    } else if (vy != 0) {
      // On a diagonal both parts become f / 1.5 and the trigonometry only supplies the signs. At
      // speed 12 that is 12800, so one cell takes 16 * 100000 / 12800 = 125 units, against 1600000
      // / 19200 = 83 along an axis.
      vx = static_cast<int>(vx < 0 ? -f / 1.5 : f / 1.5);
      vy = static_cast<int>(vy < 0 ? -f / 1.5 : f / 1.5);
    }
    long long duration = 1;
    if (dx != 0 && vx != 0) {
      duration = dx * kTimeScale / vx;
    } else if (dy != 0 && vy != 0) {
      duration = dy * kTimeScale / vy;
    }
    p->velocityX = vx;
    p->velocityY = vy;
    p->arrivalTime = q->arrivalTime + duration;
  }
}

bool LogicPath::_GetStateIsEnd(int& x, int& y, int& dir, unsigned now) {
  if (!m_movePoints || m_currentIndex >= m_movePoints->count()) return false;
  const unsigned int n = m_movePoints->count();
  while (m_currentIndex < n && pointAt(m_movePoints, m_currentIndex)->arrivalTime <= m_lastUpdateTime)
    ++m_currentIndex;
  if (m_currentIndex >= n) return true;
  // A clock set back before the route's start has no segment to be on; treat it like any other
  // time before the current segment began.
  if (m_currentIndex == 0) return true;
  const pathPoint* p = pointAt(m_movePoints, m_currentIndex);
  const pathPoint* q = pointAt(m_movePoints, m_currentIndex - 1);
  const long long elapsed = static_cast<long long>(m_lastUpdateTime) - q->arrivalTime;
  if (elapsed < 0) return true;
  const float t = static_cast<float>(elapsed);
  x = static_cast<int>(static_cast<float>(q->x) + static_cast<float>(p->velocityX) * t / static_cast<float>(kTimeScale));
  y = static_cast<int>(static_cast<float>(q->y) + static_cast<float>(p->velocityY) * t / static_cast<float>(kTimeScale));
  dir = p->direction;
  // Stored only after the position is computed, so the first update after Create reports the
  // route's start.
  m_lastUpdateTime = now;
  return false;
}

bool LogicPath::Update(int& x, int& y, int& dir, unsigned now) {
  if (!_GetStateIsEnd(x, y, dir, now)) return false;
  const pathPoint* last = static_cast<const pathPoint*>(m_movePoints->lastObject());
  dir = last->direction == -1 ? 0 : last->direction;
  x = last->x;
  y = last->y;
  m_movePoints->removeAllObjects();
  return true;
}

// Keeps the stored time, so the next update walks forward from the first point to the segment
// holding it.
void LogicPath::Clear() { m_currentIndex = 0; }

bool LogicPath::IsBlock(IntPoint const& cell) {
  LogicBlock* block = grid();
  // Without a live grid every cell counts as blocked.
  return !block || block->IsBlock(cell);
}

void LogicPath::SetSpeed(unsigned speed) {
  if (speed != 0) m_speed = std::min(speed, kMaxSpeed);
}

unsigned LogicPath::GetSpeed() { return m_speed; }

void LogicPath::SetLock(bool lock) { m_bLock = lock; }

bool LogicPath::GetLock() { return m_bLock; }

}  // namespace cmap
