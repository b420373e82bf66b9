#pragma once

namespace engine {

// Byte colours as nodes store them; Color4F is 0..1 per channel as shaders take it.
struct Color3B {
  unsigned char r = 255, g = 255, b = 255;
  constexpr Color3B() = default;
  constexpr Color3B(unsigned char red, unsigned char green, unsigned char blue) : r(red), g(green), b(blue) {}
  bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Color3B& o) const { return !(*this == o); }
};

struct Color4B {
  unsigned char r = 255, g = 255, b = 255, a = 255;
  constexpr Color4B() = default;
  constexpr Color4B(unsigned char red, unsigned char green, unsigned char blue, unsigned char alpha)
      : r(red), g(green), b(blue), a(alpha) {}
  bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
  bool operator!=(const Color4B& o) const { return !(*this == o); }
};

struct Color4F {
  float r = 1.f, g = 1.f, b = 1.f, a = 1.f;
  constexpr Color4F() = default;
  constexpr Color4F(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}
};

// GL blend factors (GLenum values), source then destination.
struct BlendFunc {
  unsigned int src;
  unsigned int dst;
};

}  // namespace engine
