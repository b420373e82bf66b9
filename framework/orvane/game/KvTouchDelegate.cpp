/*
 * Routes a new touch through a node tree and remembers who took it. The search goes depth first,
 * from the last sorted child to the first, and asks descendants before their parent. A claim ends
 * the search and is stored in one of two retained arrays, which a cancel later empties while
 * notifying their members.
 */
#include "framework/orvane/game/KvTouchDelegate.h"

#include <vector>

#include "engine/director/TouchDispatcher.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Menu.h"

namespace {

// The array's objects, each held until the list goes: callbacks may change the array meanwhile.
class HeldList {
 public:
  explicit HeldList(const engine::Array* array) {
    if (array) m_objects = array->data();
    for (engine::Object* o : m_objects) o->retain();
  }
  ~HeldList() {
    for (engine::Object* o : m_objects) o->release();
  }
  // A copy would release objects it never retained.
  HeldList(const HeldList&) = delete;
  HeldList& operator=(const HeldList&) = delete;
  const std::vector<engine::Object*>& objects() const { return m_objects; }

 private:
  std::vector<engine::Object*> m_objects;
};

}  // namespace

KvTouchDelegate::KvTouchDelegate(engine::Node* owner)
    : m_owner(owner), m_claimedNodes(engine::Array::create()), m_claimedMenus(engine::Array::create()) {
  // These retains keep both arrays for the delegate's lifetime; the destructor balances them.
  m_claimedNodes->retain();
  m_claimedMenus->retain();
}

KvTouchDelegate::~KvTouchDelegate() {
  m_claimedNodes->release();
  m_claimedMenus->release();
}

bool KvTouchDelegate::byTouchBegan(engine::Touch*, engine::TouchEvent*) { return false; }

void KvTouchDelegate::byTouchMoved(engine::Touch*, engine::TouchEvent*) {}

void KvTouchDelegate::byTouchEnded(engine::Touch*, engine::TouchEvent*) {}

void KvTouchDelegate::byTouchCancelled(engine::Touch* touch, engine::TouchEvent* event) {
  {
    HeldList menus(m_claimedMenus);
    // The held list keeps the menus alive after the array lets go of them. The static_cast below
    // relies on offer adding nothing but menus here.
    m_claimedMenus->removeAllObjects();
    for (engine::Object* o : menus.objects()) static_cast<engine::Menu*>(o)->ccTouchCancelled(touch, event);
  }
  HeldList nodes(m_claimedNodes);
  m_claimedNodes->removeAllObjects();
  for (engine::Object* o : nodes.objects()) {
    if (auto* delegate = dynamic_cast<engine::TouchDelegate*>(o)) delegate->ccTouchCancelled(touch, event);
  }
}

bool KvTouchDelegate::passMessage(engine::Node* node, engine::Touch* touch, engine::TouchEvent* event) {
  // Left from an earlier touch they would make this one look claimed.
  m_claimedNodes->removeAllObjects();
  m_claimedMenus->removeAllObjects();
  return offer(node, touch, event);
}

// Only the children of node are offered the touch, not node itself, so a node without children
// yields false at once.
bool KvTouchDelegate::offer(engine::Node* node, engine::Touch* touch, engine::TouchEvent* event) {
  if (!node || !node->isVisible() || node->getChildrenCount() == 0) return false;
  node->sortAllChildren();
  HeldList children(node->getChildren());
  const std::vector<engine::Object*>& list = children.objects();
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    auto* child = static_cast<engine::Node*>(*it);
    if (!child->isVisible()) continue;
    // Descendants come before the touch-enabled check below, so children of a layer with touches
    // off can still claim.
    if (offer(child, touch, event)) return true;
    auto* delegate = dynamic_cast<engine::TouchDelegate*>(child);
    if (!delegate) continue;
    auto* layer = dynamic_cast<engine::Layer*>(child);
    if (layer && !layer->isTouchEnabled()) continue;
    if (!delegate->ccTouchBegan(touch, event)) continue;
    if (dynamic_cast<engine::Menu*>(child)) {
      m_claimedMenus->addObject(child);
    } else {
      m_claimedNodes->addObject(child);
    }
    break;
  }
  return m_claimedNodes->count() + m_claimedMenus->count() > 0;
}
