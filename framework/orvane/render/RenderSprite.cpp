/*
 * Wraps one animated body node and keeps the state that must outlast changes to it: facing,
 * opacity and shader program. load creates or re-initialises the body; without one, model and
 * action calls do nothing and the getters fall back to fixed values. Body events travel through
 * the listener set in load to onBodyEvent and on to a Lua handler. Each visit combines the base
 * opacity with the map's mask before drawing.
 */
#include "framework/orvane/render/RenderSprite.h"

#include <algorithm>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "engine/gl/GLProgram.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/LuaStack.h"
#include "tolua++.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/render/KvModelResConfig.h"
#include "framework/orvane/render/KvRenderSprite.h"
#include "framework/orvane/render/KvSpriteAnimNotifyEvent.h"
#include "framework/orvane/render/RenderScene.h"

namespace core {

namespace {

// The render scene a node stands in, if any.
RenderScene* sceneOf(const engine::Node* node) {
    // Starts at the parent and climbs, so the nearest enclosing scene wins.
    for (engine::Node* parent = node->getParent(); parent; parent = parent->getParent()) {
        if (auto* scene = dynamic_cast<RenderScene*>(parent)) return scene;
    }
    return nullptr;
}

}  // namespace

RenderSprite::RenderSprite() {
    // Initialising here means a sprite made with plain new already has its head node, before load
    // is called.
    init();
    engine::Node* head = new engine::Node();
    head->init();
    addChild(head, 0, kHeadNodeTag);
    head->release();
}

RenderSprite::~RenderSprite() {
    if (m_body) {
        // The listener captures this sprite, and the body can outlive it if something else still
        // holds a reference, so the link is cut before the release.
        m_body->setListener(nullptr);
        m_body->release();
    }
    if (m_program) m_program->release();
}

bool RenderSprite::load(int modelId, int defaultModelId) {
    if (!m_body) {
        KvRenderSprite* body = KvRenderSprite::createRenderSprite(modelId, defaultModelId);
        if (!body) return false;
        m_body = body;
        m_body->retain();
        m_body->setScaleY(-1.f);  // the render scene draws with y flipped
        m_body->setListener([this](KvRenderSprite*, int action, int type) { onBodyEvent(action, type); });
        // A program can already be set here when an earlier body was dropped by a failed reload;
        // the new body takes it over.
        if (m_program) m_body->setShaderProgram(m_program);
    } else if (!m_body->init(modelId, defaultModelId)) {
        // A failed re-initialisation drops the body altogether, so the getters return their
        // no-body values and the next load builds a fresh one. This sprite's own reference goes
        // last, which keeps the pointer valid through the removal.
        m_body->setListener(nullptr);
        removeChild(m_body, true);
        m_body->release();
        m_body = nullptr;
        return false;
    }
    // On a reload the body usually still hangs here; this puts it back if it was taken out of the
    // tree meanwhile.
    if (!m_body->getParent()) addChild(m_body, 0, engine::kNodeTagInvalid);
    return true;
}

int RenderSprite::getModelId() const { return m_body ? m_body->getModelId() : 0; }

void RenderSprite::clear() {
    if (m_body) m_body->reset();
}

void RenderSprite::removeScriptChildren() {
    engine::Node* head = getHeadNode();
    if (head) head->removeAllChildrenWithCleanup(true);
    // Collected first and removed afterwards, because removing inside the indexed loop would shift
    // the array and skip children.
    std::vector<engine::Node*> added;
    if (engine::Array* children = getChildren()) {
        for (unsigned i = 0; i < children->count(); ++i) {
            auto* child = static_cast<engine::Node*>(children->objectAtIndex(i));
            if (child != head && child != m_body) added.push_back(child);
        }
    }
    for (engine::Node* child : added) removeChild(child, true);
}

void RenderSprite::reset() {
    m_angle = 0;
    m_alpha = 255;
}

// Reverses the turning sense: eDir_Left, 2, becomes angle 6. The modulo keeps up at 0, where 8 - 0
// would otherwise give 8, the value of eDir_UnKnow.
int RenderSprite::angleOfDir(int dir) { return dir >= 0 && dir < 8 ? (8 - dir) % 8 : -1; }

// The same formula is its own inverse, so angle 6 gives 2 again.
int RenderSprite::dirOfAngle(int angle) { return angle >= 0 && angle < 8 ? (8 - angle) % 8 : 8; }

void RenderSprite::setAngle(int angle) {
    if (angle < 0 || angle > 7) {
        engine::log("RenderSprite: setAngle(%d): angles run 0-7", angle);
        return;
    }
    // Stored even without a body; later action and part changes play with this angle.
    m_angle = angle;
    if (m_body) m_body->playByDir(angle);
}

void RenderSprite::setRenderOffset(const engine::Point& point) {
    // Shifts only the body. The sprite's own position, which the depth, the bounds and the mask
    // test use, stays put.
    if (m_body) m_body->setPosition(point);
}

void RenderSprite::setAlpha(int alpha) {
    const uint8_t value = static_cast<uint8_t>(alpha);
    // Has no effect until setEnableOpacity(true), since the flag starts out false; setOpacity does
    // not look at that flag.
    if (!m_opacityEnabled || value == m_alpha) return;
    m_baseAlpha = m_alpha = value;
    if (m_body) m_body->setOpacity(value);
    NodeRGBA::setOpacity(value);
}

void RenderSprite::changeModel(int modelId) {
    if (!m_body) return;
    // Action and speed are read from the body before the swap and applied again after it, so the
    // new model carries on with what the old one was doing.
    const int8_t type = KvModelResConfig::sharedKvModelResConfig()->getActionConfig(m_body->getActionId());
    const int action = m_body->getActionId();
    const float speed = m_body->getAnimationSpeed();
    m_body->changeModel(modelId, true, 0);
    m_body->changeModelAction(type, action, speed, m_alpha);
}

// Same capture and replay as changeModel, with the caller's flag and default id in place of true
// and 0.
void RenderSprite::changeModelWithDefault(int modelId, int defaultModelId, bool plain) {
    if (!m_body) return;
    const int8_t type = KvModelResConfig::sharedKvModelResConfig()->getActionConfig(m_body->getActionId());
    const int action = m_body->getActionId();
    const float speed = m_body->getAnimationSpeed();
    m_body->changeModel(modelId, plain, defaultModelId);
    m_body->changeModelAction(type, action, speed, m_alpha);
}

// Returns false and discards the handler when there is no body, or when skipIfSame is set and the
// action is already current. Otherwise it switches the action, installs the handler and plays in
// the stored facing.
bool RenderSprite::changeActionCallback(int actionId, float speed, bool skipIfSame, engine::ScriptHandler handler) {
    if (!m_body || (skipIfSame && actionId == m_body->getActionId())) return false;
    const int8_t type = KvModelResConfig::sharedKvModelResConfig()->getActionConfig(actionId);
    m_body->changeModelAction(type, actionId, speed, m_alpha);
    m_body->setScriptHandler(std::move(handler));
    m_body->playByDir(m_angle);
    return true;
}

bool RenderSprite::changeAction(int actionId, float speed, bool skipIfSame) {
    // The empty handler replaces the one on the body, so a callback from an earlier action does
    // not stay attached to this one.
    return changeActionCallback(actionId, speed, skipIfSame, engine::ScriptHandler());
}

void RenderSprite::setAnimSpeed(float speed) {
    if (m_body) m_body->setAnimationSpeed(speed);
}

void RenderSprite::changePartWithDefault(int part, int modelId, bool plain, int defaultModelId, int offsetX,
                                         int offsetY) {
    if (!m_body) return;
    m_body->changeModelPart(part, modelId, engine::Point(offsetX, offsetY), true, plain, defaultModelId);
    m_body->playByDir(m_angle);
}

void RenderSprite::setVisiblePart(int part, bool visible) {
    if (m_body && !visible) m_body->changeModelPart(part, 0, true, false, 0);
}

engine::Rect RenderSprite::getBoundRect() const {
    const engine::Size size = m_body ? m_body->getContentSize() : engine::Node::getContentSize();
    const engine::Point& p = getPosition();
    // The position marks the middle of the bottom edge, with y growing downwards: a body of 40 by
    // 80 at (100, 200) gives a rectangle from (80, 120) to (120, 200).
    return engine::Rect(p.x - size.width / 2, p.y - size.height, size.width, size.height);
}

engine::Node* RenderSprite::getHeadNode() const { return getChildByTag(kHeadNodeTag); }

// Clamped at 0 near the top of the map: y 100 gives 45, y 30 gives 0.
float RenderSprite::getCenterPositionY() const { return std::max(0.f, getPositionY() - 55.f); }

int RenderSprite::getZOrder() const {
    const int z = engine::Node::getZOrder();
    // A z of 0 counts as not set and yields the y position cut to an integer, so y 412.7 gives
    // 412; an explicit nonzero z wins over the position.
    return z != 0 ? z : static_cast<int>(getPositionY());
}

engine::Size RenderSprite::getContentSize() const { return m_body ? m_body->getContentSize() : engine::Size(0, 0); }

void RenderSprite::setRenderSpriteVisible(bool visible) {
    if (m_body) m_body->setVisible(visible);
}

bool RenderSprite::getRenderSpriteVisible() const { return m_body && m_body->isVisible(); }

int RenderSprite::getActionId() const { return m_body ? m_body->getActionId() : -1; }

void RenderSprite::setOpacity(unsigned char opacity) {
    if (m_body) {
        m_baseAlpha = opacity;
        m_body->setOpacity(opacity);
    }
    NodeRGBA::setOpacity(opacity);
}

void RenderSprite::setShaderProgram(engine::GLProgram* program) {
    if (!m_body) return;
    // Retain before release: if the same program is passed again and this sprite holds the last
    // reference, the other order would free it.
    if (program) program->retain();
    if (m_program) m_program->release();
    m_program = program;
    m_body->setShaderProgram(program);
}

void RenderSprite::visit() {
    if (!isVisible()) return;
    if (m_body) {
        const RenderScene* scene = sceneOf(this);
        const cmap::Map* map = scene ? scene->getMap() : nullptr;
        // The factor is 1/16, turning a position into a cell index: x 400 falls in column 25.
        const bool masked = map && map->IsMaskPoint(static_cast<int>(getPositionX() * 0.0625f),
                                                    static_cast<int>(getPositionY() * 0.0625f));
        // Computed from the base value rather than the current one, so the fade does not build up
        // frame after frame: 255 becomes 153 on a masked cell and returns to 255 once the sprite
        // steps off it.
        const uint8_t target = static_cast<uint8_t>(m_baseAlpha * (masked ? 0.6f : 1.f));
        if (target != m_alpha) {
            m_alpha = target;
            m_body->setOpacity(target);
        }
    }
    NodeRGBA::visit();
}

void RenderSprite::onBodyEvent(int action, int type) {
    // Without a handler no notification is allocated.
    if (!m_notifyHandler) return;
    // The script gets a notification of its own (freed by its collector) that holds this sprite, so
    // the handler may remove the sprite and a kept notification never points at a freed one.
    auto* event = new KvSpriteAnimNotifyEvent(this, action, type);
    m_notifyHandler.engine()->getLuaStack()->callHandler(m_notifyHandler.get(), [event](engine::LuaStack& s) {
        lua_State* L = s.getLuaState();
        tolua_pushusertype(L, event, "KvSpriteAnimNotifyEvent");
        tolua_register_gc(L, lua_gettop(L));
        return 1;
    });
}

}  // namespace core
