/*
 * Builds a scene from three container nodes, forwards content to them, and reports scene and touch
 * events to script. The constructor makes the containers and initWithContext attaches them, so the
 * add, remove and get methods already work on a scene that is not yet initialised. Entering and
 * leaving both go through callSceneEvent, which keeps the scene alive while the script runs. For
 * touches, the answer given at began is stored and decides whether the delegate or the script
 * receives the rest of the sequence.
 */
#include "framework/orvane/game/KvGameScene.h"

#include <utility>

#include "engine/base/Log.h"
#include "engine/script/LuaEngine.h"

namespace {

// The reference from creation passes to the scene, which gives it up in its destructor. The
// container pointers therefore stay valid even if a container is taken out of the scene.
engine::Node* makeContainer() {
  auto* node = new engine::Node();
  node->init();
  node->setAnchorPoint(engine::Point(0.5f, 0.5f));
  return node;
}

// Scripts see these numbers, so reordering the TouchPhase values would change what they receive.
int phaseCode(engine::TouchPhase phase) { return static_cast<int>(phase); }

}  // namespace

KvGameScene* KvGameScene::gameSceneWithContext(const char* context) {
  auto* scene = new KvGameScene();
  if (!scene->initWithContext(context)) {
    scene->release();
    return nullptr;
  }
  scene->autorelease();
  return scene;
}

KvGameScene::KvGameScene() : m_gameLayer(makeContainer()), m_uiLayer(makeContainer()), m_dialogLayer(makeContainer()) {}

KvGameScene::~KvGameScene() {
  m_gameLayer->release();
  m_uiLayer->release();
  m_dialogLayer->release();
}

bool KvGameScene::initWithContext(const char* context) {
  // The flag is set only after the layer's own init succeeds, so a call that failed there may be
  // repeated, while a second successful one cannot attach the containers twice.
  if (!KV_CHECK(context) || !KV_CHECK(!m_initialised)) return false;
  if (!RTLayer::init()) return false;
  m_initialised = true;
  m_context = context;
  addChild(m_gameLayer, TagGameLayer, TagGameLayer);
  addChild(m_uiLayer, TagUILayer, TagUILayer);
  addChild(m_dialogLayer, TagDialogLayer, TagDialogLayer);
  return true;
}

void KvGameScene::addGameLayer(engine::Node* node) { m_gameLayer->addChild(node); }

void KvGameScene::removeGameLayer(int tag, bool cleanup) { m_gameLayer->removeChildByTag(tag, cleanup); }

void KvGameScene::removeGameLayer(engine::Node* node, bool cleanup) { m_gameLayer->removeChild(node, cleanup); }

engine::Node* KvGameScene::getGameLayerByTag(int tag) const { return m_gameLayer->getChildByTag(tag); }

void KvGameScene::addUILayer(engine::Node* node) { m_uiLayer->addChild(node); }

void KvGameScene::removeUILayer(int tag, bool cleanup) { m_uiLayer->removeChildByTag(tag, cleanup); }

void KvGameScene::removeUILayer(engine::Node* node, bool cleanup) { m_uiLayer->removeChild(node, cleanup); }

engine::Node* KvGameScene::getUILayerByTag(int tag) const { return m_uiLayer->getChildByTag(tag); }

void KvGameScene::addDialogLayer(engine::Node* node) { m_dialogLayer->addChild(node); }

void KvGameScene::removeDialogLayer(int tag, bool cleanup) { m_dialogLayer->removeChildByTag(tag, cleanup); }

void KvGameScene::removeDialogLayer(engine::Node* node, bool cleanup) { m_dialogLayer->removeChild(node, cleanup); }

engine::Node* KvGameScene::getDialogLayerByTag(int tag) const { return m_dialogLayer->getChildByTag(tag); }

void KvGameScene::addSceneEventHandler(int type, engine::ScriptHandler handler) {
  if (type == SceneEventEnter)
    m_enterHandler = std::move(handler);
  else if (type == SceneEventExit)
    m_exitHandler = std::move(handler);
}

void KvGameScene::onEnter() {
  RTLayer::onEnter();
  callSceneEvent(m_enterHandler, SceneEventEnter);
}

void KvGameScene::onExit() {
  RTLayer::onExit();
  callSceneEvent(m_exitHandler, SceneEventExit);
}

void KvGameScene::callSceneEvent(const engine::ScriptHandler& handler, int type) {
  // None once its engine is gone (a scene left at shutdown must not open a new script state).
  engine::LuaEngine* lua = handler.engine();
  if (!lua) return;
  // The handler may drop the last reference to the scene (remove it from its parent); it goes
  // at the end of the frame instead of under the caller's feet.
  retain();
  std::string context = m_context;
  // The handler's value is read before the call and the reference is not used afterwards, so the
  // script may replace this very handler while it runs.
  lua->executeSceneEvent(handler.get(), this, type, context.c_str());
  autorelease();
}

bool KvGameScene::byTouchBegan(engine::Touch* touch, engine::TouchEvent* event) {
  // Stored on every began, so a choice left from an earlier touch cannot leak into this one. The
  // script is asked only when the delegate declines.
  m_touchClaimed = KvTouchDelegate::byTouchBegan(touch, event);
  if (m_touchClaimed) return true;
  return executeScriptTouchHandler(phaseCode(engine::TouchPhase::Began), touch) != 0;
}

void KvGameScene::byTouchMoved(engine::Touch* touch, engine::TouchEvent* event) {
  if (m_touchClaimed) {
    KvTouchDelegate::byTouchMoved(touch, event);
  } else {
    executeScriptTouchHandler(phaseCode(engine::TouchPhase::Moved), touch);
  }
}

void KvGameScene::byTouchEnded(engine::Touch* touch, engine::TouchEvent* event) {
  bool claimed = m_touchClaimed;
  // Cleared before forwarding, so no member is written after a callback that may have changed or
  // dropped the scene.
  m_touchClaimed = false;
  if (claimed) {
    KvTouchDelegate::byTouchEnded(touch, event);
  } else {
    executeScriptTouchHandler(phaseCode(engine::TouchPhase::Ended), touch);
  }
}

void KvGameScene::byTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) {
  // A touch finishes either here or in byTouchEnded, so both copy and clear the flag in the same
  // order.
  bool claimed = m_touchClaimed;
  m_touchClaimed = false;
  if (claimed) {
    KvTouchDelegate::byTouchCancelled(touch, event);
  } else {
    executeScriptTouchHandler(phaseCode(engine::TouchPhase::Cancelled), touch);
  }
}
