// PathPoint: a plain script-side point of two floats; native code does not use it. (The file name
// keeps it apart from pathPoint.h on file systems that ignore case.)
#pragma once

#include "engine/base/Object.h"

class PathPoint : public engine::Object {
 public:
  // Autoreleased.
  static PathPoint* create(float x, float y);

  float getX() const { return m_x; }
  float getY() const { return m_y; }

 private:
  float m_x = 0;
  float m_y = 0;
};
