#pragma once

#include "engine/scene/RGBAProtocol.h"

namespace engine {

// A node with colour and opacity (see RGBAProtocol for how they cascade to children).
class NodeRGBA : public RGBAMixin<Node> {
 public:
  static NodeRGBA* create();
};

}  // namespace engine
