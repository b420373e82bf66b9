// The common base of the game's controls: a layer whose colour and opacity pass to its children,
// an enlargeable touch area tested against the visible area of its ancestors, and handlers keyed
// by control-event bits (native callbacks or script functions).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/director/TouchArea.h"
#include "engine/scene/Layer.h"
#include "engine/script/ScriptHandler.h"

enum KvControlEvent {
  KvControlEventTouchEnd = 1,
  KvControlEventDoubleClick = 2,
  KvControlEventLongClick = 4,
  KvControlEventScrollViewScroll = 8,
  KvControlEventScrollViewZoom = 16,
  KvControlEventTouchMove = 32,
  KvControlEventTouchBegin = 64,
};

class KvBaseControl : public engine::Layer {
 public:
  // A native handler: called with the control and the event it was registered for.
  using Callback = std::function<void(engine::Object* sender, int event)>;

  static KvBaseControl* create();
  KvBaseControl();
  ~KvBaseControl() override;

  bool init() override;

  virtual void setColor(const engine::Color3B& color);
  const engine::Color3B& getColor() const { return color_; }
  virtual void setOpacity(unsigned char opacity);
  unsigned char getOpacity() const { return opacity_; }
  virtual void setOpacityModifyRGB(bool flag);
  bool isOpacityModifyRGB() const { return opacityModifyRGB_; }

  void setControlName(const char* name) { controlName_ = name ? name : ""; }
  const char* getControlName() const { return controlName_.c_str(); }
  void setImageKey(const char* key) { imageKey_ = key ? key : ""; }
  const char* getImageKey() const { return imageKey_.c_str(); }
  void setTitleKey(const char* key) { titleKey_ = key ? key : ""; }
  const char* getTitleKey() const { return titleKey_.c_str(); }

  // Registers under the event value as given (one bit per call is what sending finds). The script
  // form takes a script handler, freed when the control goes.
  void addTargetWithActionForControlEvents(engine::ScriptHandler scriptHandler, int events);
  void addTargetWithActionForControlEvents(engine::Object* target, Callback action, int events);
  // For each of the seven event bits set, in bit order, every handler registered for that bit, in
  // registration order. Handlers may register or send again: the send walks a copy.
  void sendActionsForControlEvents(int events);

  void setTouchAreaDelta(float left, float right, float top, float bottom);
  void setTouchAreaScale(float scale) { touchAreaScale_ = scale; }
  float getTouchAreaScale() const { return touchAreaScale_; }
  // Inside the enlarged bounding box and inside every ancestor that has a width.
  bool isTouchInside(engine::Touch* touch) const;

 private:
  struct Invocation;

  engine::Color3B color_{255, 255, 255};
  unsigned char opacity_ = 255;
  bool opacityModifyRGB_ = false;
  engine::TouchAreaDelta delta_;
  float touchAreaScale_ = 1.0f;
  std::map<int, std::vector<std::shared_ptr<Invocation>>> events_;
  std::string controlName_, imageKey_, titleKey_;
};
