// The readable map description that mapgen turns into a map file (format in README.md).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MetaLayer.h"

namespace mapgen {

// A parsed description: the map with its listed layers, the meta layers (which a map never lists)
// and every layer in description order, which is the order of the records in the file.
struct MapDescription {
    cmap::Map map;
    std::vector<std::unique_ptr<cmap::MetaLayer>> metaLayers;
    std::vector<const cmap::Layer*> records;
};

// False with a "name:line: message" error for the first mistake.
bool parseDescription(const std::string& text, const std::string& name, MapDescription& out, std::string& error);

// The map file bytes: header, then every record in description order.
std::string writeMapFile(const MapDescription& description);

}  // namespace mapgen
