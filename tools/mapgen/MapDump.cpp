/*
 * Turns the bytes of a map file into readable lines by letting the game's reader parse them and
 * printing each part as the reader reports it. dumpMapFile wraps the bytes in a memory stream and
 * hands the reader a Printer as its listener. The header comes in through one callback and the
 * layers through another, which picks a print routine by layer type. Nothing is collected first,
 * so a file that breaks halfway still shows the parts read before the break.
 */
#include "tools/mapgen/MapDump.h"

#include <cstdio>

#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MetaLayer.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/stream/MemoryStream.h"
#include "tools/mapgen/MapBytes.h"

namespace mapgen {

namespace {

// Goes through unsigned so that a negative int prints as its 32-bit pattern: -1 gives 0xffffffff.
std::string hex(int v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", static_cast<unsigned int>(v));
    return text;
}

class Printer : public cmap::iMapReadListener {
public:
    explicit Printer(std::ostream& out) : m_out(out) {}

    void OnHeader(const cmap::Map& map) override {
        m_out << "format_tag: " << hex(static_cast<int>(map.GetFormatTag())) << "\n"
              << "map_id: " << map.GetMapId() << "\n"
              << "map_name: " << map.GetMapName() << "\n"
              << "columns: " << map.GetTileColNum() << "\n"
              << "rows: " << map.GetTileRowNum() << "\n"
              << "tile_width: " << map.GetTileWidth() << "\n"
              << "tile_height: " << map.GetTileHeight() << "\n"
              << "width: " << map.GetMapWidth() << "\n"
              << "height: " << map.GetMapHeight() << "\n";
    }

    // The casts are unchecked and rely on the type tag alone. Whatever is neither tile nor
    // adornment is taken to be a MetaLayer, so a new layer type needs its own case here.
    void OnLayer(const cmap::Layer& layer) override {
        switch (layer.GetLayerType()) {
            case cmap::Layer::kTileLayer: return tile(static_cast<const cmap::Background&>(layer));
            case cmap::Layer::kAdornmentLayer: return adornment(static_cast<const cmap::ElemGroup&>(layer));
            default: return meta(static_cast<const cmap::MetaLayer&>(layer));
        }
    }

private:
    void head(const char* kind, const cmap::Layer& layer) {
        m_out << "layer: " << kind << "\n"
              << "id: " << layer.GetLayerID() << "\n"
              << "name: " << layer.GetName() << "\n";
    }

    template <typename Grid>
    void grid(const Grid& layer) {
        m_out << "cell_width: " << layer.GetCellWidth() << "\n"
              << "cell_height: " << layer.GetCellHeight() << "\n"
              << "columns: " << layer.GetColNum() << "\n"
              << "rows: " << layer.GetRowNum() << "\n";
    }

    void tile(const cmap::Background& layer) {
        head("tile", layer);
        grid(layer);
        for (int r = 0; r < layer.GetRowNum(); ++r) {
            for (int c = 0; c < layer.GetColNum(); ++c) {
                const cmap::BackgroundCell* cell = layer.GetCellInfo(c, r);
                // Cells with a negative index and no flag bits are left out, so a col/row pair
                // absent from the output means such a cell. A negative index with a nonzero flag
                // is still printed.
                if (cell->cellIndex < 0 && cell->flag == 0) continue;
                m_out << "cell: col=" << c << " row=" << r << " index=" << cell->cellIndex << " images=";
                for (size_t i = 0; i < cell->imageIds.size(); ++i) m_out << (i ? "," : "") << cell->imageIds[i];
                m_out << " flag=" << hex(cell->flag) << "\n";
            }
        }
    }

    void adornment(const cmap::ElemGroup& layer) {
        head("adornment", layer);
        m_out << "elements: " << layer.GetElems().size() << "\n";
        for (const auto& e : layer.GetElems()) {
            m_out << "elem: image=" << e->m_imageId << " draw=" << hex(e->m_drawType) << " scale=" << hex(e->m_scaleFlag)
                  << " basis=" << e->m_basisX << "," << e->m_basisY << " pos=" << e->m_posX << "," << e->m_posY
                  << " size=" << e->m_width << "," << e->m_height << "\n";
        }
    }

    void meta(const cmap::MetaLayer& layer) {
        head("meta", layer);
        m_out << "kind: " << layer.GetMetaKind() << "\n";
        grid(layer);
        for (const auto& entry : layer.GetLegend())
            m_out << "legend: color=" << hex(entry.color) << " value=" << static_cast<int>(entry.value) << "\n";
        for (int r = 0; r < layer.GetRowNum(); ++r) {
            m_out << "row: index=" << r << " values=";
            // The cast keeps the values numeric even where the cell type is a character type,
            // which the stream would print as a letter.
            for (int c = 0; c < layer.GetColNum(); ++c) m_out << (c ? "," : "") << static_cast<int>(*layer.GetCellInfo(c, r));
            m_out << "\n";
        }
    }

    std::ostream& m_out;
};

}  // namespace

bool dumpMapFile(const std::string& bytes, std::ostream& out) {
    MemoryStream stream;
    if (!streamOfBytes(bytes, stream)) return false;
    cmap::Map map;
    Printer printer(out);
    // Without an image set the reader keeps decorations whose picture set is unknown, so they are
    // printed too.
    return cmap::ReadMapFile(map, stream, nullptr, &printer);
}

}  // namespace mapgen
