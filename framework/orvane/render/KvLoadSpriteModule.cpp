/*
 * Counts the users of each sheet by key and keeps the engine's frame cache in step. The first user
 * brings the frames in at once, while releases wait until loadObject takes them. A sheet released
 * and added again before its job runs goes from 1 user to 2 and back to 1, so its frames stay.
 */
#include "framework/orvane/render/KvLoadSpriteModule.h"

#include <limits>

#include "engine/base/Log.h"
#include "engine/scene/SpriteFrameCache.h"

KvLoadSpriteModule* KvLoadSpriteModule::create() {
    auto* module = new KvLoadSpriteModule();
    module->autorelease();
    return module;
}

void KvLoadSpriteModule::addLoadObject(const std::string& key, const std::string& plistPath) {
    auto it = m_models.find(key);
    if (it == m_models.end()) {
        m_models[key] = UsedModel{1, plistPath};
        engine::SpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(plistPath);
        return;
    }
    UsedModel& model = it->second;
    if (model.users == std::numeric_limits<int16_t>::max()) {
        engine::log("KvLoadSpriteModule: sheet '%s' has too many users", key.c_str());
        return;
    }
    // A known key reloads from the path stored first; this call's plistPath is not used.
    if (model.users++ == 0) engine::SpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(model.plistPath);
}

void KvLoadSpriteModule::removeLoadObject(const std::string& key) { m_releases.push_back(key); }

int KvLoadSpriteModule::loadObject() {
    if (m_releases.empty()) return 0;
    const std::string key = m_releases.front();
    m_releases.pop_front();
    auto it = m_models.find(key);
    // An unknown key or one with 0 users changes nothing. An entry that drops to 0 stays in the
    // map for a later add.
    if (it != m_models.end() && it->second.users > 0 && --it->second.users == 0) {
        engine::SpriteFrameCache::sharedSpriteFrameCache()->removeSpriteFramesFromFile(it->second.plistPath);
    }
    return loadingRemainderObject();
}

const UsedModel* KvLoadSpriteModule::model(const std::string& key) const {
    auto it = m_models.find(key);
    return it == m_models.end() ? nullptr : &it->second;
}
