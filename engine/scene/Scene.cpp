/*
 * Builds a scene by giving it the screen's size through makeScreenSized.
 */
#include "engine/scene/Scene.h"

namespace engine {

Scene* Scene::create() { return createInitialized<Scene>(); }

bool Scene::init() {
  makeScreenSized();
  return true;
}

}  // namespace engine
