// Where one glyph of the atlas lives: its page, its cell and the size of its picture in the cell.
#pragma once

namespace engine {
class Texture2D;
}

struct fontData {
  unsigned pageIndex = 0;               // index of the page within its size's pages
  int slot = -1;                        // cell number within the page; -1: absent
  int cellWidth = 0;
  int cellHeight = 0;
  int glyphWidth = 0;                   // the rasterised character, cut to the cell
  int glyphHeight = 0;
  engine::Texture2D* texture = nullptr; // the page's texture (not retained here)
};
