// A node that draws into a texture: a framebuffer over an RGBA8888 or RGB565 texture, optionally with
// a depth-stencil attachment (for clipping by stencil inside it). Between begin and end everything
// drawn lands in the texture, in its points with origin bottom-left; begin saves the framebuffer,
// viewport, scissor and projection and end puts them back, so render textures nest. Its sprite, a
// child at (0, 0), shows the picture upright and centred on the node's position. Engine thread only;
// needs a current GL context.
#pragma once

#include <GLES2/gl2.h>

#include <vector>

#include "engine/math/Mat4.h"
#include "engine/scene/Node.h"
#include "engine/textures/Texture2D.h"

namespace engine {

class Image;
class Sprite;

// Depth 24 bits and stencil 8 bits in one attachment (GL_OES_packed_depth_stencil).
constexpr GLenum kRenderTextureDepthStencil = 0x88F0;

class RenderTexture : public Node {
 public:
  // Null and a log line when the size is not 1 .. the driver's limit, or GL refuses the framebuffer.
  static RenderTexture* create(int width, int height);
  static RenderTexture* create(int width, int height, Texture2DPixelFormat format);
  // depthStencilFormat: 0 (none) or kRenderTextureDepthStencil.
  static RenderTexture* create(int width, int height, Texture2DPixelFormat format, GLenum depthStencilFormat);

  RenderTexture() = default;
  ~RenderTexture() override;
  bool initWithWidthAndHeight(int width, int height, Texture2DPixelFormat format, GLenum depthStencilFormat);

  // Draws go into the texture until end. Beginning one that has begun and not ended is refused
  // (log line), as is ending one that has not begun.
  void begin();
  // Colour components 0..1; the depth and stencil forms clear those attachments too.
  void beginWithClear(float r, float g, float b, float a);
  void beginWithClear(float r, float g, float b, float a, float depth);
  void beginWithClear(float r, float g, float b, float a, float depth, int stencil);
  void end();
  // begin, clear to the colour, end.
  void clear(float r, float g, float b, float a);
  bool isDrawing() const { return drawing_; }
  // Ends every texture still drawing, innermost first, one log line each; the director calls it
  // around the scene's draw so a missing end cannot keep the frame off the screen.
  static void endUnfinished();

  Sprite* getSprite() const { return sprite_; }
  Texture2D* getTexture() const { return texture_; }
  GLuint getFramebuffer() const { return framebuffer_; }
  bool hasDepthStencil() const { return depthStencil_ != 0; }

  // The texture's pixels as RGBA8, top row first (the picture as the sprite shows it); begins and
  // ends around the read when not drawing. False when it cannot begin (log line).
  bool readPixels(std::vector<unsigned char>& rgba);

 private:
  void beginWithClearMask(GLbitfield mask, float r, float g, float b, float a, float depth, int stencil);
  void releaseGLNames();

  Texture2D* texture_ = nullptr;
  Sprite* sprite_ = nullptr;
  GLuint framebuffer_ = 0;
  GLuint depthStencil_ = 0;
  unsigned int generation_ = 0;
  bool drawing_ = false;
  // What begin found, for end to restore.
  GLint savedFramebuffer_ = 0;
  GLint savedViewport_[4] = {};
  GLboolean savedScissorOn_ = GL_FALSE;
  GLint savedScissor_[4] = {};
  Mat4 savedProjection_;
};

}  // namespace engine
