// The scene graph's node: transform (position, anchor, size, scale, rotation), children ordered by
// z-order then order of arrival, the enter/exit life cycle, and per-node scheduling and actions
// through the Director's Scheduler and ActionManager, and what drawing nodes draw with: a retained
// shader program, the node's own values for its uniforms, and a camera. Engine thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Object.h"
#include "engine/math/Geometry.h"

namespace engine {

class Action;
class ActionManager;
class GLProgram;
class Scheduler;

constexpr int kNodeTagInvalid = -1;

class Node : public Object {
 public:
  static Node* create();
  Node();
  ~Node() override;
  virtual bool init();

  // Changing the z-order of a child re-sorts its parent's children at the next visit.
  virtual void setZOrder(int zOrder);
  int getZOrder() const { return zOrder_; }
  void setOrderOfArrival(unsigned int order) { orderOfArrival_ = order; }
  unsigned int getOrderOfArrival() const { return orderOfArrival_; }

  virtual void setPosition(const Point& position);
  void setPosition(float x, float y) { setPosition(Point(x, y)); }
  const Point& getPosition() const { return position_; }
  void setPositionX(float x) { setPosition(Point(x, position_.y)); }
  void setPositionY(float y) { setPosition(Point(position_.x, y)); }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }

  // Normalised: (0, 0) bottom-left, (1, 1) top-right of the content.
  virtual void setAnchorPoint(const Point& anchorPoint);
  const Point& getAnchorPoint() const { return anchorPoint_; }
  const Point& getAnchorPointInPoints() const { return anchorPointInPoints_; }
  // When set, the position places the node's bottom-left corner whatever its anchor point.
  virtual void ignoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }

  virtual void setContentSize(const Size& size);
  const Size& getContentSize() const { return contentSize_; }

  virtual void setScale(float scale);
  // The x scale; only meaningful when both scales are equal.
  float getScale() const { return scaleX_; }
  virtual void setScaleX(float scaleX);
  virtual void setScaleY(float scaleY);
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  // Degrees, clockwise.
  virtual void setRotation(float rotation);
  float getRotation() const { return rotation_; }

  virtual void setVisible(bool visible) { visible_ = visible; }
  bool isVisible() const { return visible_; }
  void setTag(int tag) { tag_ = tag; }
  int getTag() const { return tag_; }
  void setUserData(void* userData) { userData_ = userData; }
  void* getUserData() const { return userData_; }
  // Retained until replaced or the node dies.
  void setUserObject(Object* userObject);
  Object* getUserObject() const { return userObject_; }

  // A child already in a tree, null, this node or one of its ancestors is refused (failed check).
  void addChild(Node* child);
  void addChild(Node* child, int zOrder);
  virtual void addChild(Node* child, int zOrder, int tag);
  Node* getChildByTag(int tag) const;
  // Null until the first child arrives.
  Array* getChildren() const { return children_; }
  unsigned int getChildrenCount() const;
  Node* getParent() const { return parent_; }
  virtual void setParent(Node* parent) { parent_ = parent; }

  // Removing with clean-up also stops the child's actions and scheduled selectors, recursively.
  void removeFromParent();
  virtual void removeFromParentAndCleanup(bool cleanup);
  void removeChild(Node* child);
  virtual void removeChild(Node* child, bool cleanup);
  void removeChildByTag(int tag, bool cleanup = true);
  void removeAllChildren();
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  // Sets the child's z-order and a new order of arrival, so it sorts last among equal z-orders.
  virtual void reorderChild(Node* child, int zOrder);
  // Stable sort of the children by z-order, then order of arrival; done by visit when needed.
  virtual void sortAllChildren();

  // Called when the node joins, or leaves, a running scene; subclasses call the base version.
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExitTransitionDidStart();
  virtual void onExit();
  bool isRunning() const { return running_; }
  // Stops actions and unschedules everything, for this node and its descendants.
  virtual void cleanup();

  // Pushes the model-view matrix, applies this node's transform, visits children with negative
  // z-order, draws itself, visits the rest, pops. Invisible nodes and their subtrees are skipped.
  virtual void visit();
  // Draws only this node, in its own space (the model-view matrix already holds its transform).
  virtual void draw();
  // Multiplies the current model-view matrix by the node-to-parent transform, then the camera's view
  // around the anchor point when the camera is not at its defaults.
  void transform();

  // Retained; null leaves drawing nodes with their default program.
  void setShaderProgram(GLProgram* program);
  GLProgram* getShaderProgram() const { return shaderProgram_; }
  // The node's own value for a uniform of its program: 1 to 4 floats (float .. vec4) or 16 (mat4),
  // or one int (int, sampler). Set after the program's use() in the node's draw, so nodes sharing a
  // program each draw with their own values. Another count or an empty name is refused (log line).
  bool setShaderUniform(const std::string& name, const float* values, int count);
  bool setShaderUniformInt(const std::string& name, int value);
  void removeShaderUniforms();

  // The camera looks from eye at centre, with up; at the defaults (eye (0, 0, 0), centre (0, 0, -1),
  // up (0, 1, 0)) it changes nothing.
  void setCamera(const float eye[3], const float centre[3], const float up[3]);
  void resetCamera();
  bool isCameraDefault() const { return !cameraSet_; }

  // The content rectangle in the parent's space.
  Rect boundingBox() const;
  virtual AffineTransform nodeToParentTransform() const;
  AffineTransform parentToNodeTransform() const;
  AffineTransform nodeToWorldTransform() const;
  AffineTransform worldToNodeTransform() const;
  Point convertToNodeSpace(const Point& worldPoint) const;
  Point convertToWorldSpace(const Point& nodePoint) const;
  // As above, relative to the anchor point instead of the bottom-left corner.
  Point convertToNodeSpaceAR(const Point& worldPoint) const;
  Point convertToWorldSpaceAR(const Point& nodePoint) const;

  // Actions run only while the node is running (they wait while it is not).
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  unsigned int numberOfRunningActions() const;
  void setActionManager(ActionManager* actionManager);
  ActionManager* getActionManager() const { return actionManager_; }

  // Scheduling is paused while the node is not running.
  void setScheduler(Scheduler* scheduler);
  Scheduler* getScheduler() const { return scheduler_; }
  // update(dt) every frame, at priority 0 or the one given (lower runs first).
  void scheduleUpdate();
  void scheduleUpdateWithPriority(int priority);
  void unscheduleUpdate();
  // Every frame, every interval seconds, or repeat + 1 times after delay.
  void schedule(SEL_SCHEDULE selector);
  void schedule(SEL_SCHEDULE selector, float interval);
  void schedule(SEL_SCHEDULE selector, float interval, unsigned int repeat, float delay);
  void scheduleOnce(SEL_SCHEDULE selector, float delay);
  void unschedule(SEL_SCHEDULE selector);
  bool isScheduled(SEL_SCHEDULE selector) const;
  void unscheduleAllSelectors();
  void resumeSchedulerAndActions();
  void pauseSchedulerAndActions();

 protected:
  void markTransformDirty() { transformDirty_ = inverseDirty_ = true; }
  // Win-sized, anchored at the centre and placed by the bottom-left corner (scenes and layers).
  void makeScreenSized();
  // Uses the node's program, sets its built-in matrices from the director and then the node's own
  // uniforms; null (nothing done) without a program.
  GLProgram* useShaderProgram();
  // Runs fn on a snapshot of the children, each held for the call, so hooks may change the list.
  template <class Fn>
  void forEachChild(Fn fn);

  Point position_;
  Point anchorPoint_;
  Point anchorPointInPoints_;
  Size contentSize_;
  float scaleX_ = 1.f;
  float scaleY_ = 1.f;
  float rotation_ = 0.f;
  bool visible_ = true;
  bool ignoreAnchorPointForPosition_ = false;
  bool running_ = false;
  bool reorderChildDirty_ = false;
  int zOrder_ = 0;
  unsigned int orderOfArrival_ = 0;
  int tag_ = kNodeTagInvalid;
  void* userData_ = nullptr;
  Object* userObject_ = nullptr;
  Node* parent_ = nullptr;
  Array* children_ = nullptr;
  Scheduler* scheduler_ = nullptr;
  ActionManager* actionManager_ = nullptr;

 private:
  void detachChild(Node* child, bool cleanup);
  bool isAncestorOrSelf(const Node* node) const;

  struct ShaderUniform {
    std::string name;
    int count = 0;  // floats; 0 for an int
    float floats[16] = {};
    int integer = 0;
  };
  ShaderUniform& uniformNamed(const std::string& name);
  void applyShaderUniforms();

  GLProgram* shaderProgram_ = nullptr;
  std::vector<ShaderUniform> uniforms_;
  bool cameraSet_ = false;
  float camera_[9] = {0, 0, 0, 0, 0, -1, 0, 1, 0};

  mutable AffineTransform transform_;
  mutable AffineTransform inverse_;
  mutable bool transformDirty_ = true;
  mutable bool inverseDirty_ = true;
};

template <class Fn>
void Node::forEachChild(Fn fn) {
  if (!children_ || children_->count() == 0) return;
  std::vector<Object*> snapshot = children_->data();
  for (Object* o : snapshot) o->retain();
  for (Object* o : snapshot) fn(static_cast<Node*>(o));
  for (Object* o : snapshot) o->release();
}

}  // namespace engine
