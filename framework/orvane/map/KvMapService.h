// The map subsystem's service: owns the process-wide walkability grid for its lifetime, and on
// start-up the map factory, the one map facade and the resource index. Engine thread only.
#pragma once

#include <string>

#include "engine/script/ScriptHandler.h"

class KvMap;
class MapResouceManager;

class KvMapService {
public:
    // Made on first use.
    static KvMapService* instance();

    KvMapService();
    ~KvMapService();
    KvMapService(const KvMapService&) = delete;
    KvMapService& operator=(const KvMapService&) = delete;

    // Makes the factory and the facade (view the visible size) when missing, then reads the index
    // into a new resource manager that replaces the previous one. False when the index could not
    // be read.
    bool startUp(const std::string& indexFile);
    void shutDown() {}
    KvMap* getShareMap() const { return m_map; }
    // Runs once everything queued with the resource loader is loaded.
    void setScriptHandler(engine::ScriptHandler handler);
    MapResouceManager* getMapResouceSlave() const { return m_resources; }
    // Deletes the resource manager and the facade. The map factory stays: render scenes that
    // scripts made draw through its renderer.
    void clear();

private:
    KvMap* m_map = nullptr;
    MapResouceManager* m_resources = nullptr;
};
