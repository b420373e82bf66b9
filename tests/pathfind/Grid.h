// Grids for the pathfinding tests, drawn as rows: '.' free, anything else blocked.
#pragma once

#include <string>
#include <vector>

#include "framework/orvane/map/LogicBlock.h"

namespace pathtest {

inline std::vector<unsigned char> gridBytes(const std::vector<std::string>& rows) {
  std::vector<unsigned char> bytes;
  for (const std::string& row : rows)
    for (char c : row) bytes.push_back(c == '.' ? 0 : 1);
  return bytes;
}

// The border ring is left as drawn.
inline bool fill(cmap::LogicBlock& block, const std::vector<std::string>& rows) {
  const std::vector<unsigned char> bytes = gridBytes(rows);
  return block.SetBlockData(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), bytes.data(),
                            static_cast<int>(bytes.size()));
}

inline bool fillFree(cmap::LogicBlock& block, int w, int h) {
  return fill(block, std::vector<std::string>(h, std::string(w, '.')));
}

}  // namespace pathtest
