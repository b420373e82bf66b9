/*
 * Keeps a stack of clip rectangles, each already cut down to the one below it, and mirrors the top
 * one into the GL scissor box. The first push saves the scissor switch and box found in GL, and
 * the pop that empties the stack puts them back, so pushes and pops must pair up.
 */
#include "engine/gl/ScissorStack.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"
#include "engine/gl/GLView.h"

namespace engine {

ScissorStack* ScissorStack::sharedStack() {
  static ScissorStack stack;
  return &stack;
}

void ScissorStack::push(const Rect& rectInPoints) {
  Rect rect = rectInPoints;
  if (rect.size.width < 0) rect.size.width = 0;
  if (rect.size.height < 0) rect.size.height = 0;
  if (rects_.empty()) {
    savedOn_ = glIsEnabled(GL_SCISSOR_TEST);
    glGetIntegerv(GL_SCISSOR_BOX, savedBox_);
  } else {
    const Rect& outer = rects_.back();
    const float x0 = std::max(rect.getMinX(), outer.getMinX());
    const float y0 = std::max(rect.getMinY(), outer.getMinY());
    const float x1 = std::min(rect.getMaxX(), outer.getMaxX());
    const float y1 = std::min(rect.getMaxY(), outer.getMaxY());
    // Rectangles that do not overlap become empty: an outer x range of 0 to 100 and an inner one
    // of 150 to 200 give x0 = 150 and x1 = 100, so the width is 0 instead of -50, which glScissor
    // would reject.
    rect = Rect(x0, y0, std::max(0.f, x1 - x0), std::max(0.f, y1 - y0));
  }
  rects_.push_back(rect);
  glEnable(GL_SCISSOR_TEST);
  apply(rect);
}

void ScissorStack::pop() {
  if (rects_.empty()) {
    logWithPriority(LogPriority::Error, "ScissorStack: pop without a push");
    return;
  }
  rects_.pop_back();
  if (!rects_.empty()) {
    apply(rects_.back());
    return;
  }
  glScissor(savedBox_[0], savedBox_[1], savedBox_[2], savedBox_[3]);
  if (!savedOn_) glDisable(GL_SCISSOR_TEST);
}

void ScissorStack::apply(const Rect& rect) const {
  GLView* view = GLView::sharedOpenGLView();
  const float sx = view->getScaleX(), sy = view->getScaleY();
  const Point origin = view->getViewPortRect().origin;
  // The viewport origin moves the position but not the size: x = 10 at scale 2 with origin 5
  // becomes pixel 25.
  glScissor(static_cast<GLint>(std::lround(rect.origin.x * sx + origin.x)),
            static_cast<GLint>(std::lround(rect.origin.y * sy + origin.y)),
            static_cast<GLsizei>(std::lround(rect.size.width * sx)),
            static_cast<GLsizei>(std::lround(rect.size.height * sy)));
}

}  // namespace engine
