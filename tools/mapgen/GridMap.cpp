/*
 * Turns grid text into a map in two passes over one stream: header lines up to "map", then exactly
 * as many rows as the header promised. The map and its single meta layer are set up between the
 * two, once both sides are known, and each row is written straight into the layer's cells. A
 * failure in the rows therefore leaves out partly filled, and it is usable only after a true
 * result.
 */
#include "tools/mapgen/GridMap.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace mapgen {

namespace {

constexpr int kCell = 16;
// The map header holds its size in tiles as 16-bit numbers.
constexpr long kMaxSide = SHRT_MAX;

bool fail(std::string& error, const std::string& name, int line, const std::string& message) {
    error = name + ":" + std::to_string(line) + ": " + message;
    return false;
}

// Accepts a value only if all of it is a number; sign and upper limit are left to the caller. An
// empty value fails because strtol then consumes nothing.
bool side(const std::string& value, long& out) {
    char* end = nullptr;
    errno = 0;
    out = std::strtol(value.c_str(), &end, 10);
    return errno == 0 && end != value.c_str() && *end == '\0';
}

}  // namespace

bool parseGridText(const std::string& text, const std::string& name, MapDescription& out, std::string& error) {
    std::istringstream input(text);
    std::string line;
    int lineNo = 0;
    // -1 means not given yet, which cannot be mistaken for a read value because those must be
    // above zero.
    long width = -1, height = -1;
    bool body = false;
    while (!body && std::getline(input, line)) {
        ++lineNo;
        // Files with CRLF line ends leave a '\r' that would otherwise count as a cell in the rows.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::istringstream words(line);
        std::string key, value, rest;
        words >> key >> value >> rest;
        if (key == "map" && value.empty()) {
            body = true;
        } else if (key == "width" || key == "height") {
            long v = 0;
            // A non-empty rest means extra words, so "width 10 20" is refused.
            if (!side(value, v) || !rest.empty() || v <= 0) return fail(error, name, lineNo, "bad " + key + " '" + value + "'");
            if (v > kMaxSide) return fail(error, name, lineNo, key + " " + value + " is above 32767");
            (key == "width" ? width : height) = v;
        } else if (key != "type") {
            // A type line passes with its value ignored. A blank line has an empty key and so is
            // refused here.
            return fail(error, name, lineNo, "unexpected header line '" + line + "'");
        }
    }
    if (!body) return fail(error, name, lineNo, "no 'map' line");
    if (width < 0 || height < 0) return fail(error, name, lineNo, "the header gives no width or height");

    cmap::Map& map = out.map;
    map.SetMapSize(static_cast<unsigned int>(width), static_cast<unsigned int>(height), kCell, kCell);
    out.metaLayers.push_back(map.AddMetaLayer());
    cmap::MetaLayer* layer = out.metaLayers.back().get();
    layer->SetLayerID(1);
    layer->SetName("meta_layer_1");
    layer->SetMetaKind(cmap::MetaLayer::kWalkability);
    layer->SetCellWHAndNum(kCell, kCell, static_cast<int>(width), static_cast<int>(height));
    // The record list refers to the layer that metaLayers also holds; writeMapFile saves the
    // layers found in records.
    out.records.push_back(layer);
    for (int row = 0; row < height; ++row) {
        ++lineNo;
        if (!std::getline(input, line)) return fail(error, name, lineNo, "the grid has " + std::to_string(row) + " of its " + std::to_string(height) + " rows");
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The exact length is what keeps the index into line within bounds below.
        if (static_cast<long>(line.size()) != width)
            return fail(error, name, lineNo, "a row of " + std::to_string(line.size()) + " cells in a grid " + std::to_string(width) + " wide");
        for (int col = 0; col < width; ++col) {
            // For example, the row "..@G" is stored as 0 0 1 0.
            const char c = line[static_cast<size_t>(col)];
            *layer->GetCellInfo(col, row) = (c == '.' || c == 'G') ? 0 : 1;
        }
    }
    while (std::getline(input, line)) {
        ++lineNo;
        // Blank lines after the last row are accepted, anything else is not.
        if (!line.empty() && line != "\r") return fail(error, name, lineNo, "more rows than the height " + std::to_string(height));
    }
    return true;
}

}  // namespace mapgen
