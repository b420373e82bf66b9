// The GL view's desktop window: a resizable SDL2 window with a GL ES 2.0 context that shows the
// view's offscreen frame fitted inside it, black bars around, and maps window coordinates back onto
// the frame. Leans on SDL2 (video only), GLES2 and the GL state cache.
#pragma once

#include <memory>
#include <string>

#include "engine/gl/GLView.h"

struct SDL_Window;

namespace engine {

class GLProgram;

// Where a frame lands inside a drawable: the largest rectangle of the frame's aspect that fits,
// centred, in drawable pixels (x, y from the bottom-left as GL counts them).
struct FrameFit {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
FrameFit fitFrame(int frameWidth, int frameHeight, int drawableWidth, int drawableHeight);

class GLViewWindow : public GLWindowSurface {
 public:
  // A shown window of width x height pixels; null and one log line when there is no display or no
  // GL ES 2.0 context for it.
  static std::unique_ptr<GLViewWindow> open(const std::string& title, int width, int height);
  ~GLViewWindow() override;
  GLViewWindow(const GLViewWindow&) = delete;
  GLViewWindow& operator=(const GLViewWindow&) = delete;

  bool makeCurrent() override;
  // Blending off, nearest sampling; then the window's buffers are swapped.
  void present(unsigned int frameTexture, int width, int height) override;

  // A point in window coordinates (top-left origin, as the window's events give them) as a point of
  // a frame of frameWidth x frameHeight pixels (top-left origin); false in the bars or outside. With
  // clamp, points outside land on the nearest edge of the frame and the result is true.
  bool toFramePoint(int x, int y, int frameWidth, int frameHeight, bool clamp, float* frameX, float* frameY) const;
  unsigned int getWindowID() const;

 private:
  GLViewWindow() = default;

  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  GLProgram* program_ = nullptr;
  bool programFailed_ = false;
};

}  // namespace engine
