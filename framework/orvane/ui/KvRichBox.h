// A rich-text control with the compact key-value mark-up (KvRichBoxMarkup): each append is parsed
// into runs and flowed by the atlas after what came before. The factory's "RichLabel" makes these;
// scripts get them as plain nodes. Once it has left the scene a box takes no more text.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "framework/orvane/ui/KvBaseControl.h"
#include "framework/orvane/ui/uFormatData.h"

namespace engine {
class Array;
class Sprite;
}  // namespace engine

class KvRichBox : public KvBaseControl {
 public:
  // Stored for the game; a click on the box is examined and declined, so it is not called.
  using ClickHandler = std::function<void(engine::Object* sender, const std::string& data)>;

  static KvRichBox* create();
  KvRichBox();
  ~KvRichBox() override;
  bool init() override;

  void appendFormatText(const char* text);
  void parseText(const char* text);
  void clear();
  void clearAll();
  virtual void setDimensions(const engine::Size& size) { dimensions_ = size; }
  virtual const engine::Size& getDimensions() const { return dimensions_; }
  void setClickHandle(engine::Object* target, ClickHandler callback);
  const std::vector<uFormatData>& getLastRuns() const { return lastRuns_; }

  void onExit() override;
  bool ccTouchBegan(engine::Touch* touch, engine::TouchEvent* event) override;

 private:
  void freshContainers();

  engine::Size dimensions_;
  engine::Array* batchNodes_ = nullptr;
  engine::Sprite* cursor_ = nullptr;
  std::vector<uFormatData> lastRuns_;
  engine::Object* clickTarget_ = nullptr;
  ClickHandler clickHandler_;
};
