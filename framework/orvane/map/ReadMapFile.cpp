/*
 * Turns a map stream into layers of a map, one record after another. ReadMapFile empties the map,
 * has it load its header, then peeks at each record's type byte and lets readRecord make the
 * matching layer, which loads itself from the same stream. All of them share that one stream
 * position, so a record has to be consumed exactly for the next to be found. Walkability and mask
 * layers are repacked by writePackedGrid and passed to SpriteMove or to the map's mask.
 */
#include "framework/orvane/map/ReadMapFile.h"

#include "engine/base/Log.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MetaLayer.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/stream/BinaryReader.h"
#include "framework/orvane/stream/BinaryWriter.h"
#include "framework/orvane/stream/MemoryStream.h"

namespace cmap {

namespace {

// The in-memory form the walkability grid and the mask read: little-endian width, height, byte
// count, then the bytes.
void writePackedGrid(const MetaLayer& layer, MemoryStream& out) {
    out.SetAccessMode(iStream::ReadWriteAccess);
    out.Open();
    BinaryWriter writer;
    writer.SetStream(&out, false);
    writer.Open();
    writer.WriteInt(layer.GetColNum());
    writer.WriteInt(layer.GetRowNum());
    writer.WriteInt(static_cast<int>(layer.GetCells().size()));
    if (!layer.GetCells().empty()) writer.WriteRawData(layer.GetCells().data(), layer.GetCells().size());
    // Rewound so that whoever gets the stream starts reading at the width.
    out.Seek(0, iStream::Begin);
}

bool readRecord(Map& map, MemoryStream& stream, const iImageSetInfo* images, iMapReadListener* listener, int type) {
    if (type == Layer::kTileLayer) {
        Background* layer = map.AddTileLayer(-1);
        if (!layer->Load(stream)) return false;
        if (listener != nullptr) listener->OnLayer(*layer);
        return true;
    }
    if (type == Layer::kAdornmentLayer) {
        // False is not treated as damage: no layer is added, the listener is not told, and reading
        // goes on from the stream's current position.
        if (!ElemGroup::loadAdornmentGroup(stream)) return true;
        ElemGroup* layer = map.AddAdornmentLayer(-1);
        // Set before Load so that the picture sets are in place while the adornments are read.
        layer->SetImageSetInfo(images);
        if (!layer->Load(stream)) return false;
        if (listener != nullptr) listener->OnLayer(*layer);
        return true;
    }
    if (type == Layer::kMetaLayer) {
        std::unique_ptr<MetaLayer> layer = map.AddMetaLayer();
        if (!layer->Load(stream)) return false;
        if (listener != nullptr) listener->OnLayer(*layer);
        const int kind = layer->GetMetaKind();
        // Other meta kinds are loaded just for the listener and to move the stream past them.
        if (kind != MetaLayer::kWalkability && kind != MetaLayer::kMask) return true;
        MemoryStream grid;
        writePackedGrid(*layer, grid);
        // The layer's cells go before the grid is handed on, so at most two copies are held.
        layer.reset();
        if (kind == MetaLayer::kWalkability) SpriteMove::BlockChanged(grid);
        else map.GetMask()->ReloadMask(grid);
        return true;
    }
    // A record carries no length, so an unknown kind cannot be stepped over.
    engine::log("ReadMapFile: unknown record type %d at offset %d, reading ends", type, stream.GetPosition());
    return false;
}

}  // namespace

bool ReadMapFile(Map& map, MemoryStream& stream, const iImageSetInfo* images, iMapReadListener* listener) {
    map.DelAllLayers();
    BinaryReader reader;
    reader.SetStream(&stream, false);
    if (!reader.Open() || stream.Eof()) {
        engine::log("ReadMapFile: empty map stream");
        return false;
    }
    if (!map.LoadHeader(stream)) {
        engine::log("Error map file!");
        return false;
    }
    if (listener != nullptr) listener->OnHeader(map);
    while (!stream.Eof()) {
        const int start = stream.GetPosition();
        const int type = reader.ReadChar();
        // The type byte is only peeked at: the layer's Load has to start at the record's first
        // byte, so the position is put back.
        stream.Seek(start, iStream::Begin);
        if (!readRecord(map, stream, images, listener, type)) {
            engine::log("ReadMapFile: record at offset %d is damaged, reading ends", start);
            // A grid or mask handed on by an earlier record stays in force; nothing is rolled
            // back.
            return false;
        }
    }
    return true;
}

}  // namespace cmap
