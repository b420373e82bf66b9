// A timed route for one sprite: fixes up blocked ends, asks the finder for the corner cells, times
// each straight segment from the speed and reports where along the route the sprite is at a time.
#pragma once

#include <memory>

#include "framework/orvane/map/IntPoint.h"

namespace engine {
class Array;
}

namespace cmap {

class LogicBlock;
class LogicFinder;

class LogicPath {
 public:
  LogicPath() = default;
  virtual ~LogicPath();
  LogicPath(const LogicPath&) = delete;
  LogicPath& operator=(const LogicPath&) = delete;

  // start and end in map pixels; 1 when a route was made, 2 when paths are locked, 0 otherwise.
  virtual int Create(IntPoint const& start, IntPoint const& end, int, int, bool keepEnds, unsigned long now);
  // Reports the position reached at the previous call's time; true on arrival, when the end point
  // is reported and the route is dropped.
  virtual bool Update(int& x, int& y, int& dir, unsigned now);
  // Rewinds to the first point of the route still held.
  virtual void Clear();
  virtual bool IsBlock(IntPoint const& cell);
  // 0 is ignored; larger than 65535 becomes 65535.
  virtual void SetSpeed(unsigned speed);
  virtual unsigned GetSpeed();
  virtual void SetLock(bool lock);
  virtual bool GetLock();

  // The grid and finder are not owned; once either is destroyed, Create fails.
  void Init(LogicBlock* block, LogicFinder* finder);
  // The timed points (pathPoint, pixels), or null before the first route.
  engine::Array* getMovePoints() { return m_movePoints; }
  void CreatePathLine(IntPoint const& start, IntPoint const& end, int, unsigned now);

  static bool m_bLock;

 private:
  LogicBlock* grid();
  LogicFinder* finder();
  // The state step: true when arrived; otherwise, unless the route is idle, x, y and dir get the
  // position at the previous update's time and now becomes that time.
  bool _GetStateIsEnd(int& x, int& y, int& dir, unsigned now);

  LogicBlock* m_block = nullptr;
  LogicFinder* m_finder = nullptr;
  std::weak_ptr<const void> m_blockLife;
  std::weak_ptr<const void> m_finderLife;
  unsigned int m_currentIndex = 0;
  engine::Array* m_movePoints = nullptr;
  unsigned m_speed = 12;
  unsigned m_lastUpdateTime = 0;
};

}  // namespace cmap
