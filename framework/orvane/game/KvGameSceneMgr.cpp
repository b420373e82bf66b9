/*
 * Wraps a dictionary keyed by context text, whose references keep the scenes alive until they are
 * removed or the dictionary is destroyed.
 */
#include "framework/orvane/game/KvGameSceneMgr.h"

#include "engine/base/Log.h"
#include "framework/orvane/game/KvGameScene.h"

KvGameSceneMgr* KvGameSceneMgr::gameSceneMgr() { return engine::createInitialized<KvGameSceneMgr>(); }

KvGameSceneMgr::~KvGameSceneMgr() {
  if (m_scenes) m_scenes->release();
}

bool KvGameSceneMgr::init() {
  if (!KV_CHECK(!m_scenes)) return false;
  // create() returns an autoreleased dictionary, so it must be retained to outlive the current
  // pool.
  m_scenes = KvDictionary<std::string, KvGameScene*>::create();
  m_scenes->retain();
  return true;
}

void KvGameSceneMgr::addGameScene(KvGameScene* scene) {
  if (!KV_CHECK(m_scenes) || !KV_CHECK(scene)) return;
  m_scenes->setObject(scene, scene->getContext());
}

KvGameScene* KvGameSceneMgr::getGameScene(const char* context) const {
  // Null is turned away before the key is built, because constructing a std::string from a null
  // pointer is undefined.
  if (!m_scenes || !context) return nullptr;
  return m_scenes->objectForKey(context);
}

void KvGameSceneMgr::removeGameSceneWithContext(const char* context) {
  if (!m_scenes || !context) return;
  m_scenes->removeObjectForKey(context);
}
