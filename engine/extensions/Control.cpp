#include "engine/extensions/Control.h"

#include "engine/director/Touch.h"
#include "engine/script/LuaEngine.h"

namespace engine {

namespace {

// One script handler number shared by the bits it was registered for; freed with the last of them.
struct ScriptRef {
  explicit ScriptRef(int h) : handler(h) {}
  ~ScriptRef() { ScriptEngineManager::sharedManager()->releaseScriptHandler(handler); }
  ScriptRef(const ScriptRef&) = delete;
  ScriptRef& operator=(const ScriptRef&) = delete;
  int handler;
};

}  // namespace

struct Control::Invocation {
  Object* target = nullptr;  // not retained: only compared on removal
  Callback action;
  std::shared_ptr<ScriptRef> script;
};

Control* Control::create() { return createInitialized<Control>(); }

Control::Control() = default;
Control::~Control() = default;

bool Control::init() {
  if (!LayerRGBA::init()) return false;
  ignoreAnchorPointForPosition(false);
  setAnchorPoint(Point(0.5f, 0.5f));
  setContentSize(Size());
  setTouchPriority(-128);
  setTouchEnabled(true);
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  return true;
}

int Control::getState() const {
  if (!enabled_) return kControlStateDisabled;
  if (selected_) return kControlStateSelected;
  if (highlighted_) return kControlStateHighlighted;
  return kControlStateNormal;
}

void Control::setEnabled(bool enabled) {
  enabled_ = enabled;
  needsLayout();
}

void Control::setSelected(bool selected) {
  selected_ = selected;
  needsLayout();
}

void Control::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  needsLayout();
}

bool Control::hasVisibleParents() const {
  for (const Node* n = this; n; n = n->getParent()) {
    if (!n->isVisible()) return false;
  }
  return true;
}

void Control::sendActionsForControlEvents(int events) {
  retain();
  for (int bit = 0; bit < kControlEventCount; ++bit) {
    const int event = 1 << bit;
    if (!(events & event)) continue;
    auto found = dispatchTable_.find(event);
    if (found == dispatchTable_.end()) continue;
    const auto invocations = found->second;
    for (const auto& invocation : invocations) {
      if (invocation->action) invocation->action(this, event);
      if (!invocation->script) continue;
      if (LuaEngine* scripts = ScriptEngineManager::sharedManager()->getScriptEngine()) {
        scripts->executeControlEvent(invocation->script->handler, event);
      }
    }
  }
  release();
}

void Control::addTargetWithActionForControlEvents(Object* target, Callback action, int events) {
  for (int bit = 0; bit < kControlEventCount; ++bit) {
    if (!(events & (1 << bit))) continue;
    auto invocation = std::make_shared<Invocation>();
    invocation->target = target;
    invocation->action = action;
    dispatchTable_[1 << bit].push_back(std::move(invocation));
  }
}

void Control::addScriptHandlerForControlEvents(int handler, int events) {
  auto script = std::make_shared<ScriptRef>(handler);  // frees the handler even when no bit is set
  for (int bit = 0; bit < kControlEventCount; ++bit) {
    if (!(events & (1 << bit))) continue;
    auto invocation = std::make_shared<Invocation>();
    invocation->script = script;
    dispatchTable_[1 << bit].push_back(std::move(invocation));
  }
}

void Control::removeTargetWithActionForControlEvents(Object* target, int events) {
  for (int bit = 0; bit < kControlEventCount; ++bit) {
    if (!(events & (1 << bit))) continue;
    auto found = dispatchTable_.find(1 << bit);
    if (found == dispatchTable_.end()) continue;
    auto& list = found->second;
    for (auto it = list.begin(); it != list.end();) {
      const bool match = target ? (*it)->target == target : static_cast<bool>((*it)->script);
      it = match ? list.erase(it) : it + 1;
    }
  }
}

Point Control::getTouchLocation(Touch* touch) const {
  return touch ? convertToNodeSpace(touch->getLocation()) : Point();
}

bool Control::isTouchInside(Touch* touch) const {
  Node* parent = getParent();
  if (!touch || !parent || !isVisible()) return false;
  const Point world = touch->getLocation();
  for (Node* a = parent; a && a->getParent(); a = a->getParent()) {
    if (a->getContentSize().width > 0 && !a->boundingBox().containsPoint(a->getParent()->convertToNodeSpace(world))) {
      return false;
    }
  }
  const Point p = parent->convertToNodeSpace(world);
  const Rect box = boundingBox();
  const float s = touchAreaScale_;
  const float left = box.getMidX() - (box.size.width / 2 + deltaLeft_) * s;
  const float right = box.getMidX() + (box.size.width / 2 + deltaRight_) * s;
  const float bottom = box.getMidY() - (box.size.height / 2 + deltaBottom_) * s;
  const float top = box.getMidY() + (box.size.height / 2 + deltaTop_) * s;
  return Rect(left, bottom, right - left, top - bottom).containsPoint(p);
}

void Control::setTouchAreaDelta(float left, float right, float top, float bottom) {
  deltaLeft_ = left;
  deltaRight_ = right;
  deltaTop_ = top;
  deltaBottom_ = bottom;
}

}  // namespace engine
