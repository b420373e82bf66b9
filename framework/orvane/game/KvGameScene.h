// One screen of the game, named by its context text: a layer with three fixed containers (game
// content, user interface, dialogs, in that depth order) that tells a script when it enters and leaves
// the screen and hands its touches to the layer's script touch handler.
#pragma once

#include <string>

#include "engine/script/ScriptHandler.h"
#include "framework/orvane/game/RTLayer.h"

// Tags (and z-orders) of the three containers.
enum { TagGameLayer = 0, TagUILayer = 1, TagDialogLayer = 2 };
// Kinds of scene event handler.
enum { SceneEventEnter = 1, SceneEventExit = 2 };

class KvGameScene : public RTLayer {
 public:
  // Autoreleased; null when initialisation fails.
  static KvGameScene* gameSceneWithContext(const char* context);
  KvGameScene();
  ~KvGameScene() override;

  // Adds the three containers; false for a null context or a second initialisation.
  bool initWithContext(const char* context);
  const std::string& getContext() const { return m_context; }

  void addGameLayer(engine::Node* node);
  void removeGameLayer(int tag, bool cleanup);
  void removeGameLayer(engine::Node* node, bool cleanup);
  engine::Node* getGameLayerByTag(int tag) const;
  void addUILayer(engine::Node* node);
  void removeUILayer(int tag, bool cleanup);
  void removeUILayer(engine::Node* node, bool cleanup);
  engine::Node* getUILayerByTag(int tag) const;
  void addDialogLayer(engine::Node* node);
  void removeDialogLayer(int tag, bool cleanup);
  void removeDialogLayer(engine::Node* node, bool cleanup);
  engine::Node* getDialogLayerByTag(int tag) const;

  // SceneEventEnter or SceneEventExit; other kinds are ignored. The handler is called with the scene
  // (raw pointer), the kind and the context. The handler it replaces is freed; one of any other
  // kind is refused (and freed).
  void addSceneEventHandler(int type, engine::ScriptHandler handler);

  // The layer's own processing first, then the handler.
  void onEnter() override;
  void onExit() override;

  // Touches the delegate does not claim go to the layer's script touch handler (codes 0 to 3); a true
  // answer at began claims the touch.
  bool byTouchBegan(engine::Touch* touch, engine::TouchEvent* event) override;
  void byTouchMoved(engine::Touch* touch, engine::TouchEvent* event) override;
  void byTouchEnded(engine::Touch* touch, engine::TouchEvent* event) override;
  void byTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) override;

 private:
  void callSceneEvent(const engine::ScriptHandler& handler, int type);

  engine::Node* m_gameLayer;
  engine::Node* m_uiLayer;
  engine::Node* m_dialogLayer;
  std::string m_context;
  engine::ScriptHandler m_enterHandler;
  engine::ScriptHandler m_exitHandler;
  bool m_touchClaimed = false;
  bool m_initialised = false;
};
