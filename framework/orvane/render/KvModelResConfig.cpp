/*
 * Keeps the lookup tables for models, actions and skeleton types, and counts the users of skeleton
 * files. A user pairs addKvRecord with removeKvRecord; the last release of a seldom used file puts
 * it in a queue, and resetKvRecord later unloads what is still unused. A file used more often than
 * the threshold is held by an armature of its own instead. Skin sheets are passed on to the sprite
 * module, which counts them itself.
 */
#include "framework/orvane/render/KvModelResConfig.h"

#include <limits>

#include "engine/armature/Armature.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/base/Log.h"
#include "framework/orvane/render/KvLoadSpriteModule.h"
#include "framework/orvane/render/KvResourceLoad.h"

namespace {

KvModelResConfig*& sharedConfig() {
    static KvModelResConfig* config = nullptr;
    return config;
}

}  // namespace

KvModelResConfig* KvModelResConfig::currentKvModelResConfig() { return sharedConfig(); }

KvModelResConfig* KvModelResConfig::sharedKvModelResConfig() {
    if (!sharedConfig()) sharedConfig() = new KvModelResConfig();
    return sharedConfig();
}

void KvModelResConfig::purgeSharedKvModelResConfig() {
    KvModelResConfig* config = sharedConfig();
    // Cleared before the release, so anything that asks currentKvModelResConfig during destruction
    // gets null and not a half-destroyed registry.
    sharedConfig() = nullptr;
    if (config) config->release();
}

KvModelResConfig::KvModelResConfig() {
    m_spriteModule = KvLoadSpriteModule::create();
    // The module comes back autoreleased; this reference keeps m_spriteModule valid until the
    // destructor.
    m_spriteModule->retain();
    KvResourceLoad::sharedResourceLoadCache()->addLoadingModuleRetained(m_spriteModule);
}

KvModelResConfig::~KvModelResConfig() {
    KvResourceLoad::sharedResourceLoadCache()->removeLoadingModule(m_spriteModule);
    m_spriteModule->release();
    for (auto& entry : m_records) {
        if (entry.second.residentArmature) entry.second.residentArmature->release();
    }
}

void KvModelResConfig::setModelId(int id) { m_modelIds.insert(id); }

bool KvModelResConfig::checkModelId(int id) const { return m_modelIds.count(id) != 0; }

// emplace leaves an existing entry alone, so changing an action's type takes removeActionConfig
// first.
void KvModelResConfig::setActionConfig(int actionId, int8_t type) { m_actionTypes.emplace(actionId, type); }

int8_t KvModelResConfig::getActionConfig(int actionId) const {
    auto it = m_actionTypes.find(actionId);
    return it == m_actionTypes.end() ? int8_t{-1} : it->second;
}

void KvModelResConfig::removeActionConfig(int actionId) { m_actionTypes.erase(actionId); }

void KvModelResConfig::setModelType(int8_t type, const std::string& path, const std::string& name) {
    m_modelTypes.emplace(type, ModelTypeConfig{name, path});
    engine::ArmatureDataManager::getInstance()->addFile(path + name + ".ExportJson");
}

ModelTypeConfig KvModelResConfig::getModelType(int8_t type) const {
    auto it = m_modelTypes.find(type);
    return it == m_modelTypes.end() ? ModelTypeConfig{} : it->second;
}

// Ids outside the int16_t range are dropped, not wrapped: the cast would turn 65537 into 1 and add
// its offset to action 1. Each accepted call appends, so the order of calls sets the index
// getModelOffset expects.
void KvModelResConfig::setModelOffset(int actionId, int16_t x, int16_t y) {
    // Keyed by the full width of an action id: a narrower key would hand one action another's offsets.
    if (actionId < std::numeric_limits<int16_t>::min() || actionId > std::numeric_limits<int16_t>::max()) return;
    m_modelOffsets[static_cast<int16_t>(actionId)].push_back(engine::Point(x, y));
}

engine::Point KvModelResConfig::getModelOffset(int actionId, int index) const {
    if (actionId < std::numeric_limits<int16_t>::min() || actionId > std::numeric_limits<int16_t>::max()) {
        return engine::Point(0, 0);
    }
    auto it = m_modelOffsets.find(static_cast<int16_t>(actionId));
    if (it == m_modelOffsets.end() || index < 0 || static_cast<size_t>(index) >= it->second.size()) {
        return engine::Point(0, 0);
    }
    return it->second[static_cast<size_t>(index)];
}

std::string KvModelResConfig::sheetKey(int modelId, int actionId) {
    // Model 12 with action 3 gives "1203". Action 100 gives "12/100", since the sum would be 1300,
    // the key of model 13 with action 0. The product is computed in long long so that large model
    // ids do not overflow.
    if (actionId >= 0 && actionId < 100) return std::to_string(static_cast<long long>(modelId) * 100 + actionId);
    return std::to_string(modelId) + "/" + std::to_string(actionId);
}

void KvModelResConfig::addKvRenderSprite(const std::string& key, const std::string& plistPath) {
    m_spriteModule->addLoadObject(key, plistPath);
}

void KvModelResConfig::removeKvRenderSprite(const std::string& key) { m_spriteModule->removeLoadObject(key); }

void KvModelResConfig::addKvRecord(const std::string& path) {
    auto it = m_records.find(path);
    if (it == m_records.end()) {
        KvRecord record;
        record.uses = 1;
        record.references = 1;
        m_records.emplace(path, record);
        return;
    }
    KvRecord& record = it->second;
    if (record.references == std::numeric_limits<int16_t>::max()) {
        engine::log("KvModelResConfig: '%s' has too many users", path.c_str());
        return;
    }
    ++record.references;
    // Stops at the maximum because wrapping to 0 would make the most used file look like the least
    // used.
    if (record.uses < std::numeric_limits<uint32_t>::max()) ++record.uses;
}

void KvModelResConfig::removeKvRecord(const std::string& path) {
    auto it = m_records.find(path);
    // A release without a matching registration is ignored, so references cannot fall below 0.
    if (it == m_records.end() || it->second.references <= 0) return;
    KvRecord& record = it->second;
    --record.references;
    if (record.resident) return;
    // uses does not go down on release. With a threshold of 50, a file registered 50 times is
    // queued once its references reach 0; after the 51st registration its next release makes it
    // resident, even if other users remain.
    if (record.uses <= m_threshold) {
        if (record.references == 0) m_releaseQueue.push_back(path);
        return;
    }
    makeResident(path, record);
}

void KvModelResConfig::makeResident(const std::string& path, KvRecord& record) {
    // Tested before the new file goes in, so 11 can be resident at once: the eleventh enters
    // freely, the twelfth pushes one out.
    if (m_resident.size() > kMaxResident) {
        // The least used resident file gives way (the first in path order among equals).
        auto leastUsed = m_resident.begin();
        for (auto it = m_resident.begin(); it != m_resident.end(); ++it) {
            if (it->second->uses < leastUsed->second->uses) leastUsed = it;
        }
        // Name and pointer are copied out because erase destroys the map node that holds them.
        const std::string given = leastUsed->first;
        KvRecord* givenRecord = leastUsed->second;
        m_resident.erase(leastUsed);
        giveUpResident(given, *givenRecord);
    }
    record.resident = true;
    record.residentArmature = engine::Armature::create(engine::ArmatureDataManager::armatureNameOf(path));
    if (record.residentArmature) record.residentArmature->retain();
    // The pointer stays valid: entries of m_records are not erased, and a std::map does not move
    // its nodes.
    m_resident[path] = &record;
}

void KvModelResConfig::giveUpResident(const std::string& path, KvRecord& record) {
    record.resident = false;
    // A file still referenced is not queued here. Its uses are above the threshold, so its next
    // release makes it resident again.
    if (record.references == 0) m_releaseQueue.push_back(path);
    if (record.residentArmature) record.residentArmature->release();
    record.residentArmature = nullptr;
}

void KvModelResConfig::resetKvRecord() {
    while (!m_releaseQueue.empty()) {
        const std::string path = m_releaseQueue.front();
        m_releaseQueue.pop_front();
        auto it = m_records.find(path);
        // The state is checked again because a queued file may have gained users or become
        // resident since. The record stays after the unload, so its uses go on counting.
        if (it == m_records.end() || it->second.resident || it->second.references != 0) continue;
        engine::ArmatureDataManager::getInstance()->removeFile(path);
    }
}

const KvModelResConfig::KvRecord* KvModelResConfig::getKvRecord(const std::string& path) const {
    auto it = m_records.find(path);
    return it == m_records.end() ? nullptr : &it->second;
}
