// A row or column of the engine's push buttons used as tabs, exactly one selected at a time: the
// selected tab shows its selected state and grows by a tenth, the one before shrinks back. A native
// delegate hears every selection; scripts listen on the buttons themselves.
#pragma once

#include "engine/base/Array.h"
#include "engine/extensions/ControlButton.h"
#include "framework/orvane/ui/KvBaseControl.h"
#include "framework/orvane/ui/KvTabViewDelegate.h"

enum { tab_horizontal = 0, tab_vertical = 1 };

class KvTabView : public KvBaseControl {
 public:
  // No tab selected.
  static constexpr int kNoSelection = 99;
  // The tag of the grow and shrink animations.
  static constexpr int kScaleActionTag = 888;

  // buttons may be null (no tabs); other entries than push buttons are skipped with a log line.
  static KvTabView* create(engine::Array* buttons, int gap, int mode);
  KvTabView() = default;
  ~KvTabView() override;
  bool init(engine::Array* buttons, int gap, int mode);
  using KvBaseControl::init;

  // Places every tab and takes its taps.
  void initControlTaget();
  // The tabs' extent along the mode's axis (gaps between them) and across it (the last tab's).
  engine::Size getSize();
  // False when the button is null or already a tab.
  bool insertControl(engine::ControlButton* button);
  // False when the button is not a tab. Removing the selected tab, or one before it, selects tab 0.
  bool removeControl(engine::ControlButton* button);
  engine::ControlButton* getSelControl() const;
  // False when absent, already selected or not a tab.
  bool setSelControl(engine::ControlButton* button);
  int getSelIndex() const { return selIndex_; }
  // False for the current index or a negative one; true (and nothing happens) past the last tab.
  bool setSelIndex(int index);
  // Takes effect at the next layout.
  void setTabMode(int mode) { mode_ = mode; }
  void setDelegate(KvTabViewDelegate* delegate) { delegate_ = delegate; }
  void setAllUnSel();
  // Whether entering the scene selects tab 0 when nothing is selected.
  void setDefaultSel(bool flag) { selectOnEntry_ = flag; }

  void onEnter() override;

  unsigned int getControlCount() const { return buttons_ ? buttons_->count() : 0; }
  engine::ControlButton* getControl(unsigned int index) const;

  void controlOnClick(engine::Object* sender, int event);
  void allUnSel() { setAllUnSel(); }
  void _selectTag(engine::ControlButton* button, int index);

  // The process-wide base scale (taken from the first tab ever selected); tests start afresh.
  static void resetBaseScale();

 private:
  void listenTo(engine::ControlButton* button);
  float extentOf(engine::Node* button) const;
  void scaleTo(engine::ControlButton* button, float scale);

  engine::Array* buttons_ = nullptr;  // retained
  int gap_ = 0;
  int mode_ = tab_horizontal;
  int selIndex_ = kNoSelection;
  bool selectOnEntry_ = true;
  bool initialised_ = false;
  engine::Size size_;
  KvTabViewDelegate* delegate_ = nullptr;
};
