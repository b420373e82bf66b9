#include "framework/orvane/game/KvGamePresenter.h"

#include "engine/base/Log.h"
#include "engine/scene/Scene.h"
#include "framework/orvane/game/KvGameScene.h"
#include "framework/orvane/game/KvGameSceneMgr.h"

namespace {
const int kCurrentSceneZOrder = Current_GameSceneTag;
}

KvGamePresenter* KvGamePresenter::gamePresenter() { return engine::createInitialized<KvGamePresenter>(); }

KvGamePresenter::~KvGamePresenter() {
  if (m_currentScene) m_currentScene->release();
  if (m_sceneMgr) m_sceneMgr->release();
}

bool KvGamePresenter::init() {
  if (!KV_CHECK(!m_sceneMgr)) return false;
  m_sceneMgr = KvGameSceneMgr::gameSceneMgr();
  m_sceneMgr->retain();
  return true;
}

void KvGamePresenter::replaceScene(engine::Scene* scene) { m_rootScene = scene; }

KvGameScene* KvGamePresenter::addAndGetScene(const char* context) {
  if (!KV_CHECK(m_sceneMgr)) return nullptr;
  KvGameScene* scene = KvGameScene::gameSceneWithContext(context);
  if (scene) m_sceneMgr->addGameScene(scene);
  return scene;
}

void KvGamePresenter::switchTo(KvGameScene* scene) {
  if (!scene) return;
  // Taken before the old scene leaves: it may be the same scene, or one that only the root holds.
  scene->retain();
  KvGameScene* old = m_currentScene;
  m_currentScene = nullptr;
  if (old) {
    // A script may already have taken it out of the root scene.
    if (m_rootScene && old->getParent() == m_rootScene) m_rootScene->removeChild(old, true);
    old->release();
  }
  if (m_currentScene) {
    // The old scene's exit handler switched to another scene; that later choice stands.
    scene->release();
    return;
  }
  m_currentScene = scene;
  if (KV_CHECK(m_rootScene)) m_rootScene->addChild(scene, kCurrentSceneZOrder);
}

KvGameScene* KvGamePresenter::switchTo(const char* context) {
  if (!KV_CHECK(m_sceneMgr)) return nullptr;
  KvGameScene* scene = m_sceneMgr->getGameScene(context);
  if (scene) switchTo(scene);
  return scene;
}
