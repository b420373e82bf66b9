// Grids in the common text format of path-finding benchmarks (header lines, "map", then one row
// per line; '.' and 'G' free, anything else blocked) as a map with one walkability layer.
#pragma once

#include <string>

#include "tools/mapgen/MapDescription.h"

namespace mapgen {

// The map: width x height tiles of 16 x 16 pixels, no tile layer, and one walkability meta layer
// of 16 x 16-pixel cells (columns = width, rows = height). False with a "name:line: message" error
// for a missing or bad header, a size above 32767, or rows that do not match it.
bool parseGridText(const std::string& text, const std::string& name, MapDescription& out, std::string& error);

}  // namespace mapgen
