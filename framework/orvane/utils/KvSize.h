// Integer extents; a negative width or height is kept as given.
#pragma once

class KvSize {
 public:
  KvSize() = default;
  KvSize(int width, int height) : width(width), height(height) {}

  void setSize(int width, int height);
  int getWidth() const { return width; }
  int getHeight() const { return height; }

  int width = 0;
  int height = 0;
};
