#include "framework/orvane/map/MapResouceManager.h"

#include <cstring>

#include "engine/base/Log.h"
#include "framework/orvane/map/GameResource.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/render/KvLoadConfigModule.h"
#include "framework/orvane/render/KvResourceLoad.h"
#include "framework/orvane/utils/CsvReader.h"

namespace {

constexpr int kMapDirectoryRow = 0;
constexpr int kTableRow = 1;

using RowHandler = void (MapResouceManager::*)(engine::Node*, void*);

struct Table {
    const char* name;
    RowHandler handler;
};

// The configuration tables an index may name (compared exactly); other names are skipped. The
// model tables join this list with the model configuration.
const Table kTables[] = {
    {"config/static.csv", &MapResouceManager::onStaticLoad},
};

}  // namespace

MapResouceManager* MapResouceManager::create() {
    auto* manager = new MapResouceManager();
    manager->autorelease();
    return manager;
}

MapResouceManager::~MapResouceManager() { dropConfigModule(); }

void MapResouceManager::dropConfigModule() {
    if (!m_configModule) return;
    // The loader drops a drained module itself; removing one it no longer lists does nothing.
    KvResourceLoad::sharedResourceLoadCache()->removeLoadingModule(m_configModule);
    m_configModule->release();
    m_configModule = nullptr;
}

bool MapResouceManager::loadConfig(const std::string& indexFile) {
    m_images = cmap::GlMapFactory::Instance()->GetImageSetInfo();
    KvResourceLoad* loader = KvResourceLoad::sharedResourceLoadCache();
    dropConfigModule();
    // The tables are read at once below; the empty module only tells the loader a load ran.
    m_configModule = KvLoadConfigModule::create();
    m_configModule->retain();
    m_configModule->setRemoveWhenDrained(true);
    loader->addLoadingModuleRetained(m_configModule);
    if (GameResource::instance()->loadCSV(indexFile, this, static_cast<CsvFile::SEL_CsvRow>(&MapResouceManager::onIndexLoad)) == 0) {
        engine::log("MapResouceManager::loadConfig: cannot read the index %s", indexFile.c_str());
        return false;
    }
    return true;
}

bool MapResouceManager::isAcceptableMapPath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) return false;
        start = end + 1;
    }
    return true;
}

void MapResouceManager::onIndexLoad(engine::Node*, void* row) {
    const auto& reader = *static_cast<CsvReader*>(row);
    const int type = reader.readAsInt("type", 0);
    const std::string name = reader.readAsString("name", "");
    if (type == kMapDirectoryRow) {
        if (name.empty()) return;
        if (!isAcceptableMapPath(name)) {
            engine::log("MapResouceManager: map directory \"%s\" refused (absolute or with \"..\")", name.c_str());
            return;
        }
        GameResource::instance()->setMapPath(name);
        return;
    }
    if (type != kTableRow) return;
    for (const Table& table : kTables) {
        if (name == table.name) {
            GameResource::instance()->loadCSV(name, this, static_cast<CsvFile::SEL_CsvRow>(table.handler));
            return;
        }
    }
}

void MapResouceManager::onStaticLoad(engine::Node*, void* row) {
    const auto& reader = *static_cast<CsvReader*>(row);
    const int id = reader.readAsInt("id", 0);
    // An id of 0 is a table mistake worth a line, yet the row is still registered.
    if (id == 0) engine::checkFailed("framework/orvane/map/MapResouceManager", "onStaticLoad", 64);
    if (m_images)
        m_images->SetStaticImage(id, reader.readAsString("path", "").c_str(), reader.readAsString("type", "").c_str());
}
