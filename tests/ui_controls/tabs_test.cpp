// Tab views on a running scene: sizes and places of the tabs, what entering, tapping, removing and
// selecting by index do, and the shared base scale.
#include <gtest/gtest.h>

#include <vector>

#include "engine/extensions/ControlButton.h"
#include "framework/orvane/ui/KvTabView.h"
#include "tests/extensions/StageFixture.h"

namespace {

using engine::ControlButton;
using engine::Point;
using engine::Size;

// Checks how a tab view lays out its buttons and keeps the selected index, the buttons' looks and
// the delegate's reports in step. Adding a view to the stage makes its default selection, so the
// delegate and the default-selection switch have to be set before addChild. The base scale is
// shared by the views and outlives them, so the fixture resets it before each test. Selected
// scales are reached by animation, and tests run settle() before reading them. The recording
// delegate keeps the reported indices in order, repeats included.
struct Heard : KvTabViewDelegate {
  std::vector<int> indices;
  void didSelControl(KvTabView*, int index) override { indices.push_back(index); }
};

class Tabs : public kvtest::StageTest {
 protected:
  void SetUp() override {
    kvtest::StageTest::SetUp();
    KvTabView::resetBaseScale();
  }
  // The expected sizes and positions in the tests below are worked out from the default of 100 by
  // 40.
  static engine::Array* buttons(int n, float w = 100, float h = 40) {
    engine::Array* list = engine::Array::create();
    for (int i = 0; i < n; ++i) {
      ControlButton* b = ControlButton::create();
      b->setPreferredSize(Size(w, h));
      list->addObject(b);
    }
    return list;
  }
  // Exactly the selected tab shows the selected state.
  static int selectedCount(KvTabView* view) {
    int n = 0;
    for (unsigned i = 0; i < view->getControlCount(); ++i) n += view->getControl(i)->isSelected() ? 1 : 0;
    return n;
  }
  void settle() {
    for (int i = 0; i < 12; ++i) frame();  // the 0.1 s scale animations end
  }
};

TEST_F(Tabs, SizesAndCentresInBothModes) {
  // Three tabs and two gaps of 10 make 3 * 100 + 20 = 320 across, or 3 * 40 + 20 = 140 upwards.
  // Centres start at half a tab and step by a tab and a gap: 50, 160, 270 across and 20, 70, 120
  // upwards.
  const struct {
    int mode;
    Size size;
    Point centres[3];
  } cases[] = {
      {tab_horizontal, Size(320, 40), {Point(50, 20), Point(160, 20), Point(270, 20)}},
      {tab_vertical, Size(100, 140), {Point(50, 20), Point(50, 70), Point(50, 120)}},
  };
  for (const auto& c : cases) {
    KvTabView* view = KvTabView::create(buttons(3), 10, c.mode);
    EXPECT_EQ(view->getSize().width, c.size.width) << c.mode;
    EXPECT_EQ(view->getSize().height, c.size.height) << c.mode;
    EXPECT_EQ(view->getContentSize().width, c.size.width);
    for (unsigned i = 0; i < 3; ++i) {
      EXPECT_EQ(view->getControl(i)->getPosition(), c.centres[i]) << c.mode << " tab " << i;
      // The order falls with the index, so an earlier tab is drawn over a later one where they
      // overlap.
      EXPECT_EQ(view->getControl(i)->getZOrder(), -static_cast<int>(i));
    }
  }
  // Inserting continues the row; into an empty view the first tab goes where tab 0 would.
  KvTabView* view = KvTabView::create(nullptr, 10, tab_horizontal);
  EXPECT_EQ(view->getSize().width, 0);
  engine::Array* more = buttons(2);
  EXPECT_TRUE(view->insertControl(static_cast<ControlButton*>(more->objectAtIndex(0))));
  EXPECT_TRUE(view->insertControl(static_cast<ControlButton*>(more->objectAtIndex(1))));
  // A button already in the view is refused, and so is null; neither changes the width of 2 * 100
  // + 10 = 210 checked below.
  EXPECT_FALSE(view->insertControl(static_cast<ControlButton*>(more->objectAtIndex(1))));
  EXPECT_FALSE(view->insertControl(nullptr));
  EXPECT_EQ(view->getControl(0)->getPosition(), Point(50, 20));
  EXPECT_EQ(view->getControl(1)->getPosition(), Point(160, 20));
  EXPECT_EQ(view->getSize().width, 210);
}

TEST_F(Tabs, EnteringSelectsTabZeroUnlessTurnedOff) {
  Heard heard;
  KvTabView* view = KvTabView::create(buttons(3), 10, tab_horizontal);
  view->setDelegate(&heard);
  stage()->addChild(view);
  EXPECT_EQ(view->getSelIndex(), 0);
  // The selection made on entering is reported to the delegate like any other, with no frame
  // needed.
  EXPECT_EQ(heard.indices, std::vector<int>{0});
  EXPECT_TRUE(view->getControl(0)->isSelected());

  KvTabView* quiet = KvTabView::create(buttons(2), 10, tab_horizontal);
  // Has to come before addChild, since entering the stage is what would select tab 0.
  quiet->setDefaultSel(false);
  stage()->addChild(quiet);
  EXPECT_EQ(quiet->getSelIndex(), KvTabView::kNoSelection);
  EXPECT_EQ(quiet->getSelControl(), nullptr);
  EXPECT_EQ(selectedCount(quiet), 0);
}

TEST_F(Tabs, TappingATabSelectsItAndTheSelectedOneAgainReportsAgain) {
  Heard heard;
  // 3 * 20 + 2 * 2 = 64, so the middle tab covers x from 22 to 42 and a tap at 32 hits it.
  KvTabView* view = KvTabView::create(buttons(3, 20, 10), 2, tab_horizontal);
  view->setDelegate(&heard);
  view->setPosition(32, 5);  // tabs from (0, 0) to (64, 10) on the stage
  stage()->addChild(view);
  // Each selection raises the tab's tag by one, a repeated one too, so the check below expects two
  // more than whatever it was here.
  const int tag = view->getControl(1)->getTag();
  touch(engine::TouchPhase::Began, 32, 5);
  touch(engine::TouchPhase::Ended, 32, 5);
  EXPECT_EQ(view->getSelIndex(), 1);
  // Scales are read after the animation: the selected tab has grown to 1.1 times the base of 1,
  // and the one it replaced is back at 1.
  settle();
  EXPECT_FLOAT_EQ(view->getControl(1)->getScale(), 1.1f);
  EXPECT_FLOAT_EQ(view->getControl(0)->getScale(), 1.f);
  touch(engine::TouchPhase::Began, 32, 5);
  touch(engine::TouchPhase::Ended, 32, 5);
  // The 0 comes from entering the stage, and each of the two taps adds a 1.
  EXPECT_EQ(heard.indices, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(view->getControl(1)->getTag(), tag + 2);
  EXPECT_EQ(selectedCount(view), 1);
}

TEST_F(Tabs, SelectingByIndexAndByButton) {
  KvTabView* view = KvTabView::create(buttons(3), 10, tab_horizontal);
  stage()->addChild(view);
  // The cases run in order on one view that starts with tab 0 selected. Choosing the selected tab
  // again or a negative index answers false and changes nothing. An index past the end answers
  // true, and the last tab, selected by the case before, stays selected.
  const struct {
    int index;
    bool answer;
    int selectedAfter;
  } cases[] = {{0, false, 0}, {-1, false, 0}, {2, true, 2}, {3, true, 2}, {99, true, 2}, {1, true, 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(view->setSelIndex(c.index), c.answer) << c.index;
    EXPECT_EQ(view->getSelIndex(), c.selectedAfter) << c.index;
    EXPECT_EQ(selectedCount(view), 1) << c.index;
  }
  // Tab 1 is already selected after the last case, so it is refused, as is a button that is not in
  // the view.
  EXPECT_FALSE(view->setSelControl(view->getControl(1)));
  EXPECT_FALSE(view->setSelControl(ControlButton::create()));
  EXPECT_TRUE(view->setSelControl(view->getControl(0)));
  view->setAllUnSel();
  EXPECT_EQ(view->getSelIndex(), KvTabView::kNoSelection);
  EXPECT_EQ(selectedCount(view), 0);
}

// Whichever tab goes, at most one tab looks selected afterwards, and it is the one the index names.
TEST_F(Tabs, RemovingATabLeavesOneSelected) {
  // Removing the selected tab or one before it falls back to tab 0, so 2 selected with 1 removed
  // gives 0. Removing a later tab leaves the selection alone, so 1 selected with 2 removed stays
  // 1.
  const struct {
    int selected, removed, selectedAfter;
  } cases[] = {{1, 1, 0}, {0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 1}};
  for (const auto& c : cases) {
    KvTabView* view = KvTabView::create(buttons(3), 10, tab_horizontal);
    stage()->addChild(view);
    view->setSelIndex(c.selected);
    ControlButton* removed = view->getControl(static_cast<unsigned>(c.removed));
    // Keeps the button alive once the view has let go of it, because its parent, a second removal
    // and an event are still tried on it.
    removed->retain();
    EXPECT_TRUE(view->removeControl(removed));
    EXPECT_EQ(removed->getParent(), nullptr);
    EXPECT_FALSE(view->removeControl(removed));
    EXPECT_EQ(view->getSelIndex(), c.selectedAfter) << c.selected << " " << c.removed;
    EXPECT_EQ(selectedCount(view), 1) << c.selected << " " << c.removed;
    EXPECT_TRUE(view->getSelControl()->isSelected());
    // The remaining tabs close up: 2 * 100 + 10 = 210.
    EXPECT_EQ(view->getSize().width, 210);
    // The removed button no longer selects anything in the view.
    removed->sendActionsForControlEvents(engine::kControlEventTouchUpInside);
    EXPECT_EQ(view->getSelIndex(), c.selectedAfter);
    removed->release();
    stage()->removeChild(view, true);
  }
  EXPECT_FALSE(KvTabView::create(nullptr, 0, 0)->removeControl(nullptr));
}

// The first button ever selected gives the scale every view grows from; a reset starts again.
TEST_F(Tabs, BaseScaleComesFromTheFirstSelectionUntilReset) {
  for (float first : {2.f, 0.5f}) {
    // Each pass needs its own first selection, so the base left by the pass before is dropped.
    KvTabView::resetBaseScale();
    engine::Array* list = buttons(2);
    // The scale is set before the view enters the stage, because the selection made there takes
    // the base from the button.
    for (engine::Object* o : list->data()) static_cast<ControlButton*>(o)->setScale(first);
    KvTabView* view = KvTabView::create(list, 0, tab_horizontal);
    stage()->addChild(view);
    settle();
    EXPECT_FLOAT_EQ(view->getControl(0)->getScale(), first * 1.1f);
    KvTabView* other = KvTabView::create(buttons(2), 0, tab_horizontal);  // scale 1, but the base stays
    stage()->addChild(other);
    settle();
    // These buttons were made at scale 1, yet the selected one grows to the shared base times 1.1:
    // 2.2 in the first pass, 0.55 in the second.
    EXPECT_FLOAT_EQ(other->getControl(0)->getScale(), first * 1.1f);
    other->setSelIndex(1);
    settle();
    // A tab that loses the selection goes to the shared base and not back to the scale it was made
    // with.
    EXPECT_FLOAT_EQ(other->getControl(0)->getScale(), first);
  }
}

TEST_F(Tabs, ADelegateMayRemoveTheView) {
  // Removes the view while it is still reporting the selection, so the view has to last until that
  // call returns.
  struct Remover : KvTabViewDelegate {
    void didSelControl(KvTabView* view, int) override { view->removeFromParentAndCleanup(true); }
  } remover;
  KvTabView* view = KvTabView::create(buttons(2), 10, tab_horizontal);
  // With the default selection on, entering the stage would already report and remove the view
  // before the tap.
  view->setDefaultSel(false);
  view->setDelegate(&remover);
  // The view is 2 * 100 + 10 = 210 wide, so centred at 105 it starts at 0 and the tap at (50, 20)
  // lands in the middle of tab 0.
  view->setPosition(105, 20);
  stage()->addChild(view);
  touch(engine::TouchPhase::Began, 50, 20);
  touch(engine::TouchPhase::Ended, 50, 20);
  EXPECT_EQ(stage()->getChildrenCount(), 0u);
  // One more frame after the removal, so that anything the selection had set going would show
  // itself here.
  frame();
}

}  // namespace
