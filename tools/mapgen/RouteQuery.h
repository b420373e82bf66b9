// A route on a map file as the game finds it: the game's reader hands the walkability layer to the
// process-wide grid (border ring blocked) and its finder, which then searches between two cells.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "framework/orvane/map/IntPoint.h"
#include "framework/orvane/map/LogicFinder.h"

namespace mapgen {

enum RouteResult { kRouteFound = 0, kNoRoute = 1, kRouteUnusable = 2 };

// Prints one route point per line, "x y direction" (cells; -1 for the start), to `out`.
// kRouteUnusable when the bytes do not load as a map or it has no walkability layer (one line on
// `log`); kNoRoute when the finder reports no route. The process-wide grid is torn down afterwards.
RouteResult printRoute(const std::string& bytes, cmap::IntPoint const& start, cmap::IntPoint const& end,
                       std::ostream& out, std::ostream& log);

// The same search, its points (cells) into `route`.
RouteResult findRoute(const std::string& bytes, cmap::IntPoint const& start, cmap::IntPoint const& end,
                      std::vector<cmap::LogicFinder::Step>& route, std::ostream& log);

}  // namespace mapgen
