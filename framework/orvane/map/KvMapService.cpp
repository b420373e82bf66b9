/*
 * Sets up the map subsystem on demand and takes it down in a fixed order. The constructor only
 * initialises the sprite movement state; startUp makes the facade if there is none and brings in a
 * fresh resource manager, so it can run again, also after clear. The destructor clears before it
 * ends the movement state, so the facade is gone by then.
 */
#include "framework/orvane/map/KvMapService.h"

#include "engine/director/Director.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/KvMap.h"
#include "framework/orvane/map/MapResouceManager.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/render/KvResourceLoad.h"

namespace {
KvMapService* g_instance = nullptr;
}

KvMapService* KvMapService::instance() {
    if (!g_instance) g_instance = new KvMapService();
    return g_instance;
}

KvMapService::KvMapService() {
    cmap::SpriteMove::Init();
}

KvMapService::~KvMapService() {
    clear();
    cmap::SpriteMove::End();
    if (g_instance == this) g_instance = nullptr;
}

bool KvMapService::startUp(const std::string& indexFile) {
    const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
    cmap::GlMapFactory::Instance();
    if (!m_map) {
        m_map = new KvMap();
        m_map->init();
        m_map->setViewSize(static_cast<int>(visible.width), static_cast<int>(visible.height));
    }
    MapResouceManager* resources = MapResouceManager::create();
    resources->retain();
    const bool loaded = resources->loadConfig(indexFile);
    // The swap happens whatever loadConfig returned, so after a failed read the previous index is
    // gone too.
    if (m_resources) m_resources->release();
    m_resources = resources;
    return loaded;
}

void KvMapService::setScriptHandler(engine::ScriptHandler handler) {
    KvResourceLoad::sharedResourceLoadCache()->setCompleteEventOnceHandler(std::move(handler));
}

void KvMapService::clear() {
    if (m_resources) m_resources->release();
    m_resources = nullptr;
    KvMap* map = m_map;
    // Emptied before the delete, so getShareMap gives null while the facade's destructor runs.
    m_map = nullptr;
    delete map;
}
