#include "engine/textures/Texture2D.h"

#include <EGL/egl.h>

#include <vector>

#include "engine/base/Log.h"
#include "engine/gl/GLStateCache.h"
#include "engine/textures/Image.h"

namespace engine {

Texture2D::~Texture2D() { releaseName(); }

void Texture2D::releaseName() {
  // A name from an earlier context is not this context's to delete.
  if (name_ && generation_ == GLStateCache::contextGeneration()) GLStateCache::deleteTexture(name_);
  name_ = 0;
}

bool Texture2D::initWithImage(Image* image) {
  if (!image || image->getDataLen() == 0) {
    log("Texture2D: no picture to make a texture from");
    return false;
  }
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
    log("Texture2D: no current GL context");
    return false;
  }
  GLint maxSide = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSide);
  if (image->getWidth() > maxSide || image->getHeight() > maxSide) {
    log("Texture2D: %dx%d is larger than the driver's %d", image->getWidth(), image->getHeight(), maxSide);
    return false;
  }
  const unsigned char* pixels = image->getData();
  std::vector<unsigned char> premultiplied;
  if (image->hasAlpha()) {
    premultiplied.assign(pixels, pixels + image->getDataLen());
    for (size_t i = 0; i < premultiplied.size(); i += 4) {
      const unsigned a = premultiplied[i + 3];
      for (size_t c = 0; c < 3; ++c) {
        premultiplied[i + c] = static_cast<unsigned char>((premultiplied[i + c] * a + 127) / 255);
      }
    }
    pixels = premultiplied.data();
  }

  releaseName();
  name_ = GLStateCache::genTexture();
  generation_ = GLStateCache::contextGeneration();
  if (!name_) {
    log("Texture2D: glGenTextures failed (GL error 0x%04x)", glGetError());
    return false;
  }
  GLStateCache::bindTexture2D(name_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image->getWidth(), image->getHeight(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  width_ = image->getWidth();
  height_ = image->getHeight();
  premultipliedAlpha_ = image->hasAlpha();
  return true;
}

}  // namespace engine
