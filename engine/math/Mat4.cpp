#include "engine/math/Mat4.h"

#include <cmath>

namespace engine {

Mat4 Mat4::translation(float x, float y, float z) {
  Mat4 r;
  r.m[12] = x;
  r.m[13] = y;
  r.m[14] = z;
  return r;
}

Mat4 Mat4::scaling(float x, float y, float z) {
  Mat4 r;
  r.m[0] = x;
  r.m[5] = y;
  r.m[10] = z;
  return r;
}

Mat4 Mat4::rotationZ(float angle) {
  Mat4 r;
  float c = std::cos(angle);
  float s = std::sin(angle);
  r.m[0] = c;
  r.m[1] = s;
  r.m[4] = -s;
  r.m[5] = c;
  return r;
}

Mat4 Mat4::orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane) {
  Mat4 r;
  r.m[0] = 2.f / (right - left);
  r.m[5] = 2.f / (top - bottom);
  r.m[10] = -2.f / (farPlane - nearPlane);
  r.m[12] = -(right + left) / (right - left);
  r.m[13] = -(top + bottom) / (top - bottom);
  r.m[14] = -(farPlane + nearPlane) / (farPlane - nearPlane);
  return r;
}

Mat4 Mat4::fromAffineTransform(const AffineTransform& t) {
  Mat4 r;
  r.m[0] = t.a;
  r.m[1] = t.b;
  r.m[4] = t.c;
  r.m[5] = t.d;
  r.m[12] = t.tx;
  r.m[13] = t.ty;
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.f;
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * o.m[col * 4 + k];
      r.m[col * 4 + row] = sum;
    }
  }
  return r;
}

bool Mat4::operator==(const Mat4& o) const {
  for (int i = 0; i < 16; ++i) {
    if (m[i] != o.m[i]) return false;
  }
  return true;
}

void Mat4::translate(float x, float y, float z) { *this = *this * translation(x, y, z); }

void Mat4::scale(float x, float y, float z) { *this = *this * scaling(x, y, z); }

void Mat4::rotateZ(float angle) { *this = *this * rotationZ(angle); }

Point Mat4::transformPoint(const Point& p) const {
  return Point(m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]);
}

void Mat4::transformVector(float x, float y, float z, float out[3]) const {
  float w = m[3] * x + m[7] * y + m[11] * z + m[15];
  if (w == 0.f) w = 1.f;
  out[0] = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
  out[1] = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
  out[2] = (m[2] * x + m[6] * y + m[10] * z + m[14]) / w;
}

}  // namespace engine
