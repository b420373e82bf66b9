// picgen's description format: `picture NAME W H` blocks of painting commands, parsed into pictures
// and painted into RGBA8 pixels (top row first, straight alpha). Errors name FILE:LINE.
#pragma once

#include <string>
#include <vector>

namespace picgen {

struct Picture {
  std::string name;
  int width = 0;
  int height = 0;
  // width * height * 4 bytes, top row first.
  std::vector<unsigned char> rgba;
};

// Largest side a picture may have; larger is refused before anything is allocated.
constexpr int kMaxSide = 4096;

// Parses and paints every picture; on the first mistake returns false with "FILE:LINE: reason" in
// error and no pictures. Names are letters, digits, '_', '-' and '.', not starting with '.', unique.
bool paintDescription(const std::string& text, const std::string& fileName, std::vector<Picture>& out,
                      std::string& error);

}  // namespace picgen
