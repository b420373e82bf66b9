#pragma once

#include "engine/scene/Layer.h"
#include "engine/scene/RGBAProtocol.h"

namespace engine {

// A layer with colour and opacity (see RGBAProtocol).
class LayerRGBA : public RGBAMixin<Layer> {
 public:
  static LayerRGBA* create();
};

}  // namespace engine
