// One run of rich text as the rich box's mark-up makes it and the glyph atlas's flow lays it out:
// a text run or an image run (never both; the first key of an entry decides).
#pragma once

#include <optional>
#include <string>

#include "engine/base/Types.h"

struct textFormat {
  std::string text;
  std::string fontName;
  int fontSize = 10;
  engine::Color3B color{0, 0, 0};
  std::string data;  // carried for the caller; not used for layout
};

struct imageFormat {
  std::string imageName;  // a sprite-frame name
  unsigned width = 0;
  unsigned height = 0;
};

struct uFormatData {
  std::optional<textFormat> text;
  std::optional<imageFormat> image;
};
