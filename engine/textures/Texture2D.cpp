/*
 * Converts a picture's straight-alpha RGBA8 pixels to the upload format and puts them in a GL
 * texture. The conversion needs no GL; everything that creates or fills a texture needs a current
 * context. Initialising again replaces the texture inside the same object, so holders of the
 * pointer see the new picture. Each name is stored with the context generation it was made in,
 * which decides later whether it may still be deleted. The default format and the size cap are
 * shared by all textures.
 */
#include "engine/textures/Texture2D.h"

#include <EGL/egl.h>

#include <cstdint>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/gl/GLStateCache.h"
#include "engine/textures/Image.h"

namespace engine {
namespace {

Texture2DPixelFormat g_defaultFormat = kTexture2DPixelFormatRGBA8888;
int g_maxSideCap = 0;

// Scales by alpha / 255, where the 127 rounds to nearest: 200 at alpha 128 is 25727 / 255 = 100.
// At alpha 255 the channel comes back unchanged.
unsigned char premultiply(unsigned char channel, unsigned alpha) {
  return static_cast<unsigned char>((channel * alpha + 127) / 255);
}

}  // namespace

void Texture2D::setDefaultAlphaPixelFormat(Texture2DPixelFormat format) { g_defaultFormat = format; }

Texture2DPixelFormat Texture2D::defaultAlphaPixelFormat() { return g_defaultFormat; }

void Texture2D::setMaxTextureSizeCap(int side) { g_maxSideCap = side > 0 ? side : 0; }

int Texture2D::maxTextureSide() {
  // Without a context the GL query would write nothing useful, so callers get 0 and must not take
  // it for a real limit.
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) return 0;
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  // The cap can only lower the limit: with a driver limit of 4096, a cap of 2048 gives 2048 and a
  // cap of 8192 gives 4096.
  return g_maxSideCap && g_maxSideCap < maxSide ? g_maxSideCap : maxSide;
}

std::vector<unsigned char> Texture2D::pixelsForUpload(const Image& image, Texture2DPixelFormat format) {
  const unsigned char* in = image.getData();
  const size_t texels = image.getDataLen() / 4;
  const bool alpha = image.hasAlpha();
  std::vector<unsigned char> out;
  if (format == kTexture2DPixelFormatRGB565) {
    out.resize(texels * 2);
    for (size_t i = 0; i < texels; ++i) {
      const unsigned char* p = in + i * 4;
      // Pictures without alpha count as fully opaque, which leaves their colours exact.
      const unsigned a = alpha ? p[3] : 255u;
      const unsigned r = premultiply(p[0], a), g = premultiply(p[1], a), b = premultiply(p[2], a);
      // Rounded to the nearest level of each field.
      const uint16_t packed =
          static_cast<uint16_t>(((r * 31 + 127) / 255) << 11 | ((g * 63 + 127) / 255) << 5 | ((b * 31 + 127) / 255));
      // Opaque (255, 128, 0) becomes fields 31, 32 and 0, packed as 0xFC00. Copying the 16-bit
      // value keeps the native byte order that GL_UNSIGNED_SHORT_5_6_5 expects.
      std::memcpy(out.data() + i * 2, &packed, 2);
    }
    return out;
  }
  out.assign(in, in + texels * 4);
  if (alpha) {
    for (size_t i = 0; i < out.size(); i += 4) {
      // Alpha itself is left alone, so all three colours are scaled by the original value.
      for (size_t c = 0; c < 3; ++c) out[i + c] = premultiply(out[i + c], out[i + 3]);
    }
  }
  return out;
}

Texture2D::~Texture2D() { releaseName(); }

void Texture2D::releaseName() {
  // A name from an earlier context is not this context's to delete.
  if (name_ && generation_ == GLStateCache::contextGeneration()) GLStateCache::deleteTexture(name_);
  // Cleared in both cases, so a second call does nothing and a stale name cannot be used.
  name_ = 0;
}

bool Texture2D::initWithImage(Image* image) { return initWithImage(image, g_defaultFormat); }

bool Texture2D::initWithImage(Image* image, Texture2DPixelFormat format) {
  if (!image || image->getDataLen() == 0) {
    log("Texture2D: no picture to make a texture from");
    return false;
  }
  if (format != kTexture2DPixelFormatRGBA8888 && format != kTexture2DPixelFormatRGB565) {
    log("Texture2D: unknown pixel format %d", static_cast<int>(format));
    return false;
  }
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
    log("Texture2D: no current GL context");
    return false;
  }
  const int maxSide = maxTextureSide();
  if (image->getWidth() > maxSide || image->getHeight() > maxSide) {
    log("Texture2D: %dx%d is larger than the driver's %d", image->getWidth(), image->getHeight(), maxSide);
    return false;
  }
  const std::vector<unsigned char> pixels = pixelsForUpload(*image, format);

  // Every refusal above returns before this point, so the old texture survives it. The pixels are
  // converted first for the same reason.
  releaseName();
  name_ = GLStateCache::genTexture();
  generation_ = GLStateCache::contextGeneration();
  if (!name_) {
    log("Texture2D: glGenTextures failed (GL error 0x%04x)", glGetError());
    return false;
  }
  // The parameter and image calls below act on whatever texture is bound.
  GLStateCache::bindTexture2D(name_);
  // Rows are packed without padding, while GL assumes 4-byte alignment by default. An RGB565 row
  // of 3 texels is 6 bytes, and GL would look for the next one at 8.
  glPixelStorei(GL_UNPACK_ALIGNMENT, format == kTexture2DPixelFormatRGB565 ? 2 : 1);
  // No mipmaps are uploaded, so the default minifying filter would leave the texture incomplete.
  // OpenGL ES 2 also needs clamping for sides that are not powers of two.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  if (format == kTexture2DPixelFormatRGB565) {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, image->getWidth(), image->getHeight(), 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5,
                 pixels.data());
  } else {
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->getWidth(), image->getHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 pixels.data());
  }
  width_ = image->getWidth();
  height_ = image->getHeight();
  format_ = format;
  // False for an opaque picture, whose colours are the same either way.
  premultipliedAlpha_ = image->hasAlpha();
  return true;
}

}  // namespace engine
