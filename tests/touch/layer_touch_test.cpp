/*
 * Checks how layers and menus use the touch dispatcher: when a layer is registered, how its script
 * handler's answer becomes a claim, and how a menu turns a touch into the activation of an item.
 * The base fixture starts a scene, because layers are only heard while running, and each test adds
 * its nodes to it. Touches go in through the shared touch fixture and results come back as strings
 * in events. The menu fixture builds on the layer one and adds a menu with a single item of known
 * bounds.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"
#include "engine/scene/Scene.h"
#include "tests/touch/TouchFixture.h"

namespace {

using engine::Layer;
using engine::Menu;
using engine::TouchPhase;
using Events = std::vector<std::string>;

class LayerTouches : public kvtest::TouchTest {
 protected:
  // A running scene to put layers into (the frame that starts it drains the autorelease pool).
  void SetUp() override {
    scene_ = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene_);
    // Running the frame here means the pool is drained before a test creates its layers, so that
    // drain cannot release them.
    engine::Director::getInstance()->mainLoop(0.f);
  }
  engine::Scene* stage() { return scene_; }
  // A script-like handler that records "code@x,y" and answers `answer` at began.
  void recordScriptTouches(Layer* layer, int answer) {
    // Each call registers a new handler on the layer, so a loop can change the answer from case to
    // case. The codes are 0 began, 1 moved, 2 ended and 3 cancelled. Coordinates are cut to whole
    // numbers to make the strings exact.
    layer->registerScriptTouchHandler([this, answer](int code, engine::Touch* t) {
      events.push_back(std::to_string(code) + "@" + std::to_string(static_cast<int>(t->getLocation().x)) + "," +
                       std::to_string(static_cast<int>(t->getLocation().y)));
      return code == 0 ? answer : 0;
    });
  }
  engine::Scene* scene_ = nullptr;
};

TEST_F(LayerTouches, RegisteredOnlyWhileRunningWithTouchesEnabled) {
  Layer* layer = Layer::create();
  layer->setTouchEnabled(true);
  EXPECT_FALSE(dispatcher()->isRegistered(layer)) << "not running yet";
  // Taken before the layer enters the scene, so it includes neither the parent's reference nor the
  // dispatcher's.
  const unsigned int references = layer->retainCount();
  stage()->addChild(layer);
  EXPECT_TRUE(dispatcher()->isRegistered(layer));
  layer->setTouchEnabled(false);
  EXPECT_FALSE(dispatcher()->isRegistered(layer));
  layer->setTouchEnabled(true);
  EXPECT_TRUE(dispatcher()->isRegistered(layer));
  // Keeps the layer alive while it is out of the scene. After the removal the count must be the
  // earlier one plus this reference; a higher one would mean the parent or the dispatcher still
  // held the layer.
  layer->retain();
  layer->removeFromParentAndCleanup(true);
  EXPECT_FALSE(dispatcher()->isRegistered(layer));
  EXPECT_EQ(layer->retainCount(), references + 1) << "the dispatcher gave its reference back";
  stage()->addChild(layer);
  EXPECT_TRUE(dispatcher()->isRegistered(layer)) << "registers again on re-entering";
  layer->release();
}

TEST_F(LayerTouches, ScriptHandlerGetsCodesAndClaimsWithItsBeganAnswer) {
  struct Case {
    const char* name;
    int answer;
    TouchPhase last;
    Events expected;
  };
  const Case cases[] = {
      {"claimed and ended", 1, TouchPhase::Ended, {"0@10,20", "1@12,22", "2@12,22"}},
      {"claimed and cancelled", 1, TouchPhase::Cancelled, {"0@10,20", "1@12,22", "3@12,22"}},
      {"refused at began", 0, TouchPhase::Ended, {"0@10,20"}},
  };
  Layer* layer = Layer::create();
  layer->setTouchEnabled(true);
  stage()->addChild(layer);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    recordScriptTouches(layer, c.answer);
    // The answer 1 makes the layer claim the touch and handleTouch return true. With 0 the layer
    // hears only began, so the two later phases add nothing.
    EXPECT_EQ(touch(TouchPhase::Began, 1, 10, 20), c.answer != 0);
    touch(TouchPhase::Moved, 1, 12, 22);
    touch(c.last, 1, 12, 22);
    EXPECT_EQ(events, c.expected);
  }
}

TEST_F(LayerTouches, LayersSwallowWhatTheyClaimInPriorityOrder) {
  Layer* back = Layer::create();
  Layer* front = Layer::create();
  back->setTouchEnabled(true);
  front->setTouchEnabled(true);
  // back is added later and would be asked first at equal priority, so it is the priority -1 that
  // puts front ahead.
  front->setTouchPriority(-1);
  stage()->addChild(front);
  stage()->addChild(back);
  back->registerScriptTouchHandler([this](int code, engine::Touch*) {
    events.push_back("back" + std::to_string(code));
    return 1;
  });
  front->registerScriptTouchHandler([this](int code, engine::Touch*) {
    events.push_back("front" + std::to_string(code));
    return 1;
  });
  touch(TouchPhase::Began, 1);
  touch(TouchPhase::Ended, 1);
  EXPECT_EQ(events, (Events{"front0", "front2"}));
  // front stays in the scene with touches enabled. Without a handler it claims nothing and so
  // swallows nothing, which lets the same touch through to back.
  front->unregisterScriptTouchHandler();
  events.clear();
  touch(TouchPhase::Began, 1);
  touch(TouchPhase::Ended, 1);
  EXPECT_EQ(events, (Events{"back0", "back2"})) << "a layer without a handler claims nothing";
}

class MenuTouches : public LayerTouches {
 protected:
  void SetUp() override {
    // Must come first, since the menu is added to the scene made there.
    LayerTouches::SetUp();
    menu_ = Menu::create();
    item_ = engine::Node::create();
    item_->setContentSize(engine::Size(100, 40));
    item_->setPosition(200, 100);  // centred: covers x 150..250, y 80..120
    item_->setTag(5);
    menu_->addChild(item_);
    menu_->setItemActivatedHandler([this](engine::Node* item) { events.push_back("activated " + std::to_string(item->getTag())); });
    stage()->addChild(menu_);
  }
  Menu* menu_ = nullptr;
  engine::Node* item_ = nullptr;
};

// An item is activated only if the touch began on an item and ended, rather than was cancelled, on
// it. (210, 110) lies within the item and (400, 400) does not. In the last case the touch ends on
// the item but began at (10, 10), so the menu never claimed it.
TEST_F(MenuTouches, ActivatesTheItemATouchEndsOn) {
  struct Case {
    const char* name;
    engine::Point down, up;
    TouchPhase last;
    bool claimed;
    Events expected;
  };
  const Case cases[] = {
      {"tap on the item", {200, 100}, {210, 110}, TouchPhase::Ended, true, {"activated 5"}},
      {"slides off the item", {200, 100}, {400, 400}, TouchPhase::Ended, true, {}},
      {"cancelled", {200, 100}, {200, 100}, TouchPhase::Cancelled, true, {}},
      {"misses every item", {10, 10}, {200, 100}, TouchPhase::Ended, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    EXPECT_EQ(touch(TouchPhase::Began, 1, c.down.x, c.down.y), c.claimed);
    EXPECT_EQ(menu_->isTracking(), c.claimed);
    touch(TouchPhase::Moved, 1, c.up.x, c.up.y);
    touch(c.last, 1, c.up.x, c.up.y);
    // Tracking and selection must be gone after each way of finishing, or the next case would
    // start with a menu still following an old touch.
    EXPECT_FALSE(menu_->isTracking());
    EXPECT_EQ(menu_->getSelectedItem(), nullptr);
    EXPECT_EQ(events, c.expected);
  }
}

// Each case turns off just one of the four conditions. All four are set again on every pass, so
// nothing carries over from the case before. In the hidden parent case the menu's own flag is on,
// and it is the scene that is hidden.
TEST_F(MenuTouches, HiddenOrDisabledMenusAndHiddenItemsClaimNothing) {
  struct Case {
    const char* name;
    bool menuVisible, parentVisible, itemVisible, enabled;
  };
  const Case cases[] = {
      {"hidden menu", false, true, true, true},
      {"hidden parent", true, false, true, true},
      {"hidden item", true, true, false, true},
      {"disabled menu", true, true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    menu_->setVisible(c.menuVisible);
    stage()->setVisible(c.parentVisible);
    item_->setVisible(c.itemVisible);
    menu_->setEnabled(c.enabled);
    EXPECT_FALSE(touch(TouchPhase::Began, 1, 200, 100));
    touch(TouchPhase::Ended, 1, 200, 100);
  }
  EXPECT_TRUE(events.empty());
}

// The layer is added after the menu, with z order 10, and would claim the touch. It still hears
// nothing: no "0@200,100" appears, because the menu is asked first and swallows what it claims.
TEST_F(MenuTouches, MenusGoBeforeOrdinaryLayers) {
  Layer* layer = Layer::create();
  layer->setTouchEnabled(true);
  stage()->addChild(layer, 10);
  recordScriptTouches(layer, 1);
  touch(TouchPhase::Began, 1, 200, 100);
  touch(TouchPhase::Ended, 1, 200, 100);
  EXPECT_EQ(events, (Events{"activated 5"}));
}

}  // namespace
