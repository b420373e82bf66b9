// 4x4 float matrix for projections and the model-view stack, column-major like GL expects
// (m[12], m[13], m[14] hold the translation). Built on Geometry.h for 2D conversions.
#pragma once

#include "engine/math/Geometry.h"

namespace engine {

struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 identity() { return Mat4(); }
  static Mat4 translation(float x, float y, float z);
  static Mat4 scaling(float x, float y, float z);
  // Angle in radians, counter-clockwise around +z.
  static Mat4 rotationZ(float angle);
  static Mat4 orthographic(float left, float right, float bottom, float top, float nearPlane, float farPlane);
  // Vertical field of view in degrees; aspect is width / height.
  static Mat4 perspective(float fovYDegrees, float aspect, float nearPlane, float farPlane);
  // A view from eye towards centre with up pointing up; eye, centre and up are (x, y, z).
  static Mat4 lookAt(const float eye[3], const float centre[3], const float up[3]);
  static Mat4 fromAffineTransform(const AffineTransform& t);

  // this * o: o is applied first.
  Mat4 operator*(const Mat4& o) const;
  bool operator==(const Mat4& o) const;
  bool operator!=(const Mat4& o) const { return !(*this == o); }

  // In-place versions that post-multiply (the new step applies before the existing ones).
  void translate(float x, float y, float z);
  void scale(float x, float y, float z);
  void rotateZ(float angle);

  // Transforms (x, y, 0, 1) and drops z and w; exact for affine matrices.
  Point transformPoint(const Point& p) const;
  // Full transform of (x, y, z, 1), writing the w-divided result into out[3].
  void transformVector(float x, float y, float z, float out[3]) const;
};

}  // namespace engine
