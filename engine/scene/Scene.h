#pragma once

#include "engine/scene/Node.h"

namespace engine {

// The root of what the Director shows: screen-sized, anchored at its centre but placed by its corner.
class Scene : public Node {
 public:
  static Scene* create();
  bool init() override;
};

}  // namespace engine
