// Keeps the game's named scenes alive, one per context text.
#pragma once

#include <string>

#include "engine/base/Object.h"
#include "framework/orvane/game/KvDictionary.h"

class KvGameScene;

class KvGameSceneMgr : public engine::Object {
 public:
  static KvGameSceneMgr* gameSceneMgr();
  KvGameSceneMgr() = default;
  ~KvGameSceneMgr() override;
  bool init();

  // Stored under its context; a second scene under a context already in use is not kept.
  void addGameScene(KvGameScene* scene);
  KvGameScene* getGameScene(const char* context) const;
  void removeGameSceneWithContext(const char* context);

 private:
  KvDictionary<std::string, KvGameScene*>* m_scenes = nullptr;
};
