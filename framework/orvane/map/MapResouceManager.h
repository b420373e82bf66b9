// Reads the map subsystem's resource index (a CSV table): rows of type 0 name the map directory,
// rows of type 1 name configuration tables, each read at once into its owner. Leans on the game
// resource's CSV reader, the map factory's image set and the staged resource loader.
#pragma once

#include <string>

#include "engine/base/Object.h"

namespace cmap {
class iImageSetInfo;
}
namespace engine {
class Node;
}
class KvLoadConfigModule;

class MapResouceManager : public engine::Object {
public:
    static MapResouceManager* create();
    ~MapResouceManager() override;

    // False when the index could not be read (one log line).
    bool loadConfig(const std::string& indexFile);

    // Row handlers, one CsvReader* row each.
    void onIndexLoad(engine::Node* node, void* row);
    void onStaticLoad(engine::Node* node, void* row);

    // A map directory is taken only when it is relative and has no ".." part: the index comes
    // from a package, and a patched one must not point the map reader anywhere else.
    static bool isAcceptableMapPath(const std::string& path);

private:
    MapResouceManager() = default;
    void dropConfigModule();

    cmap::iImageSetInfo* m_images = nullptr;
    KvLoadConfigModule* m_configModule = nullptr;
};
