/*
 * Opens the desktop window and converts SDL events into touches and text input. Once the window is
 * open, each pump drains the event queue; mouse events are converted from window to design points
 * and reach the touch dispatcher as phases of a single touch. A shared state records whether that
 * touch is down and where it was last, which keeps the phases paired: a Began comes first, and one
 * Ended or Cancelled closes it.
 */
#include "host/Window.h"

#include <SDL.h>

#include <memory>

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/IMEDispatcher.h"
#include "engine/director/TouchDispatcher.h"
#include "engine/gl/GLView.h"
#include "engine/gl/GLViewWindow.h"

namespace hostwindow {
namespace {

constexpr int kTouchId = 1;

struct State {
  engine::GLViewWindow* window = nullptr;  // owned by the GL view
  bool pressed = false;
  engine::Point last;
};
State g_state;

engine::GLViewWindow* liveWindow() {
  // The view owns the window; when its context has gone, so has the window.
  engine::GLView* view = engine::GLView::sharedOpenGLView();
  return view->getBackend() == engine::GLView::Backend::Window ? g_state.window : nullptr;
}

// A window point as design points from the bottom-left, the way touches travel; false outside the
// frame unless clamped onto its edge.
bool toDesignPoint(int x, int y, bool clamp, engine::Point* out) {
  engine::GLViewWindow* window = liveWindow();
  if (!window) return false;
  engine::GLView* view = engine::GLView::sharedOpenGLView();
  const engine::Size frame = view->getFrameSize();
  float fx = 0;
  float fy = 0;
  if (!window->toFramePoint(x, y, static_cast<int>(frame.width), static_cast<int>(frame.height), clamp, &fx, &fy))
    return false;
  // Frame points count y from the top, design points from the bottom. With a frame 640 high, a
  // viewport origin of (20, 0) and a scale of 2, frame point (100, 40) gives x = (100 - 20) / 2 =
  // 40 and y = (640 - 40 - 0) / 2 = 300.
  const engine::Rect port = view->getViewPortRect();
  *out = engine::Point((fx - port.origin.x) / view->getScaleX(),
                       (frame.height - fy - port.origin.y) / view->getScaleY());
  return true;
}

void touch(engine::TouchPhase phase, const engine::Point& at) {
  engine::Director::getInstance()->getTouchDispatcher()->handleTouch(phase, kTouchId, at.x, at.y);
}

void handleMouse(const SDL_Event& e) {
  engine::Point at;
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // A press in the bars is nobody's touch, and neither is what follows it.
      if (e.button.button != SDL_BUTTON_LEFT || g_state.pressed || !toDesignPoint(e.button.x, e.button.y, false, &at))
        return;
      g_state.pressed = true;
      g_state.last = at;
      touch(engine::TouchPhase::Began, at);
      return;
    case SDL_MOUSEMOTION:
      // Clamped, so a drag that leaves the frame goes on along its edge.
      if (!g_state.pressed || !toDesignPoint(e.motion.x, e.motion.y, true, &at)) return;
      g_state.last = at;
      touch(engine::TouchPhase::Moved, at);
      return;
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT || !g_state.pressed) return;
      g_state.pressed = false;
      // If the point cannot be mapped, the touch still ends, at the last point sent, so it is not
      // left open.
      if (toDesignPoint(e.button.x, e.button.y, true, &at)) g_state.last = at;
      touch(engine::TouchPhase::Ended, g_state.last);
      return;
    default:
      return;
  }
}

// Used when the window loses focus, since the release may then go elsewhere. A release that does
// arrive later is ignored, because pressed is false by then.
void cancelPress() {
  if (!g_state.pressed) return;
  g_state.pressed = false;
  touch(engine::TouchPhase::Cancelled, g_state.last);
}

}  // namespace

bool open(int width, int height) {
  std::unique_ptr<engine::GLViewWindow> window = engine::GLViewWindow::open("kvclient", width, height);
  if (!window) return false;
  // Taken before the move below, which empties window; the GL view owns the object from then on.
  engine::GLViewWindow* raw = window.get();
  if (!engine::GLView::sharedOpenGLView()->initContextWithWindow(std::move(window))) return false;
  g_state = State();
  g_state.window = raw;
  return true;
}

bool pumpEvents() {
  engine::IMEDispatcher* ime = engine::IMEDispatcher::sharedDispatcher();
  bool running = true;
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        running = false;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) cancelPress();
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION:
        handleMouse(e);
        break;
      case SDL_TEXTINPUT:
        ime->dispatchInsertText(e.text.text);
        break;
      case SDL_KEYDOWN:
        // A held key arrives as repeated key-down events, so holding backspace sends one deletion
        // after another.
        if (e.key.keysym.sym == SDLK_BACKSPACE) ime->dispatchDeleteBackward();
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) ime->dispatchReturn();
        break;
      default:
        break;
    }
  }
  return running;
}

}  // namespace hostwindow
