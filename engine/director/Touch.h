// One finger on the screen as the dispatcher tracks it: its id and where it is, was a step ago and
// started, in design points with the origin at the bottom-left (the space nodes are placed in).
#pragma once

#include "engine/base/Object.h"
#include "engine/math/Geometry.h"

namespace engine {

enum class TouchPhase { Began = 0, Moved = 1, Ended = 2, Cancelled = 3 };

class Touch : public Object {
 public:
  explicit Touch(int id) : id_(id) {}

  int getID() const { return id_; }
  const Point& getLocation() const { return location_; }
  const Point& getPreviousLocation() const { return previousLocation_; }
  const Point& getStartLocation() const { return startLocation_; }
  Point getDelta() const { return location_ - previousLocation_; }

  // The first position also becomes the start and the previous one.
  void setLocation(const Point& location);

 private:
  int id_;
  bool started_ = false;
  Point location_;
  Point previousLocation_;
  Point startLocation_;
};

// What a touch callback is told besides the touch: the phase being dispatched.
class TouchEvent {
 public:
  explicit TouchEvent(TouchPhase phase) : phase_(phase) {}
  TouchPhase getPhase() const { return phase_; }

 private:
  TouchPhase phase_;
};

}  // namespace engine
