/*
 * Draws a character as one armature per action, with further sprites of the same class attached as
 * parts. changeModel swaps the sheets and marks the skins stale, changeModelAction brings the
 * action's armature on screen and dresses it, and playByDir then starts the animation for a
 * direction. Armatures already built are kept for reuse in m_actionArmatures, each with the sheet
 * it holds. m_refresh links the steps: it is set whenever skins are out of date and cleared when
 * changeModelAction dresses the body. Sheets and skeleton files are counted in the shared registry
 * and given back on destruction.
 */
#include "framework/orvane/render/KvRenderSprite.h"

#include <cstdio>

#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/armature/Skin.h"
#include "engine/base/Log.h"
#include "engine/gl/GLProgram.h"
#include "engine/script/LuaEngine.h"
#include "framework/orvane/render/KvModelResConfig.h"

namespace {

// Serves as part number and as node tag: changeModelPart adds a part with its number as tag, and
// changeModelAction reads the tag to know it runs on this part.
constexpr int kPart4 = 4;
constexpr const char* kBodyBone = "body";
constexpr const char* kAlphaUniform = "u_originalAlpha";

// Creates the registry when there is none, so the destructor asks currentKvModelResConfig instead.
KvModelResConfig* config() { return KvModelResConfig::sharedKvModelResConfig(); }

std::string format(const char* pattern, int a, int b) {
    char text[64];
    snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// "12_3_00001.png": the skin frames of a model's action, by display index.
std::string skinFrame(int model, int sheetAction, int index) {
    char text[64];
    snprintf(text, sizeof text, "%d_%d_%.5d.png", model, sheetAction, index);
    return text;
}

std::string sheetPath(const std::string& folder, int model, int sheetAction) {
    return folder + format("%d_%d.plist", model, sheetAction);
}

// The attached piece numbered 4 wears the sheet of action 1 in action 4 and that of action 0 in action 5.
int sheetActionOf(bool part4, int action) {
    if (part4 && action == 4) return 1;
    if (part4 && action == 5) return 0;
    return action;
}

}  // namespace

KvRenderSprite* KvRenderSprite::createRenderSprite(int model, int defaultModel) {
    return engine::createInitializedWith<KvRenderSprite>(
        [&](KvRenderSprite* sprite) { return sprite->init(model, defaultModel); });
}

KvRenderSprite* KvRenderSprite::createRenderSprite(int model, int action, const std::string& path) {
    return engine::createInitializedWith<KvRenderSprite>(
        [&](KvRenderSprite* sprite) { return sprite->init(model, action, path); });
}

KvRenderSprite::KvRenderSprite() {
    // The reference from new belongs to this object, next to the one the parent takes; the
    // destructor gives it back.
    m_container = new engine::Node();
    m_container->init();
    addChild(m_container, 1, engine::kNodeTagInvalid);
}

KvRenderSprite::~KvRenderSprite() {
    removeAllChildrenWithCleanup(true);
    m_container->release();
    KvModelResConfig* registry = KvModelResConfig::currentKvModelResConfig();
    for (auto& entry : m_actionArmatures) {
        // The listener captures this, and an armature retained elsewhere outlives the sprite, so
        // it is cut off before the release.
        entry.second.armature->getAnimation()->setMovementEventListener(nullptr);
        if (registry) releaseSheet(entry.second);
        entry.second.armature->release();
    }
    for (auto& part : m_parts) part.second->release();
    if (m_program) m_program->release();
    if (registry && !m_recordPath.empty()) registry->removeKvRecord(m_recordPath);
}

// Takes the wanted model if it is registered, else a nonzero registered default. With neither, the
// model becomes 0 and init fails.
bool KvRenderSprite::init(int model, int defaultModel) {
    m_refresh = true;
    if (config()->checkModelId(model)) {
        m_modelId = model;
    } else if (defaultModel != 0 && config()->checkModelId(defaultModel)) {
        m_modelId = defaultModel;
    } else {
        m_modelId = 0;
        return false;
    }
    return true;
}

bool KvRenderSprite::init(int model, int action, const std::string& path) {
    // A second run would overwrite m_recordPath, and the first file's registration could no longer
    // be given back.
    if (!m_recordPath.empty()) {
        engine::log("KvRenderSprite: init(%d, %d): this body already has its skeleton", model, action);
        return false;
    }
    m_modelId = model;
    m_recordPath = path + format("%d_%d.ExportJson", model, action);
    // Registered before the armature exists; if creation fails below, m_recordPath is already set
    // and the destructor still removes the record.
    config()->addKvRecord(m_recordPath);
    engine::ArmatureDataManager::getInstance()->addFile(m_recordPath);
    engine::Armature* armature = makeArmature(format("%d_%d", model, action));
    if (!armature) return false;
    ActionArmature& kept = m_actionArmatures[action];
    kept.armature = armature;
    kept.model = model;
    kept.sheetAction = action;
    m_container->addChild(armature, 0, action);
    m_armature = armature;
    return true;
}

// The armature returned carries a reference for the caller, who keeps it in m_actionArmatures
// until the destructor releases it.
engine::Armature* KvRenderSprite::makeArmature(const std::string& name) {
    engine::Armature* armature = engine::Armature::create(name);
    if (!armature) return nullptr;
    armature->retain();
    armature->getAnimation()->setMovementEventListener(
        [this](engine::Armature* a, engine::MovementEventType type, const std::string& id) {
            onAnimationEvent(a, type, id);
        });
    return armature;
}

// Call it only on an entry without a sheet: the key is overwritten, and a sheet still held under
// the old one would keep its user. The frames are in the cache when this returns.
void KvRenderSprite::holdSheet(ActionArmature& kept, int model, int sheetAction, const std::string& path) {
    kept.sheetKey = KvModelResConfig::sheetKey(model, sheetAction);
    config()->addKvRenderSprite(kept.sheetKey, sheetPath(path, model, sheetAction));
}

void KvRenderSprite::releaseSheet(ActionArmature& kept) {
    // An empty key means no sheet is held, as for the armature built from a path. Clearing the key
    // below makes a second call harmless. The registry has to exist by the time this runs.
    if (kept.sheetKey.empty()) return;
    KvModelResConfig::currentKvModelResConfig()->removeKvRenderSprite(kept.sheetKey);
    kept.sheetKey.clear();
}

void KvRenderSprite::changeModel(int model, bool plain, int defaultModel) {
    int chosen = 0;
    if (config()->checkModelId(model)) {
        // A registered model that is 0 or already worn ends the call; the default is tried only
        // for an unregistered one.
        if (model == 0 || model == m_modelId) return;
        chosen = model;
    } else if (defaultModel != 0 && config()->checkModelId(defaultModel) && defaultModel != m_modelId) {
        chosen = defaultModel;
    } else {
        return;
    }
    // All or nothing: a half-switched body would wear two models' sheets.
    for (const auto& entry : m_actionArmatures) {
        if (config()->getActionConfig(entry.first) == -1) {
            engine::log("KvRenderSprite: changeModel(%d): action %d has no type", chosen, entry.first);
            return;
        }
    }
    for (auto& entry : m_actionArmatures) {
        const ModelTypeConfig type = config()->getModelType(config()->getActionConfig(entry.first));
        // The model field of the entry is left at the old value on purpose of the later check:
        // changeModelAction sees the difference when it next switches to that action and dresses
        // it again.
        releaseSheet(entry.second);
        holdSheet(entry.second, chosen, entry.second.sheetAction, type.path);
    }
    m_modelId = chosen;
    m_plain = plain;
    // Skins change only at the next changeModelAction; until then the old ones stay on the bones.
    m_refresh = true;
}

void KvRenderSprite::changeModelAction(int8_t type, int action, float speed, int opacity) {
    if (m_modelId == 0 || type == -1) return;
    const ModelTypeConfig modelType = config()->getModelType(type);
    const bool part4 = getTag() == kPart4;
    if (part4) setPosition(action == 4 || action == 5 ? m_part4Offset : engine::Point(0, 0));
    const int sheetAction = sheetActionOf(part4, action);

    // For part 4, m_actionId holds the sheet's action, so a repeated action 4 is compared with 1
    // and takes this branch again; the lookup then finds the kept armature.
    if (action != m_actionId || !m_armature) {
        auto it = m_actionArmatures.find(action);
        if (it == m_actionArmatures.end()) {
            // The sheet first: the skeleton's own displays may name its frames.
            ActionArmature kept;
            kept.model = m_modelId;
            kept.sheetAction = sheetAction;
            holdSheet(kept, m_modelId, sheetAction, modelType.path);
            kept.armature = makeArmature(modelType.name);
            if (!kept.armature) {
                // The entry has not reached the map yet, so the destructor would not give this
                // sheet back.
                releaseSheet(kept);
                return;
            }
            it = m_actionArmatures.emplace(action, kept).first;
            m_refresh = true;
        } else if (it->second.model != m_modelId ||
                   it->second.sheetKey != KvModelResConfig::sheetKey(m_modelId, sheetAction)) {
            // Kept from another model: it needs that model's sheet and skins.
            if (it->second.sheetKey != KvModelResConfig::sheetKey(m_modelId, sheetAction)) {
                // An armature built from a path has an empty key and gets its first sheet here.
                releaseSheet(it->second);
                holdSheet(it->second, m_modelId, sheetAction, modelType.path);
            }
            // After changeModel the sheet already matches and only this field lags behind, which
            // is enough to have the skins made anew.
            it->second.model = m_modelId;
            m_refresh = true;
        }
        // Every switch detaches the body shown so far: only one armature stands in the container.
        if (m_armature != it->second.armature) {
            // Detached without cleanup; the reference in m_actionArmatures keeps the armature
            // alive for its next turn.
            if (m_armature) m_container->removeChild(m_armature, false);
            m_container->addChild(it->second.armature, 0, sheetAction);
            m_armature = it->second.armature;
        }
    }

    m_armature->getAnimation()->setSpeedScale(speed);
    m_armature->setOpacity(static_cast<uint8_t>(opacity));

    if (m_refresh) {
        m_refresh = false;
        // A missing skin frame ends the call, leaving the parts, m_actionId and m_direction as
        // they were.
        if (!dressBody(sheetAction)) return;
    }
    for (auto& part : m_parts) part.second->changeModelAction(type, sheetAction, speed, opacity);
    m_actionId = static_cast<int16_t>(sheetAction);
    // Nothing plays yet on the new armature. With -1 the next playByDir goes through even for the
    // direction shown before.
    m_direction = -1;
    if (m_program) m_armature->setShaderProgram(m_program);
    // Skins just created do not carry the alpha value yet, so it is set again after dressing.
    applyOpacityUniform();
}

bool KvRenderSprite::dressBody(int sheetAction) {
    engine::Bone* body = m_armature->getBone(kBodyBone);
    if (!body) return true;  // a skeleton without a body wears no skins
    const int count = body->getDisplayCount();
    for (int i = 0; i < count; ++i) {
        // Model 12, action 3 and two displays ask for 12_3_00000.png and 12_3_00001.png. Display i
        // also takes the offset at index i, unless the skins are plain.
        engine::Skin* skin = engine::Skin::createWithSpriteFrameName(skinFrame(m_modelId, sheetAction, i));
        if (!skin) return false;
        if (!m_plain) skin->setPosition(config()->getModelOffset(sheetAction, i));
        body->setDisplay(i, skin);
    }
    return true;
}

void KvRenderSprite::playByDir(int direction) {
    if (direction < 0 || direction > 7) {
        engine::log("KvRenderSprite: playByDir(%d): directions run 0-7", direction);
        return;
    }
    if (!m_armature || (direction == m_direction && !m_refresh)) return;
    m_direction = direction;
    // Five animations serve eight directions: 5, 6 and 7 play 3, 2 and 1 mirrored by the negative
    // x scale below. Parts get playByIndex and not playByDir because, as children, they are
    // mirrored along with the body; their own flip would undo it.
    const int index = direction > 4 ? 8 - direction : direction;
    for (auto& part : m_parts) {
        KvRenderSprite* sprite = part.second;
        sprite->playByIndex(index);
        // The body's container stands at order 1, so order 0 puts a part behind it and 3 or 4 in
        // front. In direction 4, parts 3 and 4 go behind and part 0 comes to the front.
        if (part.first == 3) reorderChild(sprite, direction == 4 ? 0 : 3);
        if (part.first == 4) reorderChild(sprite, direction >= 3 && direction <= 5 ? 0 : 4);
        if (part.first == 0) reorderChild(sprite, direction == 4 ? 3 : 0);
    }
    setScaleX(direction > 4 ? -1.f : 1.f);
    playByIndex(index);
}

void KvRenderSprite::playByIndex(int index) {
    if (m_armature) m_armature->getAnimation()->playByIndex(index);
}

void KvRenderSprite::onAnimationEvent(engine::Armature*, int movementType, const std::string&) {
    // A handler may remove or release this body; it stays alive until the handlers are done.
    retain();
    if (m_scriptHandler) {
        m_scriptHandler.engine()->executeSpriteActionEvent(m_scriptHandler.get(), m_actionId, movementType);
    }
    if (m_listener) {
        // Called through a copy, so a handler that replaces or clears m_listener does not destroy
        // the function it is running in.
        const Listener listener = m_listener;
        listener(this, m_actionId, movementType);
    }
    // This can be the last reference, so no member may be touched after it.
    release();
}

void KvRenderSprite::setAnimationSpeed(float speed) {
    // The speed is stored in the armature alone: without one it is lost here, and kept armatures
    // get theirs when changeModelAction shows them.
    if (m_armature) m_armature->getAnimation()->setSpeedScale(speed);
    for (auto& part : m_parts) part.second->setAnimationSpeed(speed);
}

float KvRenderSprite::getAnimationSpeed() const {
    return m_armature ? m_armature->getAnimation()->getSpeedScale() : 1.f;
}

void KvRenderSprite::setOpacity(int opacity) {
    // Cut to 8 bits, so 300 would become 44; pass 0-255.
    m_opacity = static_cast<uint8_t>(opacity);
    for (auto& entry : m_actionArmatures) entry.second.armature->setOpacity(static_cast<uint8_t>(m_opacity));
    for (auto& part : m_parts) part.second->setOpacity(m_opacity);
    applyOpacityUniform();
}

void KvRenderSprite::applyOpacityUniform() {
    if (!m_program) return;
    // 153 is 0.6 of 255. Any other opacity, 100 for example, gives the shader an alpha of 1.
    const float alpha = m_opacity == 153 ? 0.6f : 1.f;
    // On the drawing nodes themselves: a value on the shared program would fade every character.
    for (auto& entry : m_actionArmatures) {
        for (engine::Bone* bone : entry.second.armature->getBones()) {
            for (int i = 0; i < bone->getDisplayCount(); ++i) {
                if (engine::Node* display = bone->getDisplay(i)) display->setShaderUniform(kAlphaUniform, &alpha, 1);
            }
        }
    }
}

void KvRenderSprite::setShaderProgram(engine::GLProgram* program) {
    // Retained before the old one is released, so setting the program already in use cannot
    // destroy it.
    if (program) program->retain();
    if (m_program) m_program->release();
    m_program = program;
    for (auto& part : m_parts) part.second->setShaderProgram(program);
    if (m_armature) m_armature->setShaderProgram(program);
    applyOpacityUniform();
}

const engine::Size& KvRenderSprite::getContentSize() const {
    // m_noSize is a member so that the returned reference stays valid when there is no armature,
    // body or display.
    if (!m_armature) return m_noSize;
    engine::Bone* body = m_armature->getBone(kBodyBone);
    engine::Node* display = body ? body->getDisplay(0) : nullptr;
    return display ? display->getContentSize() : m_noSize;
}

KvRenderSprite* KvRenderSprite::getPartRenderNode(int part) const {
    auto it = m_parts.find(part);
    return it == m_parts.end() ? nullptr : it->second;
}

void KvRenderSprite::changeModelPart(int part, int model, const engine::Point& offset, bool attach, bool plain,
                                     int defaultModel) {
    KvRenderSprite* sprite = getPartRenderNode(part);
    if (!attach) {
        // Taking a part off only hides it; its armatures and sheets are kept for the next attach.
        if (sprite) sprite->setVisible(false);
        return;
    }
    if (sprite) {
        sprite->changeModel(model, plain, defaultModel);
        sprite->setVisible(true);
    } else {
        sprite = createRenderSprite(model, defaultModel);
        if (!sprite) return;
        // This reference belongs to m_parts and is released in the destructor.
        sprite->retain();
        sprite->setPlainSkins(plain);
        m_parts[part] = sprite;
        addChild(sprite, part, part);
        if (m_program) sprite->setShaderProgram(m_program);
    }
    if (part == kPart4) sprite->m_part4Offset = offset;  // where the part stands in actions 4 and 5
    // A part takes up the body's current action at once. If the body has none configured, the part
    // waits for the next changeModelAction.
    const int8_t type = config()->getActionConfig(m_actionId);
    if (type != -1) sprite->changeModelAction(type, m_actionId, getAnimationSpeed(), m_opacity);
    // Lets the next playByDir through even for an unchanged direction, so the part is started and
    // ordered; the body is also dressed again at the next changeModelAction.
    if (part == kPart4) m_refresh = true;
}

// Resets fields only: armatures, sheets and parts stay. With model 0, changeModelAction does
// nothing until changeModel picks a model.
void KvRenderSprite::reset() {
    m_modelId = 0;
    m_plain = true;
    m_refresh = true;
    m_direction = -1;
    m_actionId = -1;
    m_opacity = 255;
}

std::map<std::string, int> KvRenderSprite::heldSheets() const {
    std::map<std::string, int> held;
    for (const auto& entry : m_actionArmatures) {
        // Counts holders, not sheets: a part 4 of model 12 that has shown actions 1 and 4 holds
        // "1201" twice.
        if (!entry.second.sheetKey.empty()) ++held[entry.second.sheetKey];
    }
    for (const auto& part : m_parts) {
        for (const auto& sheet : part.second->heldSheets()) held[sheet.first] += sheet.second;
    }
    return held;
}
