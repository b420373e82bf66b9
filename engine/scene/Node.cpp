/*
 * Implements a scene-graph node that keeps children, a cached 2D transform and links to a
 * scheduler and an action manager. Transform setters store values and mark the matrix dirty, and
 * it is rebuilt when next asked for. Drawing enters through visit, which pushes the model-view
 * matrix, applies the transform, sorts the children if needed and draws the tree in z-order.
 * Joining or leaving a running parent drives the enter and exit hooks, which resume or pause
 * scheduling and actions. Objects the node owns are reference counted, while parent_ is a plain
 * pointer cleared on detaching.
 */
#include "engine/scene/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/Action.h"
#include "engine/actions/ActionManager.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/director/Scheduler.h"
#include "engine/gl/GLProgram.h"
#include "engine/math/MatrixStack.h"

namespace engine {

namespace {
// Shared by all nodes so that sibling order is decided by when a node was added or re-ordered.
unsigned int g_globalOrderOfArrival = 1;
constexpr float kRadiansPerDegree = 3.14159265358979323846f / 180.f;
}  // namespace

Node* Node::create() { return createInitialized<Node>(); }

// Both services are retained here and released in the destructor, so neither pointer is null
// during the node's life and the methods below use them unchecked.
Node::Node() {
  Director* director = Director::getInstance();
  scheduler_ = director->getScheduler();
  scheduler_->retain();
  actionManager_ = director->getActionManager();
  actionManager_->retain();
}

Node::~Node() {
  if (shaderProgram_) shaderProgram_->release();
  if (userObject_) userObject_->release();
  if (children_) {
    // A child that someone else still holds outlives this node, so its plain parent pointer is
    // cleared before the array goes.
    for (Object* o : children_->data()) static_cast<Node*>(o)->parent_ = nullptr;
    children_->release();
  }
  actionManager_->release();
  scheduler_->release();
}

bool Node::init() { return true; }

// For a 480 by 320 window the anchor becomes (240, 160) in points, so scaling and rotation pivot
// on the centre while position (0, 0) still puts the corner at the parent's origin.
void Node::makeScreenSized() {
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(Point(0.5f, 0.5f));
  setContentSize(Director::getInstance()->getWinSize());
}

void Node::setZOrder(int zOrder) {
  // With a parent the change goes through reorderChild, which also marks the parent's list for
  // sorting. Without one the value just waits, and addChild(child) picks it up.
  if (parent_) {
    parent_->reorderChild(this, zOrder);
  } else {
    zOrder_ = zOrder;
  }
}

void Node::setPosition(const Point& position) {
  position_ = position;
  markTransformDirty();
}

void Node::setAnchorPoint(const Point& anchorPoint) {
  if (anchorPoint == anchorPoint_) return;
  anchorPoint_ = anchorPoint;
  // Kept in step with both inputs: this setter and setContentSize each recompute it. A 200 by 100
  // node anchored at (0.5, 0.5) gets (100, 50).
  anchorPointInPoints_ = Point(contentSize_.width * anchorPoint.x, contentSize_.height * anchorPoint.y);
  markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
  ignoreAnchorPointForPosition_ = ignore;
  markTransformDirty();
}

void Node::setContentSize(const Size& size) {
  if (size == contentSize_) return;
  contentSize_ = size;
  anchorPointInPoints_ = Point(size.width * anchorPoint_.x, size.height * anchorPoint_.y);
  markTransformDirty();
}

void Node::setScale(float scale) {
  scaleX_ = scaleY_ = scale;
  markTransformDirty();
}

void Node::setScaleX(float scaleX) {
  scaleX_ = scaleX;
  markTransformDirty();
}

void Node::setScaleY(float scaleY) {
  scaleY_ = scaleY;
  markTransformDirty();
}

void Node::setRotation(float rotation) {
  rotation_ = rotation;
  markTransformDirty();
}

void Node::setUserObject(Object* userObject) {
  // Retaining the new object before releasing the old one keeps it alive when both are the same
  // object.
  if (userObject) userObject->retain();
  if (userObject_) userObject_->release();
  userObject_ = userObject;
}

// The shorter overloads pass the child's stored z-order and tag on to the virtual three-argument
// version, so an override of that one sees these calls too. A null child gets placeholder values
// and is refused there.
void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

void Node::addChild(Node* child, int zOrder) { addChild(child, zOrder, child ? child->tag_ : kNodeTagInvalid); }

void Node::addChild(Node* child, int zOrder, int tag) {
  // The last check walks up from this node. Accepting a child found on that path would close a
  // loop in the tree, and walks over parent_ or children would not end.
  if (!KV_CHECK(child) || !KV_CHECK(child->parent_ == nullptr) || !KV_CHECK(!child->isAncestorOrSelf(this))) {
    return;
  }
  if (!children_) {
    children_ = Array::createWithCapacity(4);
    children_->retain();
  }
  reorderChildDirty_ = true;
  children_->addObject(child);
  child->zOrder_ = zOrder;
  child->orderOfArrival_ = g_globalOrderOfArrival++;
  child->setTag(tag);
  child->setParent(this);
  // The parent is already set, so the child's hooks can reach it. When this node is not running
  // the child stays idle, and this node's own onEnter enters it later.
  if (running_) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

bool Node::isAncestorOrSelf(const Node* node) const {
  for (const Node* n = node; n; n = n->parent_) {
    if (n == this) return true;
  }
  return false;
}

Node* Node::getChildByTag(int tag) const {
  // kNodeTagInvalid is the tag of a node that was never given one, so searching for it would match
  // an arbitrary untagged child. With duplicate tags the first in the current array order wins.
  if (!KV_CHECK(tag != kNodeTagInvalid) || !children_) return nullptr;
  for (Object* o : children_->data()) {
    auto* child = static_cast<Node*>(o);
    if (child->tag_ == tag) return child;
  }
  return nullptr;
}

unsigned int Node::getChildrenCount() const { return children_ ? children_->count() : 0; }

void Node::removeFromParent() { removeFromParentAndCleanup(true); }

// The parent may hold the last reference, so the caller must not use this node afterwards unless
// it holds one of its own.
void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

void Node::removeChild(Node* child) { removeChild(child, true); }

void Node::removeChild(Node* child, bool cleanup) {
  // The membership test keeps another node's child from being exited and having its parent cleared
  // here.
  if (!children_ || !child || !children_->containsObject(child)) return;
  detachChild(child, cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (!KV_CHECK(tag != kNodeTagInvalid)) return;
  if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildren() { removeAllChildrenWithCleanup(true); }

void Node::removeAllChildrenWithCleanup(bool cleanup) {
  if (!children_ || children_->count() == 0) return;
  forEachChild([this, cleanup](Node* child) {
    // An exit hook of an earlier sibling may have detached this child already; the snapshot still
    // lists it, and it must not exit twice.
    if (child->parent_ != this) return;
    if (running_) {
      child->onExitTransitionDidStart();
      child->onExit();
    }
    if (cleanup) child->cleanup();
    child->setParent(nullptr);
  });
  children_->removeAllObjects();
}

void Node::detachChild(Node* child, bool cleanup) {
  // Hold the child until it has fully left, since its exit hooks may drop other references to it.
  child->retain();
  // The child exits and cleans up while parent_ is still set and it is still in the list, so its
  // hooks see the tree as it was. A child of a node that is not running has not entered through it
  // and gets no exit calls.
  if (running_) {
    child->onExitTransitionDidStart();
    child->onExit();
  }
  if (cleanup) child->cleanup();
  child->setParent(nullptr);
  children_->removeObject(child);
  child->release();
}

void Node::reorderChild(Node* child, int zOrder) {
  if (!KV_CHECK(child) || !KV_CHECK(child->parent_ == this)) return;
  reorderChildDirty_ = true;
  // A new arrival number is taken even when the z-order stays the same, which moves the child in
  // front of its equals.
  child->orderOfArrival_ = g_globalOrderOfArrival++;
  child->zOrder_ = zOrder;
}

// Sorting is put off until visit, so many additions or reorderings between two frames cost one
// sort. Children with (z, arrival) of (0, 5), (0, 3) and (-1, 9) end up as (-1, 9), (0, 3), (0,
// 5).
void Node::sortAllChildren() {
  if (!reorderChildDirty_) return;
  reorderChildDirty_ = false;
  if (!children_) return;
  std::stable_sort(children_->data().begin(), children_->data().end(), [](Object* a, Object* b) {
    auto* na = static_cast<Node*>(a);
    auto* nb = static_cast<Node*>(b);
    if (na->zOrder_ != nb->zOrder_) return na->zOrder_ < nb->zOrder_;
    return na->orderOfArrival_ < nb->orderOfArrival_;
  });
}

void Node::onEnter() {
  // Children enter before running_ is set. A subclass that adds children and then calls this
  // version gets them entered once, by this loop, because addChild skips the hooks while running_
  // is false.
  forEachChild([](Node* child) { child->onEnter(); });
  resumeSchedulerAndActions();
  running_ = true;
}

void Node::onEnterTransitionDidFinish() {
  forEachChild([](Node* child) { child->onEnterTransitionDidFinish(); });
}

void Node::onExitTransitionDidStart() {
  forEachChild([](Node* child) { child->onExitTransitionDidStart(); });
}

void Node::onExit() {
  // The reverse of onEnter: this node is paused and marked as not running before its children
  // exit.
  pauseSchedulerAndActions();
  running_ = false;
  forEachChild([](Node* child) { child->onExit(); });
}

void Node::cleanup() {
  stopAllActions();
  unscheduleAllSelectors();
  forEachChild([](Node* child) { child->cleanup(); });
}

void Node::visit() {
  if (!visible_) return;
  MatrixStack& modelView = Director::getInstance()->getModelViewStack();
  modelView.push();
  // The transform is applied between push and pop, so children inherit it and siblings of this
  // node do not.
  transform();
  if (children_ && children_->count() > 0) {
    sortAllChildren();
    const std::vector<Object*>& children = children_->data();
    size_t i = 0;
    // The list is sorted by now, so the negative z-orders form its front part. With -1, 0 and 2,
    // the child at -1 is drawn first, then this node, then 0 and 2; the second loop carries on
    // from the same index.
    for (; i < children.size(); ++i) {
      auto* child = static_cast<Node*>(children[i]);
      if (child->zOrder_ >= 0) break;
      child->visit();
    }
    draw();
    for (; i < children.size(); ++i) static_cast<Node*>(children[i])->visit();
  } else {
    draw();
  }
  modelView.pop();
}

void Node::draw() {}

void Node::transform() {
  MatrixStack& modelView = Director::getInstance()->getModelViewStack();
  modelView.multiply(Mat4::fromAffineTransform(nodeToParentTransform()));
  if (!cameraSet_) return;
  const Point& a = anchorPointInPoints_;
  // Moving to the anchor point, applying the view and moving back makes the camera act around the
  // anchor. The camera exists only here: boundingBox and the space conversions do not include it.
  modelView.multiply(Mat4::translation(a.x, a.y, 0.f));
  modelView.multiply(Mat4::lookAt(camera_, camera_ + 3, camera_ + 6));
  modelView.multiply(Mat4::translation(-a.x, -a.y, 0.f));
}

void Node::setCamera(const float eye[3], const float centre[3], const float up[3]) {
  std::copy(eye, eye + 3, camera_);
  std::copy(centre, centre + 3, camera_ + 3);
  std::copy(up, up + 3, camera_ + 6);
  const float defaults[9] = {0, 0, 0, 0, 0, -1, 0, 1, 0};
  // Exact comparison is enough, since resetCamera passes the very same constants. When they match,
  // transform skips three matrix products.
  cameraSet_ = !std::equal(camera_, camera_ + 9, defaults);
}

void Node::resetCamera() {
  const float eye[3] = {0, 0, 0}, centre[3] = {0, 0, -1}, up[3] = {0, 1, 0};
  setCamera(eye, centre, up);
}

void Node::setShaderProgram(GLProgram* program) {
  if (program == shaderProgram_) return;
  if (program) program->retain();
  if (shaderProgram_) shaderProgram_->release();
  shaderProgram_ = program;
}

// Finds the entry or appends an empty one. The reference points into the vector, so it must be
// used before another uniform is added or the list is cleared.
Node::ShaderUniform& Node::uniformNamed(const std::string& name) {
  for (ShaderUniform& u : uniforms_)
    if (u.name == name) return u;
  uniforms_.emplace_back();
  uniforms_.back().name = name;
  return uniforms_.back();
}

bool Node::setShaderUniform(const std::string& name, const float* values, int count) {
  // The count is checked before the copy because floats holds 16 values, and 0 must stay out
  // because a stored count of 0 marks an int.
  if (name.empty() || !values || !((count >= 1 && count <= 4) || count == 16)) {
    log("Node: uniform '%s' refused: %d floats (1 to 4, or 16)", name.c_str(), values ? count : 0);
    return false;
  }
  ShaderUniform& u = uniformNamed(name);
  u.count = count;
  std::copy(values, values + count, u.floats);
  return true;
}

bool Node::setShaderUniformInt(const std::string& name, int value) {
  if (name.empty()) {
    log("Node: uniform without a name refused");
    return false;
  }
  ShaderUniform& u = uniformNamed(name);
  // Setting count to 0 also turns an earlier float value of the same name into an int.
  u.count = 0;
  u.integer = value;
  return true;
}

void Node::removeShaderUniforms() { uniforms_.clear(); }

GLProgram* Node::useShaderProgram() {
  if (!shaderProgram_) return nullptr;
  Director* director = Director::getInstance();
  // The program has to be current before values are set, since GL writes uniforms to the program
  // in use. The node's own values come last, so they win over a built-in of the same name.
  shaderProgram_->use();
  shaderProgram_->setUniformsForBuiltins(director->getProjectionMatrix(), director->getModelViewStack().top());
  applyShaderUniforms();
  return shaderProgram_;
}

void Node::applyShaderUniforms() {
  // Looked up at each draw: the program may have been rebuilt (a new context) since the last one.
  for (const ShaderUniform& u : uniforms_) {
    const GLint location = shaderProgram_->getUniformLocationForName(u.name.c_str());
    switch (u.count) {
      case 0: shaderProgram_->setUniformLocationWith1i(location, u.integer); break;
      case 1: shaderProgram_->setUniformLocationWith1f(location, u.floats[0]); break;
      case 2: shaderProgram_->setUniformLocationWith2fv(location, u.floats, 1); break;
      case 3: shaderProgram_->setUniformLocationWith3fv(location, u.floats, 1); break;
      case 4: shaderProgram_->setUniformLocationWith4fv(location, u.floats, 1); break;
      // Only 16 reaches this case, as setShaderUniform refuses other counts above 4.
      default: shaderProgram_->setUniformLocationWithMatrix4fv(location, u.floats, 1); break;
    }
  }
}

Rect Node::boundingBox() const {
  return RectApplyAffineTransform(Rect(0, 0, contentSize_.width, contentSize_.height), nodeToParentTransform());
}

// Builds the matrix on demand and caches it in mutable fields. A 40 by 20 node at (100, 50),
// anchored at its centre with scale 2, has the anchor at (20, 10) and gets the translation (60,
// 30); the anchor then lands on 60 + 2 * 20 = 100 and 30 + 2 * 10 = 50, the position asked for.
AffineTransform Node::nodeToParentTransform() const {
  if (!transformDirty_) return transform_;
  float x = position_.x;
  float y = position_.y;
  // Adding the anchor here cancels the subtraction below for an unscaled, unrotated node, so its
  // corner lands on the position.
  if (ignoreAnchorPointForPosition_) {
    x += anchorPointInPoints_.x;
    y += anchorPointInPoints_.y;
  }
  float c = 1.f;
  float s = 0.f;
  if (rotation_ != 0.f) {
    // Clockwise degrees become a counter-clockwise angle in radians.
    float radians = -rotation_ * kRadiansPerDegree;
    c = std::cos(radians);
    s = std::sin(radians);
  }
  // Move the anchor point to the origin before scaling and rotating.
  if (anchorPointInPoints_ != Point()) {
    x += c * -anchorPointInPoints_.x * scaleX_ + -s * -anchorPointInPoints_.y * scaleY_;
    y += s * -anchorPointInPoints_.x * scaleX_ + c * -anchorPointInPoints_.y * scaleY_;
  }
  // At a rotation of 90, c is 0 and s is -1, so the node's x axis (1, 0) maps to (0, -1): right
  // turns to down, which is clockwise with y pointing up.
  transform_ = AffineTransformMake(c * scaleX_, s * scaleX_, -s * scaleY_, c * scaleY_, x, y);
  transformDirty_ = false;
  return transform_;
}

AffineTransform Node::parentToNodeTransform() const {
  // The inverse has its own flag because rebuilding the forward matrix clears only
  // transformDirty_; the inverse may still be out of date then.
  if (inverseDirty_) {
    inverse_ = AffineTransformInvert(nodeToParentTransform());
    inverseDirty_ = false;
  }
  return inverse_;
}

// Multiplies from the node outwards: a child at (10, 0) in an unscaled parent at (100, 50) has its
// origin at (110, 50). The product is not cached, because moving an ancestor does not mark its
// descendants dirty.
AffineTransform Node::nodeToWorldTransform() const {
  AffineTransform t = nodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) t = AffineTransformConcat(t, p->nodeToParentTransform());
  return t;
}

AffineTransform Node::worldToNodeTransform() const { return AffineTransformInvert(nodeToWorldTransform()); }

Point Node::convertToNodeSpace(const Point& worldPoint) const {
  return PointApplyAffineTransform(worldPoint, worldToNodeTransform());
}

Point Node::convertToWorldSpace(const Point& nodePoint) const {
  return PointApplyAffineTransform(nodePoint, nodeToWorldTransform());
}

// With the anchor at (20, 10), a world point that falls on (25, 10) in node space comes back as
// (5, 0).
Point Node::convertToNodeSpaceAR(const Point& worldPoint) const {
  return convertToNodeSpace(worldPoint) - anchorPointInPoints_;
}

Point Node::convertToWorldSpaceAR(const Point& nodePoint) const {
  return convertToWorldSpace(nodePoint + anchorPointInPoints_);
}

Action* Node::runAction(Action* action) {
  if (!KV_CHECK(action)) return nullptr;
  // An action given to a node that is not running is added paused, and onEnter resumes it.
  actionManager_->addAction(action, this, !running_);
  return action;
}

void Node::stopAllActions() { actionManager_->removeAllActionsFromTarget(this); }

void Node::stopAction(Action* action) { actionManager_->removeAction(action); }

void Node::stopActionByTag(int tag) {
  if (!KV_CHECK(tag != kActionTagInvalid)) return;
  actionManager_->removeActionByTag(tag, this);
}

Action* Node::getActionByTag(int tag) const {
  if (!KV_CHECK(tag != kActionTagInvalid)) return nullptr;
  return actionManager_->getActionByTag(tag, this);
}

unsigned int Node::numberOfRunningActions() const { return actionManager_->numberOfRunningActionsInTarget(this); }

void Node::setActionManager(ActionManager* actionManager) {
  if (!KV_CHECK(actionManager) || actionManager == actionManager_) return;
  // Actions are stopped while the old manager is still reachable; after the switch stopAllActions
  // would ask only the new one. setScheduler follows the same order.
  stopAllActions();
  actionManager->retain();
  actionManager_->release();
  actionManager_ = actionManager;
}

void Node::setScheduler(Scheduler* scheduler) {
  if (!KV_CHECK(scheduler) || scheduler == scheduler_) return;
  unscheduleAllSelectors();
  scheduler->retain();
  scheduler_->release();
  scheduler_ = scheduler;
}

void Node::scheduleUpdate() { scheduleUpdateWithPriority(0); }

void Node::scheduleUpdateWithPriority(int priority) { scheduler_->scheduleUpdateForTarget(this, priority, !running_); }

void Node::unscheduleUpdate() { scheduler_->unscheduleUpdateForTarget(this); }

void Node::schedule(SEL_SCHEDULE selector) { schedule(selector, 0.f, kRepeatForever, 0.f); }

void Node::schedule(SEL_SCHEDULE selector, float interval) { schedule(selector, interval, kRepeatForever, 0.f); }

void Node::schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay) {
  if (!KV_CHECK(selector) || !KV_CHECK(interval >= 0.f)) return;
  scheduler_->scheduleSelector(selector, this, interval, repeat, delay, !running_);
}

// A repeat count of 0 means one run, after the delay.
void Node::scheduleOnce(SEL_SCHEDULE selector, float delay) { schedule(selector, 0.f, 0, delay); }

void Node::unschedule(SEL_SCHEDULE selector) {
  if (!selector) return;
  scheduler_->unscheduleSelector(selector, this);
}

bool Node::isScheduled(SEL_SCHEDULE selector) const {
  return scheduler_->isScheduled(selector, this);
}

void Node::unscheduleAllSelectors() { scheduler_->unscheduleAllForTarget(this); }

void Node::resumeSchedulerAndActions() {
  scheduler_->resumeTarget(this);
  actionManager_->resumeTarget(this);
}

void Node::pauseSchedulerAndActions() {
  scheduler_->pauseTarget(this);
  actionManager_->pauseTarget(this);
}

}  // namespace engine
