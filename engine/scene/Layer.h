#pragma once

#include "engine/scene/Node.h"

namespace engine {

// A screen-sized node positioned by its bottom-left corner (it ignores its centred anchor point for
// position), the usual parent of a game screen's content.
class Layer : public Node {
 public:
  static Layer* create();
  bool init() override;
};

}  // namespace engine
