/*
 * Creates colour-and-opacity nodes through the shared createInitialized helper.
 */
#include "engine/scene/NodeRGBA.h"

namespace engine {

NodeRGBA* NodeRGBA::create() { return createInitialized<NodeRGBA>(); }

}  // namespace engine
