// Puts the game's scenes into and out of the one root scene that stays on stage, and keeps the named
// scenes in its scene manager. The game simulator holds the presenter in use.
#pragma once

#include "engine/base/Object.h"

namespace engine {
class Scene;
}

class KvGameScene;
class KvGameSceneMgr;

enum { GameSimulatorSlaveTag = 1, Current_GameSceneTag = 2 };

class KvGamePresenter : public engine::Object {
 public:
  // Autoreleased, with a new scene manager; not a singleton.
  static KvGamePresenter* gamePresenter();
  KvGamePresenter() = default;
  ~KvGamePresenter() override;
  bool init();

  // Remembers the root scene (not retained: it lives as long as the application); the director is not
  // touched.
  void replaceScene(engine::Scene* scene);
  engine::Scene* scene() const { return m_rootScene; }
  KvGameScene* getCrtScene() const { return m_currentScene; }

  // A new scene with that context, offered to the scene manager (which keeps the first scene of a
  // context).
  KvGameScene* addAndGetScene(const char* context);
  // Takes the current scene out of the root scene (with clean-up) and puts scene in at z-order 2.
  // Switching to the current scene runs its exit and then its enter handler. The current scene is
  // held while it is current, so nothing else has to keep it.
  void switchTo(KvGameScene* scene);
  // The scene manager's scene of that context, switched to; null (and no change) for an unknown one.
  KvGameScene* switchTo(const char* context);

 private:
  KvGameScene* m_currentScene = nullptr;  // retained
  KvGameSceneMgr* m_sceneMgr = nullptr;   // retained
  engine::Scene* m_rootScene = nullptr;
};
