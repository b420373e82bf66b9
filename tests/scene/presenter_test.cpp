/*
 * Drives game scenes through the presenter and the scene manager, partly from C++ and partly from
 * Lua, and checks what is on screen, who owns it and which script handlers run. A scene is created
 * under a context name, kept by the manager if added there, and placed under the root scene by
 * switchTo. Lua handlers append to the global `events`, which the tests read back as one string.
 * Objects start out owned by the autorelease pool, so tests call frame() where they want only the
 * lasting owners left, and avoid it where they count the pool's claim.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/script/LuaStack.h"
#include "framework/orvane/game/KvGameScene.h"
#include "framework/orvane/game/KvGameSceneMgr.h"
#include "framework/orvane/net/KvGameSimulator.h"
#include "tests/scene/SceneFixture.h"

namespace {

using engine::Node;
using engine::TouchPhase;

// Scene handlers that log "<context><kind>" and whether the raw pointer is the scene of that name.
const char kRecorder[] =
    "events = {}\n"
    "function record(p, kind, context)\n"
    "  local same = tolua.cast(p, 'KvGameScene') == _G[context]\n"
    "  events[#events + 1] = context .. kind .. (same and '' or '?')\n"
    "end\n"
    "function watch(scene)\n"
    "  scene:addSceneEventHandler(SceneEventEnter, record)\n"
    "  scene:addSceneEventHandler(SceneEventExit, record)\n"
    "  return scene\n"
    "end\n";

// Loads the recorder into each new script state. `record` looks a scene up as the global named
// after its context and adds a '?' when the pointer differs, so a watched scene must be stored in
// a global of that very name.
class Presenter : public kvtest::SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    run(kRecorder);
  }
  // Entries read as context plus kind, with 1 for enter and 2 for exit: "a1 a2" means scene a was
  // entered and then left.
  std::string events() { return eval("table.concat(events, ' ')"); }
  // getChildren may be null, which counts as no children. The pointers are not retained, so
  // compare them before anything can free the nodes.
  std::vector<Node*> rootChildren() const {
    std::vector<Node*> out;
    if (root_->getChildren())
      for (engine::Object* o : *root_->getChildren()) out.push_back(static_cast<Node*>(o));
    return out;
  }
};

TEST_F(Presenter, ScenesHaveThreeContainersAtTheirDepths) {
  KvGameScene* scene = KvGameScene::gameSceneWithContext("login");
  ASSERT_NE(scene, nullptr);
  EXPECT_EQ(scene->getContext(), "login");
  EXPECT_EQ(scene->getTouchPriority(), -1);
  EXPECT_TRUE(scene->isTouchEnabled());
  ASSERT_EQ(scene->getChildrenCount(), 3u);

  // Member pointers let one loop check all three containers. The two remove functions are
  // overloads of one name, and the parameter types of these fields pick the right one.
  struct Container {
    const char* name;
    int tag;
    void (KvGameScene::*add)(Node*);
    Node* (KvGameScene::*get)(int) const;
    void (KvGameScene::*removeByTag)(int, bool);
    void (KvGameScene::*removeNode)(Node*, bool);
  };
  const Container containers[] = {
      {"game", TagGameLayer, &KvGameScene::addGameLayer, &KvGameScene::getGameLayerByTag,
       &KvGameScene::removeGameLayer, &KvGameScene::removeGameLayer},
      {"ui", TagUILayer, &KvGameScene::addUILayer, &KvGameScene::getUILayerByTag, &KvGameScene::removeUILayer,
       &KvGameScene::removeUILayer},
      {"dialog", TagDialogLayer, &KvGameScene::addDialogLayer, &KvGameScene::getDialogLayerByTag,
       &KvGameScene::removeDialogLayer, &KvGameScene::removeDialogLayer},
  };
  for (const Container& c : containers) {
    SCOPED_TRACE(c.name);
    Node* container = scene->getChildByTag(c.tag);
    ASSERT_NE(container, nullptr);
    // The tag doubles as the z-order: game 0, UI 1, dialog 2, so dialogs lie over the UI and the
    // UI over the game.
    EXPECT_EQ(container->getZOrder(), c.tag);
    EXPECT_EQ(container->getAnchorPoint(), engine::Point(0.5f, 0.5f));
    Node* a = Node::create();
    // Only `a` gets a tag. It is removed by tag and `b` by pointer, so the final count of 0 needs
    // both overloads to work.
    a->setTag(7);
    Node* b = Node::create();
    (scene->*c.add)(a);
    (scene->*c.add)(b);
    EXPECT_EQ(a->getParent(), container);
    EXPECT_EQ((scene->*c.get)(7), a);
    (scene->*c.removeByTag)(7, true);
    EXPECT_EQ((scene->*c.get)(7), nullptr);
    (scene->*c.removeNode)(b, true);
    EXPECT_EQ(container->getChildrenCount(), 0u);
  }
  // Drops anything logged while the containers were tested, so the single line expected below can
  // only come from the null context.
  log_.clear();
  EXPECT_EQ(KvGameScene::gameSceneWithContext(nullptr), nullptr);
  EXPECT_EQ(log_.lines().size(), 1u) << "a null context is one failed check";
}

TEST_F(Presenter, SwitchingLeavesOneSceneInTheRootAndKeepsTheOthers) {
  KvGameScene* a = presenter_->addAndGetScene("a");
  KvGameScene* b = presenter_->addAndGetScene("b");
  // This child marks scene a: finding it again after the round trip shows the scene came back with
  // its contents and was not rebuilt.
  a->addUILayer(Node::create());
  presenter_->switchTo(a);
  frame();  // only their owners keep them from here on
  EXPECT_EQ(presenter_->switchTo("b"), b);
  EXPECT_EQ(rootChildren(), std::vector<Node*>{b});
  EXPECT_EQ(b->getZOrder(), 2);
  EXPECT_EQ(a->getParent(), nullptr);
  // Scene a has left the root and the pool holds nothing for it, so only the manager's claim
  // carries it through this frame.
  frame();
  EXPECT_EQ(presenter_->switchTo("a"), a);
  EXPECT_EQ(rootChildren(), std::vector<Node*>{a});
  EXPECT_EQ(a->getChildByTag(TagUILayer)->getChildrenCount(), 1u);

  // An unknown context gives null and changes nothing: a stays current and stays in the root.
  EXPECT_EQ(presenter_->switchTo("never added"), nullptr);
  EXPECT_EQ(presenter_->getCrtScene(), a);
  EXPECT_EQ(rootChildren(), std::vector<Node*>{a});
}

// The scene being left gets its exit before the new one gets its enter. The three switches log a1,
// then a2 b1, then b2 a1. The handler added for kind 3 would log "kind 3", and its absence shows
// it is not called.
TEST_F(Presenter, EnterAndExitHandlersGetTheSceneTheirKindAndTheContext) {
  run("a = watch(presenter:addAndGetScene('a'))\n"
      "b = watch(presenter:addAndGetScene('b'))\n"
      "b:addSceneEventHandler(3, function() events[#events + 1] = 'kind 3' end)\n"
      "presenter:switchTo(a)\n"
      "presenter:switchTo('b')\n"
      "presenter:switchTo(a)\n");
  EXPECT_EQ(events(), "a1 a2 b1 b2 a1");
  EXPECT_EQ(eval("presenter:getCrtScene():getContext() .. SceneEventEnter .. SceneEventExit"), "a12");
}

TEST_F(Presenter, SceneHandlersAreFreedWhenReplacedOrWithTheirScene) {
  run("function first() events[#events + 1] = 'first' end\n"
      "function second() events[#events + 1] = 'second' end");
  // Two handles on the same Lua function get separate registrations, so freeing the enter handler
  // must leave the exit handler registered.
  engine::ScriptHandler enter = heldHandlerOf("first"), exit = heldHandlerOf("first");
  // The numbers are copied out first because the handles are moved into the scene below and can no
  // longer be asked.
  const int replacedEnter = enter.get(), replacedExit = exit.get();
  KvGameScene* scene = presenter_->addAndGetScene("handlers");
  scene->addSceneEventHandler(SceneEventEnter, std::move(enter));
  scene->addSceneEventHandler(SceneEventExit, std::move(exit));
  scene->addSceneEventHandler(SceneEventEnter, heldHandlerOf("second"));
  // No frame has run since the replacement, so the old handler is freed by addSceneEventHandler
  // itself and not by a later cleanup.
  EXPECT_FALSE(isRegistered(replacedEnter));
  EXPECT_TRUE(isRegistered(replacedExit)) << "the exit handler is its own";
  scene->addSceneEventHandler(SceneEventExit, heldHandlerOf("second"));
  EXPECT_FALSE(isRegistered(replacedExit));
  engine::ScriptHandler unknownKind = heldHandlerOf("first");
  const int refused = unknownKind.get();
  // The scene takes over the handle even for a kind it does not know, and must free it then;
  // keeping it would leave a registration nobody can reach.
  scene->addSceneEventHandler(3, std::move(unknownKind));
  EXPECT_FALSE(isRegistered(refused)) << "a handler of no kind is not kept";
  presenter_->switchTo(scene);
  presenter_->switchTo(presenter_->addAndGetScene("next"));
  // One "second" comes from entering the scene and one from leaving it for "next". A "first" would
  // mean a replaced handler was still in use.
  EXPECT_EQ(events(), "second second");
  // A scene's own handlers go with it.
  run("function third() end");
  engine::ScriptHandler held = heldHandlerOf("third");
  const int own = held.get();
  // The new scene is neither retained nor added anywhere, so the pool is its only owner. It lives
  // until frame() drains the pool and then takes its handler with it.
  KvGameScene::gameSceneWithContext("short-lived")->addSceneEventHandler(SceneEventExit, std::move(held));
  EXPECT_TRUE(isRegistered(own));
  frame();
  EXPECT_FALSE(isRegistered(own));
}

// Adding a second scene under a context already in use leaves the first in place, both when asked
// of the manager directly and through the presenter.
TEST_F(Presenter, TheFirstSceneOfAContextIsKept) {
  KvGameSceneMgr* mgr = KvGameSceneMgr::gameSceneMgr();
  KvGameScene* first = KvGameScene::gameSceneWithContext("x");
  KvGameScene* second = KvGameScene::gameSceneWithContext("x");
  mgr->addGameScene(first);
  mgr->addGameScene(second);
  EXPECT_EQ(mgr->getGameScene("x"), first);
  // One claim is the pool's and one the manager's; `second` has only the pool's. No frame may run
  // before these checks, as it would drain the pool and change the counts.
  EXPECT_EQ(first->retainCount(), 2u);
  EXPECT_EQ(second->retainCount(), 1u) << "the second scene is not kept";
  EXPECT_EQ(mgr->getGameScene("y"), nullptr);
  mgr->removeGameSceneWithContext("x");
  EXPECT_EQ(mgr->getGameScene("x"), nullptr);
  EXPECT_EQ(first->retainCount(), 1u);

  KvGameScene* kept = presenter_->addAndGetScene("login");
  presenter_->addAndGetScene("login");
  EXPECT_EQ(presenter_->switchTo("login"), kept);
}

// Switching to the scene already shown still leaves and enters it. For a scene without the
// manager's claim this is the risky case: dropping it from the root before taking hold of it again
// could destroy it halfway.
TEST_F(Presenter, SwitchingToTheCurrentSceneRunsExitThenEnterAndKeepsIt) {
  // One scene only the root scene holds, one the scene manager holds as well.
  run("solo = watch(KvGameScene:gameSceneWithContext('solo'))\n"
      "kept = watch(presenter:addAndGetScene('kept'))\n");
  for (const char* name : {"solo", "kept"}) {
    SCOPED_TRACE(name);
    // The first switch logs events of its own, such as "solo2 kept1" in the second round, so the
    // log is emptied before the switch under test.
    run(std::string("presenter:switchTo(") + name + "); events = {}");
    frame();
    auto* scene = presenter_->getCrtScene();
    // Taken after a frame, so the pool's claim from creation is not counted. The repeated switch
    // must neither add an owner nor lose one.
    unsigned int owners = scene->retainCount();
    run(std::string("presenter:switchTo(") + name + ")");
    EXPECT_EQ(events(), std::string(name) + "2 " + name + "1");
    EXPECT_EQ(rootChildren(), std::vector<Node*>{scene});
    frame();
    EXPECT_EQ(scene->retainCount(), owners);
  }
}

TEST_F(Presenter, AScriptTakingTheCurrentSceneOutOfTheRootLeavesNoDanglingScene) {
  run("gone = watch(KvGameScene:gameSceneWithContext('gone'))\n"
      "presenter:switchTo(gone)\n");
  frame();
  run("gone:removeFromParentAndCleanup(true)");
  frame();
  EXPECT_EQ(eval("presenter:getCrtScene():getContext()"), "gone");
  // The root has let go and the pool is drained, so a single claim is left, and it is what keeps
  // getCrtScene() from returning a freed scene.
  EXPECT_EQ(presenter_->getCrtScene()->retainCount(), 1u);
  run("next = watch(presenter:addAndGetScene('next'))\n"
      "presenter:switchTo(next)\n");
  EXPECT_EQ(rootChildren().size(), 1u);
  // "gone2" appears once over the removal and the later switch together, so the scene is not left
  // twice.
  EXPECT_EQ(events(), "gone1 gone2 next1");
}

// A script's own scene or layer that native code also holds outlives the script's reference: the
// collector and delete drop that reference instead of destroying what the scene graph still uses.
TEST_F(Presenter, ScriptMadeNodesLiveWhileTheSceneGraphHoldsThem) {
  // Node 41 comes from new_local and is left to the collector; node 42 comes from new and is
  // deleted by hand. Both are under `host` by then, so losing the script's claim must not destroy
  // them. `early` has no parent and covers a delete with no other owner. The collector runs twice
  // because Lua finalizes a userdata in one cycle and frees its memory in a later one.
  run("host = presenter:addAndGetScene('host')\n"
      "presenter:switchTo(host)\n"
      "local kept = KvGameScene:new_local()\n"
      "kept:init()\n"
      "kept:setTag(41)\n"
      "host:addChild(kept)\n"
      "local layer = KvGameScene:new()\n"
      "layer:init()\n"
      "layer:setTag(42)\n"
      "host:addChild(layer)\n"
      "layer:delete()\n"
      "local early = KvGameScene:new_local()\n"
      "early:delete()\n"
      "kept, layer = nil, nil\n"
      "collectgarbage(); collectgarbage()");
  frame();
  // 41 + 42 = 83 needs both nodes to be found and usable; a missing one would be nil and raise a
  // Lua error.
  EXPECT_EQ(eval("host:getChildByTag(41):getTag() + host:getChildByTag(42):getTag()"), "83");
  run("host:getChildByTag(41):removeFromParentAndCleanup(true)\n"
      "host:getChildByTag(42):removeFromParentAndCleanup(true)");
}

// The handler returns the global `answer`, read afresh on each call, so the cases can claim or
// decline without registering another handler. It records the phase codes 0 began, 1 moved, 2
// ended and 3 cancelled.
TEST_F(Presenter, SceneTouchesGoToTheScriptTouchHandler) {
  run("seen = {}; answer = false\n"
      "scene = presenter:addAndGetScene('touch')\n"
      "scene:registerScriptTouchHandler(function(code) seen[#seen + 1] = code; return answer end)\n"
      "presenter:switchTo(scene)\n");
  struct Case {
    const char* name;
    bool answer;
    TouchPhase last;
    const char* seen;
    bool taken;
  };
  const Case cases[] = {
      {"declined at began: nothing follows", false, TouchPhase::Ended, "0", false},
      {"claimed", true, TouchPhase::Ended, "0 1 2", true},
      {"claimed then cancelled", true, TouchPhase::Cancelled, "0 1 3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(std::string("seen = {}; answer = ") + (c.answer ? "true" : "false"));
    // Moved and the last phase are sent in every case, even after a refusal. A declined touch must
    // therefore leave just "0", which shows the dispatcher drops the rest.
    EXPECT_EQ(touch(TouchPhase::Began), c.taken);
    touch(TouchPhase::Moved);
    touch(c.last);
    EXPECT_EQ(eval("table.concat(seen, ' ')"), c.seen);
  }
}

TEST_F(Presenter, ScriptsSeeTheSceneClassesConstantsAndTheSimulatorsPresenter) {
  // Pins the numbers scripts see. The event logs in the tests above depend on enter being 1 and
  // exit 2.
  EXPECT_EQ(eval("table.concat({GameSimulatorSlaveTag, Current_GameSceneTag, TagGameLayer, TagUILayer,"
                 " TagDialogLayer, SceneEventEnter, SceneEventExit}, ',')"),
            "1,2,0,1,2,1,2");
  EXPECT_EQ(eval("tolua.type(RTLayer:create().__KvTouchDelegate__)"), "KvTouchDelegate");
  EXPECT_EQ(eval("type(KvTouchProtocol.singleTouch) .. type(KvTouchProtocol.longTouch)"), "functionfunction");
  EXPECT_EQ(eval("KvGameSceneMgr:gameSceneMgr():getGameScene('none')"), "nil");

  run("simulator = KvGameSimulator:sharedGameSimulator()\n"
      "shared = simulator:getGamePresenter()\n"
      "before = simulator:getPresenterScene()\n"
      "shared:replaceScene(Director:getInstance():getRunningScene())\n");
  EXPECT_EQ(eval("tolua.type(shared)"), "KvGamePresenter");
  // The fixture has already given root_ to its own presenter, so nil here shows that the
  // simulator's presenter is a different object with no scene yet.
  EXPECT_EQ(eval("before"), "nil");
  EXPECT_EQ(eval("simulator:getPresenterScene() == Director:getInstance():getRunningScene()"), "true");
  // The fixture's TearDown does not purge the simulator, whose presenter was just given the
  // running scene, so it is ended here before the director goes.
  KvGameSimulator::purgeGameSimulator();
}

}  // namespace
