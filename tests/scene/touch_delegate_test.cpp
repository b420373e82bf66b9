/*
 * Offers one touch to a small node tree through KvTouchDelegate::passMessage and checks who was
 * asked, in what order, and who claimed it. Probe layers write each call to a shared list and
 * claim or decline as told, so the expected list is the path of the walk. Claimed layers and
 * claimed menus are kept in separate arrays inside the delegate. No script state is involved and
 * no frame runs, so autoreleased nodes stay alive until TearDown purges the pool.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "framework/orvane/game/KvTouchDelegate.h"
#include "tests/support/LogCapture.h"

namespace {

using Events = std::vector<std::string>;
using engine::Layer;
using engine::Node;

// A touch-enabled layer that records what it is asked and claims when told to.
class Probe : public Layer {
 public:
  // The caller gets no ownership: the pool, and any parent the probe is added to, keep it alive.
  // `events` is only pointed to and must outlive the probe.
  static Probe* make(const std::string& name, Events* events, bool claims) {
    auto* p = new Probe();
    p->init();
    p->autorelease();
    p->name_ = name;
    p->events_ = events;
    p->claims = claims;
    p->setTouchEnabled(true);
    return p;
  }
  bool ccTouchBegan(engine::Touch*, engine::TouchEvent*) override {
    events_->push_back(name_ + ".began");
    // Runs before the answer is returned, so a test can change the tree, or `claims` itself, in
    // the middle of the walk.
    if (onBegan) onBegan();
    return claims;
  }
  void ccTouchCancelled(engine::Touch*, engine::TouchEvent*) override { events_->push_back(name_ + ".cancelled"); }

  bool claims = false;
  std::function<void()> onBegan;

 private:
  std::string name_;
  Events* events_ = nullptr;
};

class PassMessage : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_ = Node::create();
    parent_->retain();
    touch_ = new engine::Touch(1);
    touch_->setLocation(engine::Point(10, 10));
  }
  void TearDown() override {
    parent_->release();
    touch_->release();
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
  }
  bool pass() { return delegate_.passMessage(parent_, touch_, &began_); }
  // Null unless exactly one node is claimed, so a second claim fails the comparison just as a
  // missing one does.
  Node* onlyClaimed() const {
    engine::Array* nodes = delegate_.getClaimedNodes();
    return nodes->count() == 1 ? static_cast<Node*>(nodes->objectAtIndex(0)) : nullptr;
  }

  Events events;
  Node* parent_ = nullptr;
  engine::Touch* touch_ = nullptr;
  engine::TouchEvent began_{engine::TouchPhase::Began};
  KvTouchDelegate delegate_{nullptr};
  kvtest::LogCapture log_;
};

TEST_F(PassMessage, BaseDelegateNeverClaims) { EXPECT_FALSE(delegate_.byTouchBegan(touch_, &began_)); }

// `back` claims in every case, so pass() is true throughout and the event list tells the cases
// apart. When the front layer declines, both are asked; when it is hidden or not touch enabled, it
// is not asked at all.
TEST_F(PassMessage, FrontMostVisibleTakerClaimsAlone) {
  struct Case {
    const char* name;
    bool frontClaims, frontVisible, frontEnabled;
    Events expected;
    const char* claimer;  // null: nothing claimed
  };
  const Case cases[] = {
      {"front takes it", true, true, true, {"front.began"}, "front"},
      {"front declines", false, true, true, {"front.began", "back.began"}, "back"},
      {"front hidden", true, false, true, {"back.began"}, "back"},
      {"front not touch enabled", true, true, false, {"back.began"}, "back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    parent_->removeAllChildren();
    // Added front first: the walk goes by z-order, not by arrival.
    Probe* front = Probe::make("front", &events, c.frontClaims);
    Probe* back = Probe::make("back", &events, true);
    parent_->addChild(front, 1);
    parent_->addChild(back, 0);
    front->setVisible(c.frontVisible);
    front->setTouchEnabled(c.frontEnabled);
    EXPECT_TRUE(pass());
    EXPECT_EQ(events, c.expected);
    EXPECT_EQ(onlyClaimed(), std::string(c.claimer) == "front" ? front : back);
  }
}

// `inner` sits inside `front` and is asked first; its claim ends the walk, so neither `front` nor
// `back` is logged. With `front` hidden, `inner` is skipped too, although its own visible flag is
// still set.
TEST_F(PassMessage, DescendantsComeBeforeTheirLayerAndHiddenSubtreesAreSkipped) {
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "visible" : "hidden");
    events.clear();
    parent_->removeAllChildren();
    Probe* back = Probe::make("back", &events, true);
    Probe* front = Probe::make("front", &events, true);
    front->addChild(Probe::make("inner", &events, true));
    parent_->addChild(back, 0);
    parent_->addChild(front, 1);
    front->setVisible(visible);
    EXPECT_TRUE(pass());
    EXPECT_EQ(events, visible ? Events{"inner.began"} : Events{"back.began"});
  }
}

TEST_F(PassMessage, ClaimsOfAnEarlierTouchAreForgotten) {
  Probe* only = Probe::make("only", &events, true);
  parent_->addChild(only);
  EXPECT_TRUE(pass());
  only->claims = false;
  // The same delegate is used twice. The second pass has to start with an empty list, or the claim
  // left by the first would still be counted.
  EXPECT_FALSE(pass()) << "the first touch's claim made the second look claimed";
  EXPECT_EQ(delegate_.getClaimedNodes()->count(), 0u);
}

TEST_F(PassMessage, ChildrenMayBeRemovedWhileTheyAreAsked) {
  Probe* front = Probe::make("front", &events, false);
  Probe* back = Probe::make("back", &events, false);
  parent_->addChild(back, 0);
  parent_->addChild(front, 1);
  // Empties the parent while its children are being walked. `back` must still be asked afterwards,
  // so the walk cannot depend on the parent's live child list. The pool keeps both probes alive
  // here.
  front->onBegan = [this] { parent_->removeAllChildren(); };
  EXPECT_FALSE(pass());
  EXPECT_EQ(events, (Events{"front.began", "back.began"}));
  EXPECT_EQ(parent_->getChildrenCount(), 0u);
}

TEST_F(PassMessage, MenusAreKeptApartAndCancellingForgetsEverything) {
  engine::Menu* menu = engine::Menu::create();
  Node* item = Node::create();
  // Gives the item an area for the touch at (10, 10) to hit; the menu claims through it.
  item->setContentSize(engine::Size(100, 100));
  menu->addChild(item);
  parent_->addChild(menu);
  ASSERT_TRUE(pass());
  EXPECT_EQ(delegate_.getClaimedMenus()->count(), 1u);
  EXPECT_EQ(delegate_.getClaimedNodes()->count(), 0u);
  EXPECT_TRUE(menu->isTracking());

  // A claimed layer as well, as if a second root had been offered the touch.
  delegate_.getClaimedNodes()->addObject(Probe::make("layer", &events, true));
  engine::TouchEvent cancelled(engine::TouchPhase::Cancelled);
  delegate_.byTouchCancelled(touch_, &cancelled);
  EXPECT_FALSE(menu->isTracking());
  // Cancelling reaches the layer as ccTouchCancelled and makes the menu stop tracking, and
  // afterwards both lists are empty, so nothing carries over to the next touch.
  EXPECT_EQ(events, (Events{"layer.cancelled"}));
  EXPECT_EQ(delegate_.getClaimedMenus()->count(), 0u);
  EXPECT_EQ(delegate_.getClaimedNodes()->count(), 0u);
}

}  // namespace
