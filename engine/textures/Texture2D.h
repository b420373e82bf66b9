// A GL texture made from an Image, in RGBA8888 or RGB565. Pictures with alpha are premultiplied on
// upload, so textured nodes blend them with (GL_ONE, GL_ONE_MINUS_SRC_ALPHA). Leans on the GL state
// cache for names and binding.
#pragma once

#include <GLES2/gl2.h>

#include <vector>

#include "engine/base/Object.h"
#include "engine/math/Geometry.h"

namespace engine {

class Image;

enum Texture2DPixelFormat {
  kTexture2DPixelFormatRGBA8888 = 0,
  // 5-6-5 bits and no alpha: the colours are premultiplied first, so transparent texels turn black.
  kTexture2DPixelFormatRGB565 = 1,
};

class Texture2D : public Object {
 public:
  // The format new textures get when none is given.
  static void setDefaultAlphaPixelFormat(Texture2DPixelFormat format);
  static Texture2DPixelFormat defaultAlphaPixelFormat();
  // Caps the side new textures may have below the driver's limit (0: the driver's own), as on a device
  // whose driver takes smaller textures.
  static void setMaxTextureSizeCap(int side);
  // The largest side the driver (and the cap) lets a texture have; 0 without a current GL context.
  static int maxTextureSide();
  // The bytes uploaded for the picture in the format: premultiplied RGBA8 (4 bytes a texel) or
  // packed 5-6-5 (2 bytes a texel, native order). Empty for an empty picture.
  static std::vector<unsigned char> pixelsForUpload(const Image& image, Texture2DPixelFormat format);

  Texture2D() = default;
  ~Texture2D() override;

  // Needs a current GL context; false and a log line without one, or when the picture is larger than
  // the driver's textures (checked before anything is allocated).
  bool initWithImage(Image* image);
  bool initWithImage(Image* image, Texture2DPixelFormat format);

  GLuint getName() const { return name_; }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  unsigned int getPixelsWide() const { return static_cast<unsigned int>(width_); }
  unsigned int getPixelsHigh() const { return static_cast<unsigned int>(height_); }
  Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
  Texture2DPixelFormat getPixelFormat() const { return format_; }
  bool hasPremultipliedAlpha() const { return premultipliedAlpha_; }

 private:
  void releaseName();

  GLuint name_ = 0;
  unsigned int generation_ = 0;
  int width_ = 0;
  int height_ = 0;
  Texture2DPixelFormat format_ = kTexture2DPixelFormatRGBA8888;
  bool premultipliedAlpha_ = false;
};

}  // namespace engine
