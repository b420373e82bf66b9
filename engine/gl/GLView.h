// The GL view: one headless GL ES 2.0 context on Mesa's EGL (surfaceless with a framebuffer object as
// the frame, or a pbuffer surface), the frame and design sizes with their resolution policy, and
// reading the frame back as RGBA or PNG; or a desktop window's context, which shows each finished
// frame. Leans on EGL, GLES2 and the texture layer's Image for PNG.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/Geometry.h"

namespace engine {

enum class ResolutionPolicy { ExactFit = 0, NoBorder = 1, ShowAll = 2, FixedHeight = 3, FixedWidth = 4 };

// A desktop window that owns a GL ES 2.0 context. The view keeps drawing into its offscreen frame
// inside that context and hands each finished frame to the window to show; the toolkit behind it
// lives apart, so only programs that open windows link it.
class GLWindowSurface {
 public:
  virtual ~GLWindowSurface() = default;
  virtual bool makeCurrent() = 0;
  // Shows the frame, a texture of width x height pixels in the window's context; the view restores
  // its own framebuffer and viewport afterwards.
  virtual void present(unsigned int frameTexture, int width, int height) = 0;
};

class GLView {
 public:
  // How the frame is held: an offscreen framebuffer on a surfaceless context, an EGL pbuffer, or an
  // offscreen framebuffer in a window's context.
  enum class Backend { None, Surfaceless, Pbuffer, Window };

  // The one view, created on first call without a context.
  static GLView* sharedOpenGLView();
  // Destroys the view, its context and the caches whose GL objects live in that context.
  static void purgeSharedOpenGLView();
  // Caches above the engine that hold GL objects drop them here, before the context goes; the
  // hooks run at every purge, last added first. Returns an id for removePurgeHook (never 0).
  static unsigned addPurgeHook(std::function<void()> hook);
  static void removePurgeHook(unsigned id);

  GLView(const GLView&) = delete;
  GLView& operator=(const GLView&) = delete;

  // Surfaceless first, then a pbuffer; false and one log line when neither can be had.
  bool initContext();
  // Only the given backend; lets a host or a test insist on one. A window comes through
  // initContextWithWindow.
  bool initContextWithBackend(Backend backend);
  // The window's context, with the frame as an offscreen framebuffer in it; the view owns the window
  // from now on. False and one log line when a context is already open or the window's cannot be
  // made current.
  bool initContextWithWindow(std::unique_ptr<GLWindowSurface> window);
  bool isContextReady() const { return backend_ != Backend::None; }
  Backend getBackend() const { return backend_; }

  // Pixels (960 x 640 until set), at least 1 and at most kMaxFrameSide on each side; other values are
  // refused with a log line. Recreates the offscreen frame when the context is up.
  void setFrameSize(float width, float height);
  Size getFrameSize() const { return frameSize_; }
  static constexpr float kMaxFrameSide = 16384.f;

  // Until a design resolution is set, design units are pixels of the frame.
  void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
  Size getDesignResolutionSize() const { return designSize_; }
  ResolutionPolicy getResolutionPolicy() const { return policy_; }
  // The part of the design area that the frame shows, in design units.
  Size getVisibleSize() const;
  Point getVisibleOrigin() const;
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  // Where the design area lands on the frame, in pixels (may extend past the frame).
  Rect getViewPortRect() const { return viewPortRect_; }

  // Design units in, frame pixels to GL.
  void setViewPortInPoints(float x, float y, float w, float h);

  void makeCurrent();
  // Ends a frame: a window shows it; the other backends have nothing to present, so this only waits
  // for the drawing.
  void swapBuffers();

  // The whole frame as RGBA8, top row first.
  bool readPixels(std::vector<unsigned char>& rgba) const;
  // The frame as an RGBA PNG, written to a temporary name and renamed into place.
  bool saveFramePNG(const std::string& path) const;

 private:
  GLView();
  ~GLView();

  bool openContext(Backend backend, std::string& error);
  bool createFrame(std::string& error);
  void destroyFrame();
  void destroyContext();
  void updateDesignResolution();

  Backend backend_ = Backend::None;
  std::unique_ptr<GLWindowSurface> window_;
  void* display_ = nullptr;
  void* config_ = nullptr;
  void* context_ = nullptr;
  void* surface_ = nullptr;
  unsigned int framebuffer_ = 0;
  unsigned int colorTexture_ = 0;
  unsigned int depthStencil_ = 0;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;

  Size frameSize_{960.f, 640.f};
  Size designSize_;
  bool designSet_ = false;
  ResolutionPolicy policy_ = ResolutionPolicy::ExactFit;
  float scaleX_ = 1.f;
  float scaleY_ = 1.f;
  Rect viewPortRect_;
};

}  // namespace engine
