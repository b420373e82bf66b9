#pragma once

#include <functional>

#include "engine/actions/ActionInterval.h"

namespace engine {

// Tweens a float from one value to another over the duration, handing each value to a setter
// (the node's own properties are left alone).
class ActionTween : public ActionInterval {
 public:
  static ActionTween* create(float duration, float from, float to, std::function<void(float)> setter);
  void update(float time) override;

 private:
  float from_ = 0.f;
  float to_ = 0.f;
  std::function<void(float)> setter_;
};

}  // namespace engine
