/*
 * Holds the state flags, touch area and event handlers that concrete controls build on. Each
 * registration is stored once per event bit in dispatchTable_, and sendActionsForControlEvents
 * goes through the bits and calls what it finds there. A change of flag calls the virtual
 * needsLayout, where a derived control brings its parts in line with getState. Touch tests pass
 * the control's deltas and scale to the shared area test.
 */
#include "engine/extensions/Control.h"

#include "engine/director/Touch.h"
#include <utility>

#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptHandler.h"

namespace engine {

namespace {

// One script handler shared by the bits it was registered for; freed with the last of them.
struct ScriptRef {
  explicit ScriptRef(ScriptHandler h) : handler(std::move(h)) {}
  ScriptHandler handler;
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
  // With the anchor honoured and set to the middle, the control's position names its centre.
  ignoreAnchorPointForPosition(false);
  setAnchorPoint(Point(0.5f, 0.5f));
  setContentSize(Size());
  // The dispatcher serves lower values first, so controls are asked before delegates at 0.
  setTouchPriority(-128);
  setTouchEnabled(true);
  setCascadeColorEnabled(true);
  setCascadeOpacityEnabled(true);
  return true;
}

// The flags are independent and the first match wins: a control both disabled and selected reports
// 4, and reports 8 again once enabled.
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
  // A handler may drop the last outside reference; the matching release comes last because it can
  // destroy this control.
  retain();
  for (int bit = 0; bit < kControlEventCount; ++bit) {
    const int event = 1 << bit;
    if (!(events & event)) continue;
    auto found = dispatchTable_.find(event);
    if (found == dispatchTable_.end()) continue;
    // The copy is taken per bit: a handler removed during the calls still runs for this bit but no
    // longer for later ones. The shared pointers also keep a script handler alive while it removes
    // itself.
    const auto invocations = found->second;
    for (const auto& invocation : invocations) {
      if (invocation->action) invocation->action(this, event);
      if (!invocation->script) continue;
      const ScriptHandler& handler = invocation->script->handler;
      if (LuaEngine* scripts = handler.engine()) scripts->executeControlEvent(handler.get(), event);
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

void Control::addScriptHandlerForControlEvents(ScriptHandler handler, int events) {
  auto script = std::make_shared<ScriptRef>(std::move(handler));  // frees the handler even when no bit is set
  for (int bit = 0; bit < kControlEventCount; ++bit) {
    if (!(events & (1 << bit))) continue;
    auto invocation = std::make_shared<Invocation>();
    // Registering for 3 stores two invocations, under 1 and 2, that share one ScriptRef; removing
    // bit 1 alone leaves the handler alive under 2.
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
      // Every callback of the target for this bit goes, whatever its action. Null matches script
      // registrations only, so a native callback registered with a null target stays.
      const bool match = target ? (*it)->target == target : static_cast<bool>((*it)->script);
      it = match ? list.erase(it) : it + 1;
    }
  }
}

Point Control::getTouchLocation(Touch* touch) const {
  return touch ? convertToNodeSpace(touch->getLocation()) : Point();
}

bool Control::isTouchInside(Touch* touch) const {
  return touch && isInsideTouchArea(this, touch->getLocation(), delta_, touchAreaScale_);
}

void Control::setTouchAreaDelta(float left, float right, float top, float bottom) {
  // Filled by position, so the arguments must keep the field order of TouchAreaDelta.
  delta_ = TouchAreaDelta{left, right, top, bottom};
}

}  // namespace engine
