/*
 * Builds and multiplies 4x4 matrices stored by column, so element (row, col) sits at m[col * 4 +
 * row]. The factories start from identity and overwrite only the entries they need; the in-place
 * steps multiply the current matrix by a factory's result on the right.
 */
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

// Maps the box to -1..1 on each axis, with z = -nearPlane going to -1. For left 0 and right 800,
// m[0] is 0.0025 and m[12] is -1, so x = 400 lands on 0. Each pair of limits must differ, or the
// division fails.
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

Mat4 Mat4::perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane) {
  // Dividing by 360 rather than 180 halves the angle while converting it to radians: 90 degrees
  // gives tan(45 degrees), so f = 1.
  const float f = 1.f / std::tan(fovYDegrees * 3.14159265358979323846f / 360.f);
  Mat4 r;
  r.m[0] = f / aspect;
  r.m[5] = f;
  r.m[10] = (farPlane + nearPlane) / (nearPlane - farPlane);
  // Puts -z into w, so the later division by w shrinks what is farther away; m[15] is cleared so
  // that w holds nothing else.
  r.m[11] = -1.f;
  r.m[14] = 2.f * farPlane * nearPlane / (nearPlane - farPlane);
  r.m[15] = 0.f;
  return r;
}

// The up vector must not be parallel to the view direction: their cross product would be zero,
// normalise would leave it so, and the matrix would flatten the scene.
Mat4 Mat4::lookAt(const float eye[3], const float centre[3], const float up[3]) {
  auto normalise = [](float v[3]) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.f)
      for (int i = 0; i < 3; ++i) v[i] /= length;
  };
  auto cross = [](const float a[3], const float b[3], float out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  float f[3] = {centre[0] - eye[0], centre[1] - eye[1], centre[2] - eye[2]};
  normalise(f);
  float u[3] = {up[0], up[1], up[2]};
  normalise(u);
  float s[3];
  cross(f, u, s);
  normalise(s);
  // Up is recomputed at right angles to the other two axes, so the caller's vector may be tilted.
  // It needs no normalising, being the product of two perpendicular unit vectors.
  cross(s, f, u);
  Mat4 r;
  for (int i = 0; i < 3; ++i) {
    r.m[i * 4 + 0] = s[i];
    r.m[i * 4 + 1] = u[i];
    r.m[i * 4 + 2] = -f[i];
  }
  // The negated dot products move the eye to the origin.
  r.m[12] = -(s[0] * eye[0] + s[1] * eye[1] + s[2] * eye[2]);
  r.m[13] = -(u[0] * eye[0] + u[1] * eye[1] + u[2] * eye[2]);
  r.m[14] = f[0] * eye[0] + f[1] * eye[1] + f[2] * eye[2];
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
  // A w of 0 has no finite point, so the coordinates are then returned undivided.
  if (w == 0.f) w = 1.f;
  out[0] = (m[0] * x + m[4] * y + m[8] * z + m[12]) / w;
  out[1] = (m[1] * x + m[5] * y + m[9] * z + m[13]) / w;
  out[2] = (m[2] * x + m[6] * y + m[10] * z + m[14]) / w;
}

}  // namespace engine
