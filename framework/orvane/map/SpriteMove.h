// The script-facing mover of one sprite, and the process-wide walkability grid, path finder and
// movement clock that every mover shares. Leans on LogicPath, LogicFinder and LogicBlock.
#pragma once

#include "engine/base/Object.h"
#include "framework/orvane/map/IntPoint.h"

class MemoryStream;

namespace engine {
class Array;
}

namespace cmap {

class LogicBlock;
class LogicFinder;
class LogicPath;

class SpriteMove : public engine::Object {
 public:
  SpriteMove();
  ~SpriteMove() override;

  // Autoreleased.
  static SpriteMove* create();

  // From map pixel (x1, y1) to map pixel (x2, y2) at the current clock time; true when a route was
  // made or paths are locked (the old route then stays).
  virtual bool CreatePath(int x1, int y1, int z, int x2, int y2);
  // Always an empty, autoreleased list.
  virtual engine::Array* GetMovePoints(int, int, int, int);
  // The route's timed points (pathPoint, pixels); null or empty when idle.
  virtual engine::Array* getMovePoints(int = 0, int = 0, int = 0, int = 0);
  virtual void ClearPath();
  // 0 is ignored; the route keeps speeds within 1..65535.
  virtual void SetSpeed(int speed);
  virtual int GetSpeed();
  // The end of the current route in pixels, or the last reported position when idle.
  virtual void GetEndXY(int& x, int& y);
  // Position and direction at the previous Tick's clock time; inputs come back unchanged when idle.
  // True when the route has just arrived.
  virtual bool Tick(int& x, int& y, int& dir);

  int getX() const { return m_x; }
  int getY() const { return m_y; }
  int getDir() const { return m_dir; }
  int getEndX() const { return m_endX; }
  int getEndY() const { return m_endY; }

  // Create or destroy the process-wide grid and finder. Init keeps ones that already exist.
  static void Init();
  static void End();
  // Loads the grid from a packed grid stream (little-endian width, height, byte count, bytes),
  // blocks its border ring and reloads the finder.
  static void BlockChanged(MemoryStream& stream);
  static bool IsBlock(int x, int y);
  static bool IsHaveBlock(int x1, int y1, int x2, int y2);
  // The cell FirstBlock reports from (x1, y1) to (x2, y2); (0, 0) when the walk cannot run.
  static IntPoint finBlock(int x1, int y1, int x2, int y2);

  static LogicBlock* slogicblock;
  static LogicFinder* slogicfinder;
  // Milliseconds; advanced by the render scene each frame it runs (tests advance it directly).
  static unsigned int scurrenttime;

 private:
  LogicPath* m_path;
  int m_x = 0;
  int m_y = 0;
  int m_dir = 0;
  int m_endX = 0;
  int m_endY = 0;
};

}  // namespace cmap
