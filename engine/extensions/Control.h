// The base of the engine's controls: a colour layer placed by its centre with a state (normal,
// highlighted, disabled, selected), an enlargeable touch area that respects the visible area of its
// ancestors, and handlers per control event, native or script. It registers with the touch
// dispatcher at -128, swallowing. Script handlers are freed when their control goes.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "engine/director/TouchArea.h"
#include "engine/scene/LayerRGBA.h"
#include "engine/script/ScriptHandler.h"

namespace engine {

enum {
  kControlStateNormal = 1,
  kControlStateHighlighted = 2,
  kControlStateDisabled = 4,
  kControlStateSelected = 8,
};

enum {
  kControlEventTouchDown = 1,
  kControlEventTouchDragInside = 2,
  kControlEventTouchDragOutside = 4,
  kControlEventTouchDragEnter = 8,
  kControlEventTouchDragExit = 16,
  kControlEventTouchUpInside = 32,
  kControlEventTouchUpOutside = 64,
  kControlEventTouchCancel = 128,
  kControlEventValueChanged = 256,
};
constexpr int kControlEventCount = 9;

class Control : public LayerRGBA {
 public:
  using Callback = std::function<void(Control* sender, int event)>;

  static Control* create();
  Control();
  ~Control() override;
  bool init() override;

  int getState() const;
  virtual void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  virtual void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  virtual void setHighlighted(bool highlighted);
  bool isHighlighted() const { return highlighted_; }
  // Whether the control and every ancestor are visible.
  bool hasVisibleParents() const;
  // Lays out the parts after a state change; the base has none.
  virtual void needsLayout() {}

  // Calls the handlers of each event bit set, lowest bit first, each in registration order. The
  // control is retained during the calls and the handlers are copied first, so a handler may
  // remove the control or change its handlers.
  void sendActionsForControlEvents(int events);
  // Registers the callback for every bit set in events; target only names it for removal.
  void addTargetWithActionForControlEvents(Object* target, Callback action, int events);
  // A script handler (the control now holds it) for every bit set; called as fn(event).
  void addScriptHandlerForControlEvents(ScriptHandler handler, int events);
  // Removes the registrations of target (null: the script handlers) for every bit set.
  void removeTargetWithActionForControlEvents(Object* target, int events);

  // The touch in the control's own space.
  Point getTouchLocation(Touch* touch) const;
  // The control's box widened by the deltas and scaled about its centre; false without a parent,
  // when hidden, or where an ancestor with a width does not cover the touch.
  virtual bool isTouchInside(Touch* touch) const;
  void setTouchAreaDelta(float left, float right, float top, float bottom);
  void setTouchAreaScale(float scale) { touchAreaScale_ = scale; }

 private:
  struct Invocation;
  std::map<int, std::vector<std::shared_ptr<Invocation>>> dispatchTable_;
  bool enabled_ = true;
  bool selected_ = false;
  bool highlighted_ = false;
  TouchAreaDelta delta_;
  float touchAreaScale_ = 1.f;
};

}  // namespace engine
