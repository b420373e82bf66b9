// Direction codes of one step between neighbouring cells (y grows downwards), as scripts see them.
// Route points carry the code minus one: 0 up, 1 up-right, ... 7 up-left, -1 for a route's start.
#pragma once

namespace cmap {

enum MoveDirection {
  DIR_S = 0,
  Dir_U = 1,
  Dir_RU = 2,
  Dir_R = 3,
  Dir_RD = 4,
  Dir_D = 5,
  Dir_LD = 6,
  Dir_L = 7,
  Dir_LU = 8,
  Dir_RESERVED = 9,
  Dir_Count = 10,
};

}  // namespace cmap
