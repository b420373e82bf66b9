// Clamping for numbers that come from scripts and touches: not-a-number gives the low limit, and
// crossed limits give the low one (std::clamp is undefined for both).
#pragma once

#include <algorithm>
#include <cmath>

namespace engine {

inline float clampValue(float value, float lo, float hi) {
  if (std::isnan(value)) return lo;
  return std::max(lo, std::min(hi, value));
}

}  // namespace engine
