// Nested clipping rectangles for the scissor test, in design units: a push intersects the new
// rectangle with the one in force, so an inner clip never shows more than its outer one; a pop puts
// the previous rectangle back, or the state found before the first push. Leans on GLView for the
// design-to-pixel mapping. Engine thread only.
#pragma once

#include <cstddef>
#include <vector>

#include <GLES2/gl2.h>
#include "engine/math/Geometry.h"

namespace engine {

class ScissorStack {
 public:
  static ScissorStack* sharedStack();

  void push(const Rect& rectInPoints);
  // A pop with nothing pushed is refused: one log line, the GL state left alone.
  void pop();
  size_t depth() const { return rects_.size(); }
  // The rectangle in force (already intersected); empty size when nothing is pushed.
  Rect current() const { return rects_.empty() ? Rect() : rects_.back(); }

 private:
  ScissorStack() = default;
  void apply(const Rect& rect) const;

  std::vector<Rect> rects_;
  GLboolean savedOn_ = GL_FALSE;
  GLint savedBox_[4] = {};
};

}  // namespace engine
