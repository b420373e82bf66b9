/*
 * Exercises the scene tree node: draw order, parent links, enter and exit, scheduling, ownership
 * and coordinate conversion. Most tests build a small tree of recording nodes that append
 * "name.what" entries to one event list inherited from the fixture, then compare that list with
 * the expected order. Since drawing, entering, exiting and ticking all write to the same list, a
 * test clears it before the step it wants to observe. The transform tests use plain nodes and
 * compare points instead.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "tests/core/CoreFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::Node;
using engine::Point;
using engine::Rect;
using engine::Size;
using kvtest::RecordingNode;

class NodeTest : public kvtest::CoreTest {
 protected:
  RecordingNode* node(const std::string& name) { return RecordingNode::create(name, &events); }
  // Visits the tree and returns the order in which nodes drew.
  std::vector<std::string> drawOrder(Node* root) {
    // Dropping earlier entries leaves only what this visit logs, so a test may call this again
    // after changing the tree.
    events.clear();
    root->visit();
    return events;
  }
};

// Children with a negative z draw before their parent's own draw, the others after it, and equal z
// keeps the order of adding. In "z first", b and d (both -1) come first, then root, then c (0) and
// a (2).
TEST_F(NodeTest, ChildrenDrawByZOrderThenArrival) {
  struct Step {
    const char* name;
    int z;
  };
  struct Case {
    const char* title;
    std::vector<Step> adds;
    std::vector<std::string> expected;
  } cases[] = {
      {"arrival breaks ties", {{"a", 0}, {"b", 0}, {"c", 0}}, {"a", "b", "c"}},
      {"z first", {{"a", 2}, {"b", -1}, {"c", 0}, {"d", -1}}, {"b", "d", "root", "c", "a"}},
      {"mixed", {{"a", 1}, {"b", 0}, {"c", 1}, {"d", 0}}, {"b", "d", "a", "c"}},
  };
  for (const auto& c : cases) {
    RecordingNode* root = node("root");
    for (const auto& s : c.adds) root->addChild(node(s.name), s.z);
    std::vector<std::string> expected;
    for (const auto& name : c.expected) expected.push_back(name + ".draw");
    // A row names root only when a negative z puts children ahead of it. In the other rows root
    // draws first, so its entry is added at the front here.
    if (std::find(c.expected.begin(), c.expected.end(), "root") == c.expected.end()) {
      expected.insert(expected.begin(), "root.draw");
    }
    EXPECT_EQ(drawOrder(root), expected) << c.title;
  }
}

TEST_F(NodeTest, ReorderedChildSortsLastAmongItsZ) {
  RecordingNode* root = node("root");
  RecordingNode* a = node("a");
  root->addChild(a, 0);
  root->addChild(node("b"), 0);
  root->addChild(node("c"), 1);
  // The z stays 0, yet the call still counts as a new arrival: a moves behind b but remains ahead
  // of c, whose z is 1.
  root->reorderChild(a, 0);
  EXPECT_EQ(drawOrder(root), (std::vector<std::string>{"root.draw", "b.draw", "a.draw", "c.draw"}));
  a->setZOrder(5);  // through the parent
  EXPECT_EQ(drawOrder(root), (std::vector<std::string>{"root.draw", "b.draw", "c.draw", "a.draw"}));
  EXPECT_EQ(a->getZOrder(), 5);
}

// Only the outer node is hidden. The inner one keeps its own visible flag and is missing from the
// log because the visit does not go below an invisible node.
TEST_F(NodeTest, InvisibleSubtreeIsSkipped) {
  RecordingNode* root = node("root");
  RecordingNode* hidden = node("hidden");
  hidden->addChild(node("inner"));
  root->addChild(hidden);
  hidden->setVisible(false);
  EXPECT_EQ(drawOrder(root), (std::vector<std::string>{"root.draw"}));
}

TEST_F(NodeTest, ChildListIsCreatedOnFirstAddAndFoundByTag) {
  RecordingNode* root = node("root");
  // Before the first add the list is null, not empty, so code that walks the children has to check
  // for null, while the count can be asked for at any time.
  EXPECT_EQ(root->getChildren(), nullptr);
  EXPECT_EQ(root->getChildrenCount(), 0u);
  RecordingNode* tagged = node("tagged");
  root->addChild(node("plain"));
  root->addChild(tagged, 0, 42);
  EXPECT_EQ(root->getChildrenCount(), 2u);
  EXPECT_EQ(root->getChildByTag(42), tagged);
  EXPECT_EQ(root->getChildByTag(7), nullptr);
  EXPECT_EQ(tagged->getParent(), root);
  root->removeChildByTag(42);
  EXPECT_EQ(root->getChildByTag(42), nullptr);
  // The removed node can still be read here because the pool that create put it in has not been
  // drained yet.
  EXPECT_EQ(tagged->getParent(), nullptr);
}

// A refused add writes exactly one log line and changes neither side's links.
TEST_F(NodeTest, RefusedAddsLeaveTheTreeAlone) {
  kvtest::LogCapture capture;
  RecordingNode* root = node("root");
  RecordingNode* child = node("child");
  RecordingNode* grandchild = node("grandchild");
  RecordingNode* other = node("other");
  root->addChild(child);
  child->addChild(grandchild);
  // The last two rows would close a loop: with root below grandchild, a walk from root through
  // child and grandchild would come back to root and not end.
  struct Case {
    const char* title;
    Node* parent;
    Node* child;
  } cases[] = {
      {"null", root, nullptr},
      {"already has a parent", other, grandchild},
      {"itself", root, root},
      {"its own ancestor", grandchild, root},
  };
  for (const auto& c : cases) {
    // The capture keeps the lines of earlier rows, so each row is judged by the growth of the
    // count.
    size_t before = capture.lines().size();
    c.parent->addChild(c.child);
    EXPECT_EQ(capture.lines().size(), before + 1) << c.title;
  }
  EXPECT_EQ(grandchild->getParent(), child);
  EXPECT_EQ(root->getParent(), nullptr);
  EXPECT_EQ(other->getChildrenCount(), 0u);
  EXPECT_EQ(grandchild->getChildrenCount(), 0u);
}

// Each phase runs through the whole subtree, parent before child, before the next phase starts:
// enter for child and leaf, then enterDone for both. Leaving works the same way with exitStart and
// exit.
TEST_F(NodeTest, EnterAndExitReachTheWholeSubtree) {
  RecordingNode* root = node("root");
  RecordingNode* child = node("child");
  child->addChild(node("leaf"));
  // No scene is run here, so the test calls both enter hooks itself. Root then counts as fully
  // entered, and a child added later gets both phases at once.
  root->onEnter();
  root->onEnterTransitionDidFinish();
  events.clear();

  root->addChild(child);  // joins a running tree
  EXPECT_EQ(events, (std::vector<std::string>{"child.enter", "leaf.enter", "child.enterDone", "leaf.enterDone"}));
  EXPECT_TRUE(child->isRunning());
  events.clear();

  // With false the node exits but gets no cleanup entry, so its schedules would be kept for a
  // later return to the tree.
  child->removeFromParentAndCleanup(false);
  EXPECT_EQ(events, (std::vector<std::string>{"child.exitStart", "leaf.exitStart", "child.exit", "leaf.exit"}));
  EXPECT_FALSE(child->isRunning());
  events.clear();

  RecordingNode* kept = node("kept");
  root->addChild(kept);
  events.clear();
  // With true a cleanup entry follows the exit, after both exit phases are through.
  root->removeAllChildrenWithCleanup(true);
  EXPECT_EQ(events, (std::vector<std::string>{"kept.exitStart", "kept.exit", "kept.cleanup"}));
  EXPECT_EQ(root->getChildrenCount(), 0u);
}

TEST_F(NodeTest, RemovalWithCleanupStopsSchedulingButWithoutKeepsIt) {
  engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
  // Each round builds new nodes, so schedules kept by one round cannot affect the answers of the
  // next.
  for (bool cleanup : {true, false}) {
    RecordingNode* root = node("root");
    RecordingNode* child = node("child");
    root->onEnter();
    root->addChild(child);
    child->scheduleUpdate();
    child->schedule(schedule_selector(RecordingNode::tick), 0.5f);
    child->removeFromParentAndCleanup(cleanup);
    EXPECT_EQ(scheduler->isUpdateScheduled(child), !cleanup);
    EXPECT_EQ(child->isScheduled(schedule_selector(RecordingNode::tick)), !cleanup);
    // After the round without cleanup the scheduler still has entries for the child. Removing them
    // ends its hold on the node.
    child->unscheduleAllSelectors();
    root->onExit();
  }
}

// Schedules made before the node runs are registered but paused. Entering resumes them, and
// exiting pauses them again without removing them.
TEST_F(NodeTest, SchedulingWaitsUntilTheNodeRuns) {
  RecordingNode* n = node("n");
  n->scheduleUpdate();
  n->schedule(schedule_selector(RecordingNode::tick));
  engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
  scheduler->update(0.1f);
  EXPECT_TRUE(events.empty());
  n->onEnter();
  // Entering logs an event of its own, which must not mix with the update and tick expected next.
  events.clear();
  scheduler->update(0.1f);
  EXPECT_EQ(events, (std::vector<std::string>{"n.update", "n.tick"}));
  n->onExit();
  events.clear();
  scheduler->update(0.1f);
  EXPECT_TRUE(events.empty());
  // The exit only paused the entries, so cleanup is needed to take them out of the scheduler.
  n->cleanup();
}

TEST_F(NodeTest, UserObjectIsRetainedUntilReplaced) {
  RecordingNode* n = node("n");
  auto* first = new engine::Object();
  auto* second = new engine::Object();
  n->setUserObject(first);
  // One reference comes from new and one from the node. Replacing the object gives the node's
  // reference back, which brings the count to 1.
  EXPECT_EQ(first->retainCount(), 2u);
  n->setUserObject(second);
  EXPECT_EQ(first->retainCount(), 1u);
  int value = 7;
  n->setUserData(&value);
  EXPECT_EQ(n->getUserData(), &value);
  engine::PoolManager::sharedPoolManager()->drain();  // the node dies and lets go
  EXPECT_EQ(second->retainCount(), 1u);
  // The test still owns the creation reference of both objects, so it has to release them itself.
  first->release();
  second->release();
}

// Where the node's own points land in world space, for a table of set-ups.
TEST_F(NodeTest, TransformsTable) {
  // Every row uses a content size of 100 by 100, so an anchor of 0.5 is an offset of 50. "anchor
  // centre" puts local (0, 0) at 10 - 50 = -40 and 20 - 50 = -30. In "scale about anchor" the
  // point (100, 100) lies 50 from the anchor on both axes, which gives 50 * 2 = 100 and 50 * 3 =
  // 150.
  struct Case {
    const char* title;
    Point position;
    Point anchor;
    bool ignoreAnchor;
    float scaleX, scaleY, rotation;
    Point local;
    Point world;
  } cases[] = {
      {"translation", {10, 20}, {0, 0}, false, 1, 1, 0, {1, 2}, {11, 22}},
      {"anchor centre", {10, 20}, {0.5f, 0.5f}, false, 1, 1, 0, {0, 0}, {-40, -30}},
      {"anchor ignored", {10, 20}, {0.5f, 0.5f}, true, 1, 1, 0, {0, 0}, {10, 20}},
      {"scale about anchor", {0, 0}, {0.5f, 0.5f}, false, 2, 3, 0, {100, 100}, {100, 150}},
      {"rotation is clockwise", {0, 0}, {0, 0}, false, 1, 1, 90, {1, 0}, {0, -1}},
      {"rotate about centre", {50, 50}, {0.5f, 0.5f}, false, 1, 1, 180, {0, 0}, {100, 100}},
  };
  for (const auto& c : cases) {
    Node* n = Node::create();
    n->setContentSize(Size(100, 100));
    n->setAnchorPoint(c.anchor);
    n->ignoreAnchorPointForPosition(c.ignoreAnchor);
    n->setPosition(c.position);
    n->setScaleX(c.scaleX);
    n->setScaleY(c.scaleY);
    n->setRotation(c.rotation);
    Point w = n->convertToWorldSpace(c.local);
    // Rotated rows go through sine and cosine, so the results are compared with a tolerance.
    EXPECT_TRUE(w.fuzzyEquals(c.world, 1e-3f)) << c.title << ": " << w.x << "," << w.y;
    // Converting the result back must give the starting point, which checks the inverse transform
    // on the same row.
    EXPECT_TRUE(n->convertToNodeSpace(w).fuzzyEquals(c.local, 1e-3f)) << c.title;
  }
}

TEST_F(NodeTest, NestedConversionAndBoundingBox) {
  Node* parent = Node::create();
  parent->setPosition(100, 50);
  parent->setScale(2);
  Node* child = Node::create();
  child->setContentSize(Size(10, 20));
  child->setAnchorPoint(Point(0.5f, 0.5f));
  child->setPosition(10, 10);
  parent->addChild(child);
  // child's centre is at (10, 10) in the parent, (120, 70) in the world
  EXPECT_TRUE(child->convertToWorldSpaceAR(Point()).fuzzyEquals(Point(120, 70), 1e-4f));
  EXPECT_TRUE(child->convertToNodeSpaceAR(Point(120, 70)).fuzzyEquals(Point(), 1e-4f));
  // World (100, 50) is the parent's origin. The child's lower left corner is at (10 - 5, 10 - 10)
  // = (5, 0) in the parent, so that origin lies at (-5, 0) in the child.
  EXPECT_TRUE(child->convertToNodeSpace(Point(100, 50)).fuzzyEquals(Point(-5, 0), 1e-4f));
  // The box is in the parent's coordinates, so the parent's scale of 2 does not enlarge it.
  EXPECT_EQ(child->boundingBox(), Rect(5, 0, 10, 20));
  // A quarter turn about the centre (10, 10) swaps the sides: 20 wide and 10 high, from x = 0 and
  // y = 5.
  child->setRotation(90);
  Rect box = child->boundingBox();
  EXPECT_NEAR(box.getMinX(), 0, 1e-4f);
  EXPECT_NEAR(box.getMinY(), 5, 1e-4f);
  EXPECT_NEAR(box.size.width, 20, 1e-4f);
  EXPECT_NEAR(box.size.height, 10, 1e-4f);
}

// Draws record the model-view matrix in effect, so the visit's push/multiply/pop is checked.
class MatrixProbe : public Node {
 public:
  static MatrixProbe* create() { return engine::createInitialized<MatrixProbe>(); }
  void draw() override {
    // While a node draws, the top of the stack includes its own transform, so its local origin
    // maps to where the node stands in the world.
    seen = engine::Director::getInstance()->getModelViewStack().top().transformPoint(Point(0, 0));
  }
  Point seen;
};

TEST_F(NodeTest, VisitAppliesTransformsAndRestoresTheStack) {
  engine::MatrixStack& stack = engine::Director::getInstance()->getModelViewStack();
  Node* root = Node::create();
  root->setPosition(10, 10);
  MatrixProbe* a = MatrixProbe::create();
  a->setPosition(5, 0);
  MatrixProbe* b = MatrixProbe::create();
  b->setPosition(0, 7);
  root->addChild(a);
  a->addChild(b);
  // Each push during the visit needs its pop. A matrix left behind would shift everything drawn
  // afterwards.
  size_t depth = stack.depth();
  root->visit();
  EXPECT_EQ(stack.depth(), depth);
  EXPECT_EQ(a->seen, Point(15, 10));
  // Offsets add up along the chain: a is at 10 + 5 = 15 and 10, and b keeps 15 and adds 7 to reach
  // 17.
  EXPECT_EQ(b->seen, Point(15, 17));
}

}  // namespace
