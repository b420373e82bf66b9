// Reads a map file into a map: the two header blocks, then tile, adornment and meta records until
// the end of the stream. Meta layers are handed on (walkability grid, mask) and never kept.
#pragma once

class MemoryStream;

namespace cmap {

class Layer;
class Map;
class iImageSetInfo;

// Told about the header and about every record that loaded, as it is read (meta layers before
// they are handed on and deleted).
class iMapReadListener {
public:
    virtual ~iMapReadListener() = default;
    virtual void OnHeader(const Map& map) = 0;
    virtual void OnLayer(const Layer& layer) = 0;
};

// False when the header is bad (the map then has no layers; grid and mask are unchanged) or when a
// record is damaged or cut short (the layers read before it stay, reading ends there). Adornments
// whose picture set `images` does not know are dropped; a null `images` keeps them all.
bool ReadMapFile(Map& map, MemoryStream& stream, const iImageSetInfo* images, iMapReadListener* listener = nullptr);

}  // namespace cmap
