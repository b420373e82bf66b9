// A push button: a background node and a title label per state, sized by its preferred size (or by
// its parts), grown to 1.1 x its default scale while pushed, firing touch-up-inside only when the
// finger is lifted inside it. Every path of a touch sends its control events (down, drag
// inside/outside/enter/exit, up inside/outside, cancel).
#pragma once

#include <map>
#include <string>

#include "engine/extensions/Control.h"
#include "engine/scene/LabelTTF.h"

namespace engine {

class SpriteFrame;

class ControlButton : public Control {
 public:
  // An empty button: no title, no background; setPreferredSize gives it a size.
  static ControlButton* create();
  // A null label or background is refused (null and one log line).
  static ControlButton* create(Node* label, Node* backgroundSprite);
  static ControlButton* create(const std::string& title, const std::string& fontName, float fontSize);
  ~ControlButton() override;
  bool init() override;
  bool initWithLabelAndBackgroundSprite(Node* label, Node* backgroundSprite);
  bool initWithTitleAndFontNameAndFontSize(const std::string& title, const std::string& fontName, float fontSize);
  bool initWithBackgroundSprite(Node* backgroundSprite);

  void needsLayout() override;
  void setEnabled(bool enabled) override;
  void setSelected(bool selected) override;
  void setHighlighted(bool highlighted) override;

  // The title shown for a state falls back to the normal state's.
  void setTitleForState(const std::string& title, int state);
  std::string getTitleForState(int state) const;
  std::string getCurrentTitle() const { return getTitleForState(getState()); }
  void setTitleString(const std::string& title) { setTitleForState(title, kControlStateNormal); }
  void setTitleColorForState(const Color3B& color, int state);
  Color3B getTitleColorForState(int state) const;
  Color3B getCurrentTitleColor() const { return getTitleColorForState(getState()); }
  // The title's font file or face and its size for a state, falling back to the normal state's and
  // then to the button's own (given to create).
  void setTitleTTFForState(const std::string& fontName, int state);
  std::string getTitleTTFForState(int state) const;
  void setTitleTTFSizeForState(float size, int state);
  float getTitleTTFSizeForState(int state) const;
  // Where the title sits, as a fraction of the button's size (its own anchor the same); default the
  // centre.
  void setLabelAnchorPoint(const Point& anchor);
  const Point& getLabelAnchorPoint() const { return labelAnchor_; }
  // The background shown for a state falls back to the normal state's.
  void setBackgroundSpriteForState(Node* sprite, int state);
  Node* getBackgroundSpriteForState(int state) const;
  Node* getBackgroundSprite() const { return getBackgroundSpriteForState(getState()); }
  void setBackgroundSprite(Node* sprite) { setBackgroundSpriteForState(sprite, kControlStateNormal); }
  // The frame as a nine-slice background for the state; a null frame is refused with a log line.
  void setBackgroundSpriteFrameForState(SpriteFrame* frame, int state);
  LabelTTF* getTitleLabel() const { return titleLabel_; }

  // A zero size lets the parts decide.
  void setPreferredSize(const Size& size);
  const Size& getPreferredSize() const { return preferredSize_; }
  void setZoomOnTouchDown(bool zoom) { zoomOnTouchDown_ = zoom; }
  bool getZoomOnTouchDown() const { return zoomOnTouchDown_; }
  // The scale when not pushed (pushed: 1.1 times it).
  void setScaleDef(float scale);
  float getScaleDef() const { return scaleDef_; }
  void setMargins(float horizontal, float vertical);
  float getHorizontalOrigin() const { return marginH_; }
  float getVerticalMargin() const { return marginV_; }
  void setAdjustBackgroundImage(bool adjust);
  bool doesAdjustBackgroundImage() const { return adjustBackground_; }
  bool isPushed() const { return pushed_; }

  bool ccTouchBegan(Touch* touch, TouchEvent* event) override;
  void ccTouchMoved(Touch* touch, TouchEvent* event) override;
  void ccTouchEnded(Touch* touch, TouchEvent* event) override;
  void ccTouchCancelled(Touch* touch, TouchEvent* event) override;

 protected:
  // Whether a tap may start here (enabled, visible with its ancestors, inside).
  bool acceptsTouch(Touch* touch) const;

 private:
  void showScale();
  // Stores a state's value and lays the button out again when it shows.
  template <typename T>
  void setForState(std::map<int, T>* values, const T& value, int state) {
    (*values)[state] = value;
    if (state == getState() || state == kControlStateNormal) needsLayout();
  }

  std::map<int, std::string> titles_;
  std::map<int, Color3B> titleColors_;
  std::map<int, std::string> titleFonts_;
  std::map<int, float> titleFontSizes_;
  Point labelAnchor_{0.5f, 0.5f};
  std::map<int, Node*> backgrounds_;  // retained
  Node* shownBackground_ = nullptr;
  LabelTTF* titleLabel_ = nullptr;  // a child
  std::string fontName_;
  float fontSize_ = 12.f;
  Size preferredSize_;
  bool zoomOnTouchDown_ = true;
  bool adjustBackground_ = true;
  bool pushed_ = false;
  float scaleDef_ = 1.f;
  float marginH_ = 24.f, marginV_ = 12.f;
  bool layingOut_ = false;
};

}  // namespace engine
