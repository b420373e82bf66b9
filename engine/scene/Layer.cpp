#include "engine/scene/Layer.h"

namespace engine {

Layer* Layer::create() { return createInitialized<Layer>(); }

bool Layer::init() {
  makeScreenSized();
  return true;
}

}  // namespace engine
