/*
 * Draws nodes into a texture through a framebuffer and shows the result with a child sprite.
 * Drawing goes between begin and end: begin saves the caller's framebuffer, viewport, scissor and
 * matrices and switches to the texture, and end puts them back. Open textures form a shared stack,
 * so they can nest and are closed innermost first. The GL names belong to the context they were
 * made in, and the context generation is compared before they are used or deleted.
 */
#include "engine/scene/RenderTexture.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLStateCache.h"
#include "engine/math/MatrixStack.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/Image.h"

namespace engine {
namespace {

// The textures between begin and end, outermost first.
std::vector<RenderTexture*>& drawingTextures() {
  static std::vector<RenderTexture*> textures;
  return textures;
}

}  // namespace

RenderTexture* RenderTexture::create(int width, int height) {
  return create(width, height, kTexture2DPixelFormatRGBA8888, 0);
}

RenderTexture* RenderTexture::create(int width, int height, Texture2DPixelFormat format) {
  return create(width, height, format, 0);
}

RenderTexture* RenderTexture::create(int width, int height, Texture2DPixelFormat format, GLenum depthStencilFormat) {
  auto* texture = new RenderTexture();
  // A failed init may leave some members set; releasing the object lets the destructor free
  // whatever was made.
  if (!texture->initWithWidthAndHeight(width, height, format, depthStencilFormat)) {
    texture->release();
    return nullptr;
  }
  texture->autorelease();
  return texture;
}

RenderTexture::~RenderTexture() {
  // A texture dropped while drawing into it must not leave its framebuffer bound.
  if (drawing_) end();
  if (sprite_) sprite_->release();
  releaseGLNames();
  if (texture_) texture_->release();
}

void RenderTexture::releaseGLNames() {
  // Names from a lost context are only forgotten. The current context may have given the same
  // numbers to other objects, and deleting them would destroy those.
  if (generation_ == GLStateCache::contextGeneration()) {
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (depthStencil_) glDeleteRenderbuffers(1, &depthStencil_);
  }
  framebuffer_ = depthStencil_ = 0;
}

bool RenderTexture::initWithWidthAndHeight(int width, int height, Texture2DPixelFormat format,
                                           GLenum depthStencilFormat) {
  if (!Director::getInstance()->isContextReady()) {
    log("RenderTexture: no GL context to draw into");
    return false;
  }
  if (format != kTexture2DPixelFormatRGBA8888 && format != kTexture2DPixelFormatRGB565) {
    log("RenderTexture: pixel format %d refused (RGBA8888 or RGB565)", static_cast<int>(format));
    return false;
  }
  if (depthStencilFormat != 0 && depthStencilFormat != kRenderTextureDepthStencil) {
    log("RenderTexture: depth-stencil format 0x%04x refused", depthStencilFormat);
    return false;
  }
  // Checked before the picture is allocated, so a script's huge size costs nothing.
  GLint maxTexture = 0, maxRenderbuffer = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
  // One limit serves both attachments, since the depth-stencil buffer has the same size as the
  // texture. With limits of 4096 and 2048, sides up to 2048 pass.
  const int maxSide = std::min(maxTexture, maxRenderbuffer);
  if (width < 1 || height < 1 || width > maxSide || height > maxSide) {
    log("RenderTexture: %dx%d refused (sides 1 to %d)", width, height, maxSide);
    return false;
  }
  // A transparent picture to start from; RGB565 makes it black.
  std::vector<unsigned char> clearPixels(static_cast<size_t>(width) * height * 4, 0);
  Image image;
  texture_ = new Texture2D();
  if (!image.initWithRawData(clearPixels.data(), clearPixels.size(), width, height) ||
      !texture_->initWithImage(&image, format)) {
    return false;
  }
  // Recorded before any name is generated, so releaseGLNames can delete them if the framebuffer
  // turns out incomplete.
  generation_ = GLStateCache::contextGeneration();
  GLint previous = 0;
  // The current binding is kept and restored below, as this may run while something else is being
  // drawn off screen.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
  glGenFramebuffers(1, &framebuffer_);
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->getName(), 0);
  if (depthStencilFormat) {
    glGenRenderbuffers(1, &depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, depthStencil_);
    glRenderbufferStorage(GL_RENDERBUFFER, depthStencilFormat, width, height);
    // One packed buffer serves as both depth and stencil, so it is attached twice.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depthStencil_);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
  }
  // The check applies to the framebuffer bound at this moment, so it comes before the old binding
  // returns.
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    log("RenderTexture: framebuffer incomplete (status 0x%04x)", status);
    releaseGLNames();
    return false;
  }
  sprite_ = Sprite::createWithTexture(texture_);
  if (!sprite_) return false;
  // This reference is separate from the one the child list takes, so sprite_ stays valid even if
  // the sprite is removed from the children.
  sprite_->retain();
  // GL's rows run bottom up, so the texture holds the picture upside down.
  sprite_->setFlipY(true);
  sprite_->setPosition(0.f, 0.f);
  sprite_->setAnchorPoint(Point(0.5f, 0.5f));
  addChild(sprite_);
  return true;
}

void RenderTexture::begin() {
  if (!framebuffer_ || generation_ != GLStateCache::contextGeneration()) {
    log("RenderTexture: begin without a framebuffer of this context");
    return;
  }
  if (drawing_) {
    log("RenderTexture: begin while already drawing into it");
    return;
  }
  drawing_ = true;
  drawingTextures().push_back(this);
  Director* director = Director::getInstance();
  // Saved before anything changes. For a nested begin these are the outer texture's framebuffer
  // and viewport, which is what the inner end must return to.
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &savedFramebuffer_);
  glGetIntegerv(GL_VIEWPORT, savedViewport_);
  savedScissorOn_ = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_SCISSOR_BOX, savedScissor_);
  savedProjection_ = director->getProjectionMatrix();

  const float w = static_cast<float>(texture_->getWidth()), h = static_cast<float>(texture_->getHeight());
  // One unit is one pixel of the texture: for 256 by 128, (0, 0) is the bottom-left corner and
  // (256, 128) the top-right.
  director->setProjectionMatrix(Mat4::orthographic(0.f, w, 0.f, h, -1024.f, 1024.f));
  MatrixStack& modelView = director->getModelViewStack();
  // Starting from the identity places nodes in the texture's own space, whatever transform the
  // caller had. The push is matched by the pop in end.
  modelView.push();
  modelView.loadIdentity();
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glViewport(0, 0, texture_->getWidth(), texture_->getHeight());
  // A clip of the frame around the caller does not apply to the texture.
  glDisable(GL_SCISSOR_TEST);
}

void RenderTexture::beginWithClearMask(GLbitfield mask, float r, float g, float b, float a, float depth,
                                       int stencil) {
  begin();
  // If begin found no usable framebuffer, the clear below would hit the caller's one instead.
  if (!drawing_) return;
  GLfloat colour[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, colour);
  glClearColor(r, g, b, a);
  if (mask & GL_DEPTH_BUFFER_BIT) glClearDepthf(depth);
  if (mask & GL_STENCIL_BUFFER_BIT) glClearStencil(stencil);
  // GL clears only inside the scissor box while the test is on; begin turned it off, so the whole
  // texture is cleared.
  glClear(mask);
  glClearColor(colour[0], colour[1], colour[2], colour[3]);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
  // The depth and stencil arguments are ignored here because their bits are not in the mask.
  beginWithClearMask(GL_COLOR_BUFFER_BIT, r, g, b, a, 0.f, 0);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth) {
  beginWithClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, r, g, b, a, depth, 0);
}

void RenderTexture::beginWithClear(float r, float g, float b, float a, float depth, int stencil) {
  beginWithClearMask(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, r, g, b, a, depth, stencil);
}

void RenderTexture::end() {
  if (!drawing_) {
    log("RenderTexture: end without begin");
    return;
  }
  // Held by reference, as the nested end calls shrink the same list. After begin on A and then B,
  // A.end() finds B last, ends it, which rebinds A's framebuffer, and then restores what A saved.
  // drawing_ being true means this texture is in the list, so the loop stops.
  std::vector<RenderTexture*>& open = drawingTextures();
  // An outer texture ended before an inner one ends the inner ones first, so the restores nest.
  while (open.back() != this) {
    log("RenderTexture: an inner texture was still drawing; ended");
    open.back()->end();
  }
  open.pop_back();
  drawing_ = false;
  Director* director = Director::getInstance();
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(savedFramebuffer_));
  glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
  if (savedScissorOn_) glEnable(GL_SCISSOR_TEST);
  glScissor(savedScissor_[0], savedScissor_[1], savedScissor_[2], savedScissor_[3]);
  director->setProjectionMatrix(savedProjection_);
  director->getModelViewStack().pop();
}

void RenderTexture::endUnfinished() {
  // Each end removes at least its own entry, so the list empties.
  while (!drawingTextures().empty()) {
    log("RenderTexture: still drawing at the end of the frame; ended");
    drawingTextures().back()->end();
  }
}

void RenderTexture::clear(float r, float g, float b, float a) {
  beginWithClear(r, g, b, a);
  if (drawing_) end();
}

// Fills rgba with tightly packed rows, top row first, four bytes a pixel whatever the texture's
// format. On false rgba is left untouched.
bool RenderTexture::readPixels(std::vector<unsigned char>& rgba) {
  const bool wasDrawing = drawing_;
  // Inside an open begin the texture is read as it stands and drawing stays open; otherwise it is
  // opened just for the read.
  if (!wasDrawing) begin();
  if (!drawing_) return false;
  const int w = texture_->getWidth(), h = texture_->getHeight();
  std::vector<unsigned char> rows(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
  if (!wasDrawing) end();
  // GL reads bottom row first.
  rgba.resize(rows.size());
  const size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y) {
    // With a height of 3, output row 0 comes from GL row 2, row 1 from 1 and row 2 from 0.
    const unsigned char* row = rows.data() + stride * static_cast<size_t>(h - 1 - y);
    std::copy(row, row + stride, rgba.data() + stride * static_cast<size_t>(y));
  }
  return true;
}

}  // namespace engine
