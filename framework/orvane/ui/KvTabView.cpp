/*
 * Lays push buttons out in a row or column and keeps at most one of them selected. The order of
 * buttons_ gives the tab indexes, and init fills that array, so it has to run before tabs are
 * added, removed or selected. Clicks, setSelIndex, setSelControl and the first entry on stage all
 * end in _selectTag, which resets the old tab, stores the new index, enlarges the new tab and then
 * tells the delegate. The normal scale that tabs return to is shared by all tab views in the
 * process.
 */
#include "framework/orvane/ui/KvTabView.h"

#include <cmath>

#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"

namespace {

// Taken from the first button selected in any tab view and used for the rest, until
// resetBaseScale.
bool g_baseScaleKnown = false;
float g_baseScale = 1.f;

// Multiplies the base scale: a base of 0.8 gives a selected tab of 0.88.
constexpr float kSelectedGrowth = 1.1f;
constexpr float kScaleSeconds = 0.1f;

}  // namespace

KvTabView* KvTabView::create(engine::Array* buttons, int gap, int mode) {
  return engine::createInitializedWith<KvTabView>([&](KvTabView* v) { return v->init(buttons, gap, mode); });
}

KvTabView::~KvTabView() {
  // A script may keep a button longer than its tab view: it must not call back into this one.
  if (buttons_) {
    for (engine::Object* o : buttons_->data())
      static_cast<engine::ControlButton*>(o)->removeTargetWithActionForControlEvents(this, engine::kControlEventTouchUpInside);
    buttons_->release();
  }
}

bool KvTabView::init(engine::Array* buttons, int gap, int mode) {
  if (!KvBaseControl::init()) return false;
  if (buttons_) buttons_->release();
  // The view keeps its own array, so later changes to the caller's do not reach it. Only push
  // buttons get in, which is what the static casts in the other methods rely on.
  buttons_ = engine::Array::create();
  buttons_->retain();
  if (buttons) {
    for (engine::Object* o : buttons->data()) {
      if (auto* button = dynamic_cast<engine::ControlButton*>(o))
        buttons_->addObject(button);
      else
        engine::log("KvTabView: a tab that is not a push button is skipped");
    }
  }
  gap_ = gap;
  mode_ = mode;
  selIndex_ = kNoSelection;
  delegate_ = nullptr;
  selectOnEntry_ = true;
  initControlTaget();
  initialised_ = true;
  return true;
}

engine::ControlButton* KvTabView::getControl(unsigned int index) const {
  if (!buttons_ || index >= buttons_->count()) return nullptr;
  return static_cast<engine::ControlButton*>(buttons_->objectAtIndex(index));
}

float KvTabView::extentOf(engine::Node* button) const {
  const engine::Size size = button->boundingBox().size;
  return mode_ == tab_vertical ? size.height : size.width;
}

// Each tab adds its extent and a gap, and the last gap comes off at the end: three tabs 100 wide
// with gap 10 give 330, then 320. The other dimension is that of the last tab. With no tabs the
// result would be minus one gap, so it is set to 0. Also stores the result in size_.
engine::Size KvTabView::getSize() {
  float width = 0, height = 0;
  for (engine::Object* o : buttons_->data()) {
    const engine::Size b = static_cast<engine::Node*>(o)->boundingBox().size;
    if (mode_ == tab_vertical) {
      height = std::trunc(height + b.height + gap_);
      width = std::trunc(b.width);
    } else {
      width = std::trunc(width + b.width + gap_);
      height = std::trunc(b.height);
    }
  }
  if (mode_ == tab_vertical)
    height = std::trunc(height - gap_);
  else
    width = std::trunc(width - gap_);
  if (buttons_->count() == 0) width = height = 0;
  size_ = engine::Size(width, height);
  return size_;
}

void KvTabView::listenTo(engine::ControlButton* button) {
  // Removing first keeps a button that is registered again from reporting one click twice.
  button->removeTargetWithActionForControlEvents(this, engine::kControlEventTouchUpInside);
  button->addTargetWithActionForControlEvents(
      this, [this](engine::Control* sender, int event) { controlOnClick(sender, event); },
      engine::kControlEventTouchUpInside);
}

void KvTabView::initControlTaget() {
  setContentSize(getSize());
  int i = 0;
  for (engine::Object* o : buttons_->data()) {
    auto* button = static_cast<engine::ControlButton*>(o);
    listenTo(button);
    const engine::Size b = button->boundingBox().size;
    // Half the tab's size plus i steps: for width 100 and gap 10, tab 2 is at 220 + 50 = 270. The
    // step uses the tab's own size, so the spacing is even when the tabs are equally large.
    float x = std::trunc(b.width * 0.5f), y = std::trunc(b.height * 0.5f);
    if (mode_ == tab_vertical)
      y = std::trunc((gap_ + b.height) * i + y);
    else
      x = std::trunc((gap_ + b.width) * i + x);
    button->setPosition(x, y);
    if (button->getParent() != this) {
      if (button->getParent()) button->removeFromParentAndCleanup(false);  // the array holds it meanwhile
      // Falling z orders draw earlier tabs over later ones where they overlap.
      addChild(button, -i);
    }
    ++i;
  }
}

bool KvTabView::insertControl(engine::ControlButton* button) {
  if (!button || buttons_->containsObject(button)) return false;
  listenTo(button);
  // The index the new tab will have; negated below, it continues the z orders of the first layout.
  const int before = static_cast<int>(buttons_->count());
  // With no tabs the subtraction wraps to the largest unsigned value, which getControl answers
  // with null, leading to the else branch.
  if (auto* last = getControl(buttons_->count() - 1)) {
    engine::Point p = last->getPosition();
    const float step = std::trunc(gap_ + extentOf(last));
    if (mode_ == tab_vertical)
      p.y += step;
    else
      p.x += step;
    button->setPosition(p);
  } else {
    // The first tab goes where the layout puts tab 0.
    const engine::Size b = button->boundingBox().size;
    button->setPosition(std::trunc(b.width * 0.5f), std::trunc(b.height * 0.5f));
  }
  buttons_->addObject(button);
  setContentSize(getSize());
  if (button->getParent()) button->removeFromParentAndCleanup(false);
  addChild(button, -before);
  return true;
}

bool KvTabView::removeControl(engine::ControlButton* button) {
  if (!button) return false;
  const unsigned int found = buttons_->indexOfObject(button);
  if (found == engine::Array::kNotFound) return false;
  const int index = static_cast<int>(found);
  button->retain();  // the caller may hold the only other reference through the array
  button->removeTargetWithActionForControlEvents(this, engine::kControlEventTouchUpInside);
  buttons_->removeObjectAtIndex(found);
  removeChild(button, true);
  // Removing a tab behind the selected one leaves the selection alone; otherwise it moves to tab
  // 0.
  if (selIndex_ != kNoSelection && index <= selIndex_) {
    // The tab that was selected (when it stays) must not look selected next to the new tab 0.
    if (index != selIndex_) {
      // The array has already closed up: with tab 3 selected and tab 1 removed, the selected
      // button is now at index 2.
      if (auto* selected = getControl(selIndex_ - 1)) {
        selected->setSelected(false);
        scaleTo(selected, g_baseScale);
      }
    }
    // Cleared first, or setSelIndex(0) would do nothing when the old index was 0, and _selectTag
    // would reset whichever tab slid into the old place. If no tab is left, the selection stays
    // empty.
    selIndex_ = kNoSelection;
    setSelIndex(0);
  }
  setContentSize(getSize());
  button->release();
  return true;
}

engine::ControlButton* KvTabView::getSelControl() const {
  if (selIndex_ < 0) return nullptr;
  return getControl(static_cast<unsigned int>(selIndex_));
}

bool KvTabView::setSelControl(engine::ControlButton* button) {
  if (!button) return false;
  const unsigned int found = buttons_->indexOfObject(button);
  if (found == engine::Array::kNotFound || static_cast<int>(found) == selIndex_) return false;
  _selectTag(button, static_cast<int>(found));
  return true;
}

bool KvTabView::setSelIndex(int index) {
  if (index == selIndex_ || index < 0) return false;
  engine::ControlButton* button = getControl(static_cast<unsigned int>(index));
  // An index past the last tab changes nothing but still returns true, so the result does not
  // prove a selection.
  if (!button) return true;
  _selectTag(button, index);
  return true;
}

void KvTabView::setAllUnSel() {
  for (engine::Object* o : buttons_->data()) {
    auto* button = static_cast<engine::ControlButton*>(o);
    button->setSelected(false);
    button->setScaleDef(1.f);
  }
  // The delegate is not told. With selectOnEntry_ set, the next onEnter selects tab 0 again.
  selIndex_ = kNoSelection;
}

void KvTabView::scaleTo(engine::ControlButton* button, float scale) {
  // Two scale actions on one button would pull against each other, so the running one is stopped
  // by its tag.
  button->stopActionByTag(kScaleActionTag);
  engine::Action* action = engine::ScaleTo::create(kScaleSeconds, scale);
  action->setTag(kScaleActionTag);
  button->runAction(action);
}

void KvTabView::_selectTag(engine::ControlButton* button, int index) {
  if (!button) return;
  retain();  // the delegate may remove this view
  button->retain();
  // Read before any scaling below, so the enlarged size is not taken for the base.
  if (!g_baseScaleKnown) {
    g_baseScale = button->getScale();
    g_baseScaleKnown = true;
  }
  // When the selected tab is clicked again this is the same button; the calls below select it
  // again and replace its shrinking action.
  if (auto* previous = getSelControl()) {
    previous->setSelected(false);
    scaleTo(previous, g_baseScale);
  }
  selIndex_ = index;
  button->setSelected(true);
  // The tag rises with every selection, so it cannot serve as a fixed identifier of the tab.
  button->setTag(button->getTag() + 1);
  scaleTo(button, g_baseScale * kSelectedGrowth);
  // Called last, so the delegate finds the new index in place and may select another tab itself.
  if (delegate_) delegate_->didSelControl(this, index);
  button->release();
  release();
}

void KvTabView::controlOnClick(engine::Object* sender, int) {
  auto* button = dynamic_cast<engine::ControlButton*>(sender);
  if (!button) return;
  const unsigned int found = buttons_->indexOfObject(button);
  if (found == engine::Array::kNotFound) return;
  button->setSelected(true);
  // Unlike setSelIndex, a click on the tab already selected goes through and is reported to the
  // delegate again.
  _selectTag(button, static_cast<int>(found));
}

void KvTabView::onEnter() {
  KvBaseControl::onEnter();
  if (selectOnEntry_ && selIndex_ == kNoSelection) setSelIndex(0);
}

// Leaves the buttons as they are; the next selection reads the base scale from its button.
void KvTabView::resetBaseScale() {
  g_baseScaleKnown = false;
  g_baseScale = 1.f;
}
