// One line per goal, after a benchmark's figure lines: "<figure> <value>  goal >= <bound>: met" (or
// "not met"). scripts/bench counts these lines for its closing summary, so keep the ending exact.
#pragma once

#include <cstdio>

namespace benchgoal {

enum class Better { Above, Below };

inline bool print(const char* figure, double value, Better better, double bound) {
  const bool met = better == Better::Above ? value >= bound : value <= bound;
  std::printf("%-56s %10.2f  goal %s %.2f: %s\n", figure, value, better == Better::Above ? ">=" : "<=", bound,
              met ? "met" : "not met");
  return met;
}

}  // namespace benchgoal
