// A GL texture made from an Image. Pictures with alpha are premultiplied on upload, so textured
// nodes blend them with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA).
#pragma once

#include <GLES2/gl2.h>

#include "engine/base/Object.h"
#include "engine/math/Geometry.h"

namespace engine {

class Image;

class Texture2D : public Object {
 public:
  Texture2D() = default;
  ~Texture2D() override;

  // Needs a current GL context; false and a log line without one, or when the picture is larger than
  // the driver's textures.
  bool initWithImage(Image* image);

  GLuint getName() const { return name_; }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
  bool hasPremultipliedAlpha() const { return premultipliedAlpha_; }

 private:
  void releaseName();

  GLuint name_ = 0;
  unsigned int generation_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool premultipliedAlpha_ = false;
};

}  // namespace engine
