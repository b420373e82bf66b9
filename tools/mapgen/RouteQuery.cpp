/*
 * Answers whether the game's finder knows a way between two cells of a map file, and lists its
 * steps. findRoute sets up the shared finder, lets search load the map and run the query, and
 * shuts the finder down again. Loading the map is what gives the finder its grid, so the order is
 * set up, load, search, copy the steps, shut down.
 */
#include "tools/mapgen/RouteQuery.h"

#include <cstdint>

#include "framework/orvane/map/Layer.h"
#include "framework/orvane/map/LogicFinder.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MetaLayer.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/stream/MemoryStream.h"
#include "tools/mapgen/MapBytes.h"

namespace mapgen {

namespace {

// Notes whether the reader met a walkability layer. The map does not list meta layers, so
// listening during the read is how search learns of it.
class WalkabilitySeen : public cmap::iMapReadListener {
public:
    void OnHeader(const cmap::Map&) override {}
    void OnLayer(const cmap::Layer& layer) override {
        if (layer.GetLayerType() == cmap::Layer::kMetaLayer &&
            static_cast<const cmap::MetaLayer&>(layer).GetMetaKind() == cmap::MetaLayer::kWalkability)
            seen = true;
    }
    bool seen = false;
};

RouteResult search(const std::string& bytes, cmap::IntPoint const& start, cmap::IntPoint const& end,
                   std::vector<cmap::LogicFinder::Step>& route, std::ostream& log) {
    // Sizes that cannot be a map are refused first, so that a failure to fill the stream can be
    // reported as lack of memory.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        log << "mapgen: not a map file\n";
        return kRouteUnusable;
    }
    MemoryStream stream;
    if (!streamOfBytes(bytes, stream)) {
        log << "mapgen: no memory for the map file\n";
        return kRouteUnusable;
    }
    cmap::Map map;
    WalkabilitySeen walkability;
    if (!cmap::ReadMapFile(map, stream, nullptr, &walkability)) {
        log << "mapgen: the file does not load as a map\n";
        return kRouteUnusable;
    }
    if (!walkability.seen) {
        log << "mapgen: the map has no walkability layer\n";
        return kRouteUnusable;
    }
    cmap::LogicFinder* finder = cmap::SpriteMove::slogicfinder;
    if (!finder->findPath(start, end)) {
        log << "mapgen: no route from (" << start.x << "," << start.y << ") to (" << end.x << "," << end.y << ")\n";
        return kNoRoute;
    }
    // Copied out because the finder is shut down as soon as search returns.
    route.assign(finder->GetRoute().begin(), finder->GetRoute().end());
    return kRouteFound;
}

}  // namespace

RouteResult findRoute(const std::string& bytes, cmap::IntPoint const& start, cmap::IntPoint const& end,
                      std::vector<cmap::LogicFinder::Step>& route, std::ostream& log) {
    route.clear();
    cmap::SpriteMove::Init();
    // Kept as a separate function so that each of its returns still reaches End, with its map
    // already destroyed by then.
    const RouteResult result = search(bytes, start, end, route, log);
    cmap::SpriteMove::End();
    return result;
}

RouteResult printRoute(const std::string& bytes, cmap::IntPoint const& start, cmap::IntPoint const& end,
                       std::ostream& out, std::ostream& log) {
    std::vector<cmap::LogicFinder::Step> route;
    const RouteResult result = findRoute(bytes, start, end, route, log);
    // Prints nothing unless a route was found, since findRoute leaves the list empty otherwise.
    for (const cmap::LogicFinder::Step& step : route) out << step.x << ' ' << step.y << ' ' << step.direction << '\n';
    return result;
}

}  // namespace mapgen
