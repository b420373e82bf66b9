/*
 * Each step shifts the current point to the previous one, giving the first a zero delta.
 */
#include "engine/director/Touch.h"

namespace engine {

void Touch::setLocation(const Point& location) {
  if (!started_) {
    started_ = true;
    startLocation_ = previousLocation_ = location;
  } else {
    previousLocation_ = location_;
  }
  location_ = location;
}

}  // namespace engine
