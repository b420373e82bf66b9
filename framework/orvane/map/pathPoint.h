// One point of a route: the finder fills the cell and the direction, path building turns the cell
// into its centre pixel and adds the velocities and the arrival time of the segment ending here.
#pragma once

#include "engine/base/Object.h"

namespace cmap {

class pathPoint : public engine::Object {
 public:
  // Autoreleased; x and y set, every other field 0.
  static pathPoint* create(int x, int y);

  // Autoreleased; same values except the link, which is not copied.
  virtual pathPoint* copy();

  int getX() const { return x; }
  int getY() const { return y; }

  int velocityX = 0;  // pixels per 100000 time units
  int velocityY = 0;
  long long arrivalTime = 0;  // movement-clock milliseconds; 64 bits so long routes cannot wrap
  int x = 0;  // cell, or pixel once the route is timed
  int y = 0;
  pathPoint* link = nullptr;  // the preceding point; not owned
  int direction = 0;  // 0 up ... 7 up-left for the step arriving here; -1 at the start
};

}  // namespace cmap
