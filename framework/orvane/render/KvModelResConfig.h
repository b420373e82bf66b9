// The registry of character models: which models exist, which skeleton each action uses and where its
// files lie, the per-frame offsets of weapon-like skins, and the use counts of skin sheets and skeleton
// files. Unused skeleton data is released only when the next map loads; often used files stay resident.
// Leans on the engine's armature data manager and on the loader's sprite-sheet module. Engine thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/Object.h"
#include "engine/math/Geometry.h"

namespace engine {
class Armature;
}
class KvLoadSpriteModule;

struct ModelTypeConfig {
    std::string name;  // the skeleton's name and file name
    std::string path;  // folder prefix, ending with its separator
};

class KvModelResConfig : public engine::Object {
public:
    struct KvRecord {
        uint32_t uses = 0;       // every registration counts; stops at its maximum
        int16_t references = 0;  // live users
        bool resident = false;
        engine::Armature* residentArmature = nullptr;  // retained while resident: keeps the data loaded
    };

    static KvModelResConfig* sharedKvModelResConfig();
    static void purgeSharedKvModelResConfig();
    // The instance if there is one: for releases that must not bring a purged registry back.
    static KvModelResConfig* currentKvModelResConfig();

    KvModelResConfig();
    ~KvModelResConfig() override;

    void setModelId(int id);
    bool checkModelId(int id) const;

    // An action already recorded keeps its first type.
    void setActionConfig(int actionId, int8_t type);
    // -1 for an action never configured.
    int8_t getActionConfig(int actionId) const;
    void removeActionConfig(int actionId);

    // A type already recorded keeps its first entry; registers path + name + ".ExportJson".
    void setModelType(int8_t type, const std::string& path, const std::string& name);
    // Two empty texts for an unknown type.
    ModelTypeConfig getModelType(int8_t type) const;

    void setModelOffset(int actionId, int16_t x, int16_t y);
    // (0, 0) when the action or the index is absent.
    engine::Point getModelOffset(int actionId, int index) const;

    // The sprite-sheet key of a model's action: model x 100 + action for actions 0-99; any other action
    // gets a key of its own form, so it can never collide with a neighbouring model's.
    static std::string sheetKey(int modelId, int actionId);
    void addKvRenderSprite(const std::string& key, const std::string& plistPath);
    void removeKvRenderSprite(const std::string& key);
    KvLoadSpriteModule* getSpriteModule() const { return m_spriteModule; }

    void addKvRecord(const std::string& path);
    void removeKvRecord(const std::string& path);
    // Releases the skeleton data of queued files that are neither resident nor referenced.
    void resetKvRecord();

    const KvRecord* getKvRecord(const std::string& path) const;
    const std::deque<std::string>& getReleaseQueue() const { return m_releaseQueue; }
    uint32_t getResidencyThreshold() const { return m_threshold; }
    size_t getResidentCount() const { return m_resident.size(); }

    // With more resident files than this, the least used one gives way to a new one.
    static constexpr size_t kMaxResident = 10;

private:
    void makeResident(const std::string& path, KvRecord& record);
    void giveUpResident(const std::string& path, KvRecord& record);

    std::set<int> m_modelIds;
    std::map<int, int8_t> m_actionTypes;
    std::map<int8_t, ModelTypeConfig> m_modelTypes;
    std::map<int16_t, std::vector<engine::Point>> m_modelOffsets;
    std::deque<std::string> m_releaseQueue;
    std::map<std::string, KvRecord> m_records;
    std::map<std::string, KvRecord*> m_resident;
    uint32_t m_threshold = 50;
    KvLoadSpriteModule* m_spriteModule = nullptr;
};
