#pragma once

#include <cstddef>
#include <vector>

#include "engine/math/Mat4.h"

namespace engine {

// The model-view stack of the frame: visit pushes, applies the node's transform, pops. Never empty;
// popping the last matrix is a failed check.
class MatrixStack {
 public:
  MatrixStack() : stack_(1) {}

  void push() { stack_.push_back(stack_.back()); }
  void pop();
  const Mat4& top() const { return stack_.back(); }
  void load(const Mat4& m) { stack_.back() = m; }
  void loadIdentity() { stack_.back() = Mat4(); }
  // top = top * m, so m applies to vertices first.
  void multiply(const Mat4& m) { stack_.back() = stack_.back() * m; }
  size_t depth() const { return stack_.size(); }
  // Back to one identity matrix, for the start of a frame.
  void reset();

 private:
  std::vector<Mat4> stack_;
};

}  // namespace engine
