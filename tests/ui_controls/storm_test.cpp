// A seeded storm of touches (several fingers, cancels, touches that never end) over every control at
// once, while their handlers remove their own control or rebuild the whole screen. It passes when it
// ends with the invariants held; the sanitizers catch any use after free or leak.
#include <gtest/gtest.h>

#include <random>

#include "engine/extensions/ControlButton.h"
#include "engine/extensions/Scale9Sprite.h"
#include "framework/orvane/ui/KvCheckBox.h"
#include "framework/orvane/ui/KvControlSlider.h"
#include "framework/orvane/ui/KvGraySprite.h"
#include "framework/orvane/ui/KvGridBox.h"
#include "framework/orvane/ui/KvJoyRocker.h"
#include "framework/orvane/ui/KvProgressBar.h"
#include "framework/orvane/ui/KvScrollView.h"
#include "framework/orvane/ui/KvTabView.h"
#include "framework/orvane/ui/KvTableView.h"
#include "framework/orvane/ui/KvTouchLayer.h"
#include "tests/extensions/StageFixture.h"
#include "tests/ui_controls/Pictures.h"

namespace {

using engine::Point;
using engine::Size;

// Throws random touches at a screen full of controls while their handlers take controls away,
// change the data or replace the screen. The fixture is itself the delegate and data source of the
// tabs, the joystick, the table and the grid, so their callbacks share its row count, screen
// pointer and random source. build() may run inside a callback of a control on the screen it is
// about to remove, so a control has to stand being taken away during its own call. For each seed
// the test builds a screen, runs the storm, lifts the fingers, checks the tabs and clears the
// stage.
class Storm : public kvtest::StageTest,
              public KvTabViewDelegate,
              public KvJoyRockerDelegate,
              public KvTableViewDataSource,
              public KvTableViewDelegate,
              public KvGridBoxDataSource,
              public KvGridBoxDelegate {
 protected:
  void SetUp() override {
    kvtest::StageTest::SetUp();
    kvtest::solidFrame(env, "box.png", 12, 12, {40, 40, 40, 255});
    kvtest::solidFrame(env, "tick.png", 8, 8, {0, 255, 0, 255});
    fill_ = kvtest::solidPicture(env, "fill.png", 8, 8, {255, 0, 0, 255});
    knob_ = kvtest::solidPicture(env, "knob.png", 8, 8, {255, 255, 255, 255});
    disc_ = kvtest::solidPicture(env, "disc.png", 24, 24, {80, 80, 80, 255});
  }

  // Every control on a screen node; the previous screen goes first.
  void build() {
    ++builds_;
    if (screen_) screen_->removeFromParentAndCleanup(true);
    screen_ = engine::Node::create();
    stage()->addChild(screen_);

    engine::Array* buttons = engine::Array::create();
    for (int i = 0; i < 3; ++i) {
      engine::ControlButton* b = engine::ControlButton::create();
      b->setPreferredSize(Size(18, 10));
      buttons->addObject(b);
    }
    tabs_ = KvTabView::create(buttons, 2, tab_horizontal);
    tabs_->setDelegate(this);
    // Three tabs of 18 with gaps of 2 make 58, so a view centred at 29 spans 0 to 58 and stays
    // within reach of the touches.
    tabs_->setPosition(29, 58);
    screen_->addChild(tabs_);

    KvCheckBox* box = KvCheckBox::create("box.png", "tick.png", nullptr, [this](engine::Object* sender) {
      if (pick(3) == 0) static_cast<engine::Node*>(sender)->removeFromParentAndCleanup(true);
    });
    box->setPosition(8, 40);
    screen_->addChild(box);

    KvProgressBar* bar = KvProgressBar::create(engine::Scale9Sprite::create(fill_), Size(30, 6));
    bar->setPosition(40, 40);
    screen_->addChild(bar);

    engine::KvControlSlider* slider = engine::KvControlSlider::create(
        engine::Scale9Sprite::create(fill_), engine::Scale9Sprite::create(fill_), engine::Sprite::create(knob_),
        Size(30, 6));
    slider->setPosition(32, 28);
    // The handler holds the bar as a bare pointer. That works because no handler removes the bar
    // alone: it goes together with the screen that also holds this slider. A handler that took the
    // bar away by itself would break this.
    slider->addTargetWithActionForControlEvents(
        nullptr,
        [this, bar](engine::Control* sender, int) {
          bar->setPercentage(static_cast<int>(static_cast<engine::KvControlSlider*>(sender)->getValue() * 100));
          if (pick(20) == 0) sender->removeFromParentAndCleanup(true);
        },
        engine::kControlEventValueChanged);
    screen_->addChild(slider);

    // Whether the stick follows the finger is drawn anew at each build, so rebuilding brings both
    // modes into the storm.
    KvJoyRocker* joystick = KvJoyRocker::JoyRockerWithCenter(10, engine::Sprite::create(knob_),
                                                             engine::Sprite::create(disc_), pick(2) == 0);
    joystick->setDelegate(this);
    joystick->setPosition(14, 14);
    screen_->addChild(joystick);

    KvTouchLayer* layer = KvTouchLayer::create();
    layer->setContentSize(Size(20, 20));
    layer->setPosition(50, 12);
    // The layer is tied to the tabs, which their own delegate may take off the screen while the
    // layer stays.
    layer->passHandle(tabs_, 4);
    layer->setTouchProtocol(nullptr);
    // The end of a touch replaces the whole screen, this layer included, from within the layer's
    // own handler.
    layer->addTargetWithActionForControlEvents(
        nullptr, [this](engine::Object*, int) { build(); }, KvControlEventTouchEnd);
    layer->addTargetWithActionForControlEvents(
        nullptr, [](engine::Object* sender, int) { static_cast<engine::Node*>(sender)->removeFromParentAndCleanup(true); },
        KvControlEventLongClick);
    screen_->addChild(layer);

    auto* grey = KvGraySprite::create(fill_.c_str());
    grey->setPosition(56, 40);
    screen_->addChild(grey);

    KvTableView* table = KvTableView::create(this, Size(30, 24));
    table->setDelegate(this);
    table->setPosition(2, 24);
    screen_->addChild(table);
    table->reloadData();

    KvGridBox* grid = KvGridBox::create(3, Size(6, 6));
    grid->setAllMargin(1);
    grid->setDataSource(this);
    grid->setDelegate(this);
    grid->setPosition(40, 2);
    screen_->addChild(grid);
    grid->addGrid(6);

    KvScrollView* scroll = KvScrollView::create(Size(20, 10), nullptr);
    // Content larger than the 20 by 10 view leaves room to drag in both directions.
    scroll->setContentSize(Size(60, 40));
    scroll->setPosition(34, 48);
    screen_->addChild(scroll);
  }

  // A table of rows_ rows that recycles its cells; taps reload it, change its length or remove it.
  Size cellSizeForTable(KvTableView*) override { return Size(30, 6); }
  unsigned int numberOfCellsInTableView(KvTableView*) override { return static_cast<unsigned int>(rows_); }
  KvTableViewCell* tableCellAtIndex(KvTableView* table, unsigned int) override {
    // A recycled cell comes first, and a new one is made when none is free. The cells carry
    // nothing that depends on the row, so a reused one needs no resetting.
    KvTableViewCell* cell = table->dequeueCell();
    return cell ? cell : KvTableViewCell::create();
  }
  void tableCellTouched(KvTableView* table, KvTableViewCell* cell) override {
    // 0 reloads, 1 reloads with a new length of 1 to 60, 2 inserts a row and 3 removes the touched
    // one.
    const int what = pick(4);
    if (what == 1) rows_ = 1 + pick(60);
    if (what <= 1) {
      table->reloadData();
    } else if (what == 2) {
      // The count grows before the table is told, so that the data source already answers with the
      // new length when asked. The index is then drawn from the new range: 40 rows become 41 and
      // the new row lands at 0 to 40, the end included.
      ++rows_;
      table->insertCellAtIndex(pick(rows_));
    } else if (rows_ > 1 && cell->getIdx() >= 0) {
      // The count shrinks before the call for the same reason. The condition above keeps at least
      // one row, and skips a cell with a negative index, which names no row.
      --rows_;
      table->removeCellAtIndex(cell->getIdx());
    }
    // Comes last, so the function does not use the table after it may have been removed.
    if (pick(15) == 0) table->removeFromParentAndCleanup(true);
  }

  engine::Node* cellFromGrid(KvGridBox*, int, const Size& size) override {
    engine::Node* cell = engine::Node::create();
    cell->setContentSize(size);
    cell->retain();  // the grid takes this reference
    return cell;
  }
  void didClickItem(KvGridBox* grid, int) override {
    // The three draws are independent, so one click may reload the grid, shorten it and take it
    // off the screen in a single call.
    if (pick(3) == 0) grid->reloadGridBox();
    if (pick(6) == 0) grid->removeGrid(1);
    if (pick(20) == 0) grid->removeFromParentAndCleanup(true);
  }

  void didSelControl(KvTabView* view, int) override {
    // This removes the tab that is selected, so the view has to settle its selection again while
    // it is still reporting.
    if (pick(10) == 0) view->removeControl(view->getSelControl());
    if (pick(25) == 0) view->removeFromParentAndCleanup(true);
  }
  void rockerDirection(KvJoyRocker* joystick, int) override {
    // Far rarer than the other removals because a held joystick reports on every frame and would
    // otherwise vanish almost at once.
    if (pick(200) == 0) joystick->removeFromParentAndCleanup(true);
  }
  void rockerFinish(KvJoyRocker*) override {
    if (pick(4) == 0) build();
  }

  // Gives 0 to n - 1, so pick(4) == 0 is true about one time in four. n must be at least 1,
  // because the distribution needs a lower bound no greater than its upper one.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // Touches and handlers draw from this one generator, so one more or one fewer callback changes
  // everything that follows in the run.
  std::mt19937 rng_;
  // Not retained: the stage holds the screen. The pointer has to be cleared when the screen is
  // removed outside build(), or the next build() would use a dead node.
  engine::Node* screen_ = nullptr;
  // Used within build() right after it is set. Later it may be stale, since the tabs can be
  // removed on their own.
  KvTabView* tabs_ = nullptr;
  int builds_ = 0;
  // Kept across rebuilds and seeds, so a new table starts with the length that earlier taps left.
  int rows_ = 40;
  std::string fill_, knob_, disc_;
};

TEST_F(Storm, EveryControlSurvivesHandlersThatRemoveOrRebuild) {
  for (unsigned seed : {1u, 7u, 2024u}) {
    rng_.seed(seed);
    build();
    // Moved is listed twice, so two touches in five are moves. Phases are drawn without regard to
    // order, so a finger may end without having begun, or begin twice.
    const engine::TouchPhase phases[] = {engine::TouchPhase::Began, engine::TouchPhase::Moved,
                                         engine::TouchPhase::Moved, engine::TouchPhase::Ended,
                                         engine::TouchPhase::Cancelled};
    for (int step = 0; step < 4000; ++step) {
      // The compiler chooses the order in which these arguments draw their numbers, so a seed
      // repeats its storm within one build but may give another one with a different compiler.
      touch(phases[pick(5)], static_cast<float>(pick(64)), static_cast<float>(pick(64)), 1 + pick(3));
      // About one step in four draws a frame, so several touches can fall between two frames. A
      // frame lasts 0 to 0.55 seconds, which also gives timed events such as the long click a
      // chance to come due.
      if (pick(4) == 0) frame(0.05f * pick(12));
    }
    // Lifts the fingers the storm left down, so they do not carry over into the next seed. The
    // screen is looked at afterwards, because a cancel may end a joystick touch and rebuild it.
    for (int id = 1; id <= 3; ++id) touch(engine::TouchPhase::Cancelled, 0, 0, id);
    frame();
    EXPECT_GT(builds_, 1) << seed;
    // Whatever was removed, a tab view that is still there shows at most one selected tab.
    engine::Array* children = screen_->getChildren();
    for (unsigned i = 0; children && i < children->count(); ++i) {
      if (auto* view = dynamic_cast<KvTabView*>(children->objectAtIndex(i))) {
        int selected = 0;
        for (unsigned t = 0; t < view->getControlCount(); ++t) selected += view->getControl(t)->isSelected() ? 1 : 0;
        EXPECT_LE(selected, 1) << seed;
      }
    }
    // The screen goes and its pointer is cleared, so that the next seed's build() does not try to
    // remove it again.
    screen_->removeFromParentAndCleanup(true);
    screen_ = nullptr;
    frame();
  }
}

}  // namespace
