// The animated body of a character: one engine armature per action, whose "body" bone wears skins
// named after model, action and frame, so one skeleton serves every model. Eight facings come from
// five animations, three of them mirrored; weapon-like parts are further bodies driven in step.
// Leans on the engine's armature, KvModelResConfig (types, sheets, skeleton files) and the scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/script/ScriptHandler.h"

namespace engine {
class Armature;
class GLProgram;
}  // namespace engine

class KvRenderSprite : public engine::Node {
public:
    // Told about the current armature's movement events: (sprite, action id, event type).
    using Listener = std::function<void(KvRenderSprite*, int, int)>;

    // Null when neither model nor defaultModel is configured; autoreleased.
    static KvRenderSprite* createRenderSprite(int model, int defaultModel);
    // A single-file model: skeleton "<path><model>_<action>.ExportJson", armature "<model>_<action>".
    static KvRenderSprite* createRenderSprite(int model, int action, const std::string& path);

    KvRenderSprite();
    ~KvRenderSprite() override;

    bool init(int model, int defaultModel);
    bool init(int model, int action, const std::string& path);

    // Switches every kept action to the new model's sheets; nothing changes when any kept action has no
    // type. The new skins appear at the next changeModelAction.
    void changeModel(int model, bool plain, int defaultModel);
    void changeModelAction(int8_t type, int action, float speed, int opacity);

    // Plays the direction's animation (0 up ... 4 down; 5-7 mirror 3-1); nothing when it is already
    // playing and nothing needs refreshing.
    void playByDir(int direction);
    void playByDirLua(int direction) { playByDir(direction); }
    void playByIndex(int index);
    void playByIndexLua(int index) { playByIndex(index); }

    // Called with (action id, movement event type) from the armature's updates; 0 clears it.
    void setScriptHandler(engine::ScriptHandler handler) { m_scriptHandler = std::move(handler); }
    int getScriptHandler() const { return m_scriptHandler.get(); }
    void setListener(Listener listener) { m_listener = std::move(listener); }
    void onAnimationEvent(engine::Armature* armature, int movementType, const std::string& movementId);

    void setAnimationSpeed(float speed);
    float getAnimationSpeed() const;

    // Every action armature and part; the body program's "u_originalAlpha" is set on this body's own
    // drawing nodes (0.6 at 153, else 1.0), so characters sharing the program do not fade together.
    void setOpacity(int opacity);
    int getOpacity() const { return m_opacity; }
    void setShaderProgram(engine::GLProgram* program);

    const engine::Size& getContentSize() const;
    int getActionId() const { return m_actionId; }
    int getModelId() const { return m_modelId; }
    int getDirection() const { return m_direction; }
    bool getPlainSkins() const { return m_plain; }
    void setPlainSkins(bool plain) { m_plain = plain; }
    engine::Armature* getArmature() const { return m_armature; }
    KvRenderSprite* getPartRenderNode(int part) const;

    void changeModelPart(int part, int model, const engine::Point& offset, bool attach, bool plain, int defaultModel);
    void changeModelPart(int part, int model, bool plain, bool attach, int defaultModel) {
        changeModelPart(part, model, engine::Point(0, 0), attach, plain, defaultModel);
    }

    void reset();

    // Sheets this body holds, by key, with their count (what it registered and has not released).
    std::map<std::string, int> heldSheets() const;

private:
    struct ActionArmature {
        engine::Armature* armature = nullptr;  // retained
        int model = 0;                          // the model its skins and sheet are for
        int sheetAction = 0;                    // the sheet it uses (differs from the action for piece 4)
        std::string sheetKey;                   // registered by it; empty when it holds none
    };

    // Retained, its movement events routed to onAnimationEvent; null when the skeleton is unknown.
    engine::Armature* makeArmature(const std::string& name);
    void holdSheet(ActionArmature& kept, int model, int sheetAction, const std::string& path);
    void releaseSheet(ActionArmature& kept);
    // False (and nothing shown) when frame 0 of the skins is missing.
    bool dressBody(int sheetAction);
    void applyOpacityUniform();

    int m_opacity = 255;
    int m_direction = -1;
    int m_modelId = 0;
    int16_t m_actionId = -1;
    bool m_refresh = false;
    bool m_plain = true;
    engine::Armature* m_armature = nullptr;
    engine::Node* m_container = nullptr;
    std::string m_recordPath;
    engine::ScriptHandler m_scriptHandler;
    Listener m_listener;
    std::map<int, KvRenderSprite*> m_parts;
    std::map<int, ActionArmature> m_actionArmatures;
    engine::Point m_part4Offset;  // where this body stands as attached piece 4 in actions 4 and 5
    engine::GLProgram* m_program = nullptr;
    engine::Size m_noSize;
};
