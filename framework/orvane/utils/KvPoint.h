// Integer point, size and rectangle values that scripts create and pass around
// (KvPoint, KvSize, KvRect); plain values, not engine objects.
#pragma once

class KvPoint {
 public:
  KvPoint() = default;
  KvPoint(int x, int y) : x(x), y(y) {}

  void setPoint(int x, int y);
  int getX() const { return x; }
  int getY() const { return y; }

  int x = 0;
  int y = 0;
};
