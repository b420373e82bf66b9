/*
 * Supplies only the factory; colour and opacity come from RGBAMixin<Layer>.
 */
#include "engine/scene/LayerRGBA.h"

namespace engine {

LayerRGBA* LayerRGBA::create() { return createInitialized<LayerRGBA>(); }

}  // namespace engine
