/*
 * Keeps at least one matrix through pop and reset, so top() stays valid.
 */
#include "engine/math/MatrixStack.h"

#include "engine/base/Log.h"

namespace engine {

void MatrixStack::pop() {
  if (!KV_CHECK(stack_.size() > 1)) return;
  stack_.pop_back();
}

void MatrixStack::reset() {
  stack_.resize(1);
  stack_.back() = Mat4();
}

}  // namespace engine
