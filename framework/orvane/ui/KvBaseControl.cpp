/*
 * Forwards colour and opacity changes to the child nodes that support them, and delivers control
 * events to registered handlers. Registrations sit in a map keyed by event value; a send splits
 * its mask into single bits and looks each one up.
 */
#include "framework/orvane/ui/KvBaseControl.h"

#include "engine/director/Touch.h"
#include "engine/scene/RGBAProtocol.h"
#include <utility>

#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptHandler.h"

// One registration. The lists hold shared pointers, so copying a list during a send copies no
// handler, and an entry lives until its last list is gone.
struct KvBaseControl::Invocation {
  engine::Object* target = nullptr;  // not retained: the native owner outlives its registrations
  Callback action;
  engine::ScriptHandler scriptHandler;  // freed with the registration
  int event = 0;

  // The handler receives the event value given at registration, not the mask being sent.
  void invoke(engine::Object* sender) const {
    if (action) action(sender, event);
    if (auto* scripts = scriptHandler.engine()) scripts->executeControlEvent(scriptHandler.get(), event);
  }
};

KvBaseControl* KvBaseControl::create() {
  auto* control = new KvBaseControl();
  if (control->init()) {
    control->autorelease();
    return control;
  }
  delete control;
  return nullptr;
}

KvBaseControl::KvBaseControl() = default;
KvBaseControl::~KvBaseControl() = default;

bool KvBaseControl::init() {
  if (!engine::Layer::init()) return false;
  ignoreAnchorPointForPosition(false);
  setTouchPriority(-128);
  events_.clear();
  return true;
}

namespace {

// Reaches direct children only; those that do not implement RGBAProtocol are skipped.
template <typename F>
void eachRGBAChild(engine::Node* node, F f) {
  engine::Array* children = node->getChildren();
  if (!children) return;
  for (engine::Object* o : children->data()) {
    if (auto* rgba = dynamic_cast<engine::RGBAProtocol*>(o)) f(rgba);
  }
}

}  // namespace

void KvBaseControl::setColor(const engine::Color3B& color) {
  color_ = color;
  eachRGBAChild(this, [&](engine::RGBAProtocol* c) { c->setColor(color); });
}

void KvBaseControl::setOpacity(unsigned char opacity) {
  opacity_ = opacity;
  eachRGBAChild(this, [&](engine::RGBAProtocol* c) { c->setOpacity(opacity); });
}

void KvBaseControl::setOpacityModifyRGB(bool flag) {
  opacityModifyRGB_ = flag;
  eachRGBAChild(this, [&](engine::RGBAProtocol* c) { c->setOpacityModifyRGB(flag); });
}

void KvBaseControl::addTargetWithActionForControlEvents(engine::ScriptHandler scriptHandler, int events) {
  auto invocation = std::make_shared<Invocation>();
  invocation->scriptHandler = std::move(scriptHandler);
  invocation->event = events;
  // The value is used whole as the key: 1 | 4 is stored under 5, which a send does not look up. To
  // serve two events, register twice.
  events_[events].push_back(std::move(invocation));
}

void KvBaseControl::addTargetWithActionForControlEvents(engine::Object* target, Callback action, int events) {
  auto invocation = std::make_shared<Invocation>();
  invocation->target = target;
  invocation->action = std::move(action);
  invocation->event = events;
  events_[events].push_back(std::move(invocation));
}

void KvBaseControl::sendActionsForControlEvents(int events) {
  retain();  // a handler may remove the control from its parent
  // A mask of 5 runs the handlers under 1, then those under 4. Bits from 128 up are ignored.
  for (int bit = 0; bit < 7; ++bit) {
    if (!(events & (1 << bit))) continue;
    auto found = events_.find(1 << bit);
    if (found == events_.end()) continue;
    // A handler that registers another for the same bit would grow the vector being walked; with
    // the copy, the newcomer is first called by the next send.
    const auto invocations = found->second;
    for (const auto& invocation : invocations) invocation->invoke(this);
  }
  release();
}

void KvBaseControl::setTouchAreaDelta(float left, float right, float top, float bottom) {
  delta_ = engine::TouchAreaDelta{left, right, top, bottom};
}

bool KvBaseControl::isTouchInside(engine::Touch* touch) const {
  return touch && engine::isInsideTouchArea(this, touch->getLocation(), delta_, touchAreaScale_);
}
