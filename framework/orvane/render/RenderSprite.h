// A character on the map (player, monster, NPC): wraps its animated body (KvRenderSprite) and adds a
// facing angle that picks the animation, a fade on masked cells, a depth that follows y, a head node
// for names and bars, and model, part and action switching through KvModelResConfig.
#pragma once

#include <cstdint>

#include "engine/math/Geometry.h"
#include "engine/scene/NodeRGBA.h"
#include "engine/script/ScriptHandler.h"

class KvRenderSprite;

namespace engine {
class GLProgram;
}

// Facings as the game's tables and server name them: counter-clockwise from up. Routes and
// RenderSprite::setAngle count clockwise; angleOfDir and dirOfAngle turn one into the other.
enum eDirection {
    eDir_Up = 0,
    eDir_LeftUp = 1,
    eDir_Left = 2,
    eDir_LeftDown = 3,
    eDir_Down = 4,
    eDir_RightDown = 5,
    eDir_Right = 6,
    eDir_RightUp = 7,
    eDir_UnKnow = 8
};

namespace core {

class RenderSprite : public engine::NodeRGBA {
public:
    static constexpr int kHeadNodeTag = 1;

    RenderSprite();
    ~RenderSprite() override;

    // Makes or re-initialises the body for modelId (defaultModelId when modelId is unknown).
    bool load(int modelId, int defaultModelId);
    void onLeaveMap() {}
    int getModelId() const;
    void clear();
    void reset();
    // Drops what scripts hung on this sprite (its other children and the head node's), keeping the
    // head node and the body, so a pooled sprite comes back as it was made.
    void removeScriptChildren();

    // 0 up, clockwise to 7 up-left, as a route reports them; other values keep the facing.
    void setAngle(int angle);
    int getAngle() const { return m_angle; }
    // An eDir_* code as an angle (-1 for eDir_UnKnow and anything else), and back (eDir_UnKnow).
    static int angleOfDir(int dir);
    static int dirOfAngle(int angle);

    void setRenderOffset(const engine::Point& point);
    void setAlpha(int alpha);
    int getAlpha() const { return m_alpha; }
    void setEnableOpacity(bool enabled) { m_opacityEnabled = enabled; }

    void changeModel(int modelId);
    void changeModelWithDefault(int modelId, int defaultModelId, bool plain);
    bool changeActionCallback(int actionId, float speed, bool skipIfSame, engine::ScriptHandler handler);
    bool changeAction(int actionId, float speed, bool skipIfSame);
    void setAnimSpeed(float speed);
    void changePartWithDefault(int part, int modelId, bool plain, int defaultModelId, int offsetX, int offsetY);
    void setVisiblePart(int part, bool visible);
    void setPartScale(int, float) {}
    float getPartScale(int) const { return 1.f; }

    // Called with this sprite's notification (a KvSpriteAnimNotifyEvent) at each movement event.
    void setAnimNotifyScriptHandler(engine::ScriptHandler handler) { m_notifyHandler = std::move(handler); }
    int getAnimNotifyScriptHandler() const { return m_notifyHandler.get(); }

    engine::Rect getBoundRect() const;
    engine::Node* getHeadNode() const;
    float getCenterPositionY() const;
    int getZOrder() const;
    engine::Size getContentSize() const;
    void setRenderSpriteVisible(bool visible);
    bool getRenderSpriteVisible() const;
    int getActionId() const;
    KvRenderSprite* getRenderSprite() const { return m_body; }

    void setOpacity(unsigned char opacity) override;
    void setShaderProgram(engine::GLProgram* program);

    // Fades the body on masked cells of the render scene it stands in, then draws as any node.
    void visit() override;

private:
    void onBodyEvent(int action, int type);

    engine::ScriptHandler m_notifyHandler;
    int m_angle = 0;
    uint8_t m_alpha = 255;
    bool m_opacityEnabled = false;
    uint8_t m_baseAlpha = 255;
    KvRenderSprite* m_body = nullptr;
    engine::GLProgram* m_program = nullptr;
};

}  // namespace core
