// Map file pieces built in memory with the game's own writer, and streams over given bytes.
#pragma once

#include <cstdlib>
#include <cstring>
#include <string>

#include "framework/orvane/map/Layer.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/stream/BinaryWriter.h"
#include "framework/orvane/stream/MemoryStream.h"

namespace maptest {

// Builds map headers, layer records and grids as byte strings or streams and feeds such bytes to
// the map reader. Writers open a MemoryStream, save into it and copy it out with contents; load
// goes the other way through fill and ReadMapFile. Because the pieces are plain strings, a test
// can join, cut or change them before loading.
inline void openForWriting(MemoryStream& stream) {
    stream.SetAccessMode(iStream::ReadWriteAccess);
    stream.Open();
}

inline std::string contents(MemoryStream& stream) {
    // An empty stream is answered before its raw pointer is asked for.
    if (stream.GetSize() == 0) return std::string();
    return std::string(static_cast<const char*>(stream.GetRawPointer()), static_cast<size_t>(stream.GetSize()));
}

// A stream open for reading at position 0 holding the bytes.
inline void fill(MemoryStream& stream, const std::string& bytes) {
    // The extra byte keeps the request above zero for empty input, where malloc may return null,
    // which memcpy must not be given. It is not part of the size handed on below.
    void* block = std::malloc(bytes.size() + 1);
    std::memcpy(block, bytes.data(), bytes.size());
    stream.InitRawPointer(block, static_cast<int>(bytes.size()));
}

// The header alone, without any layer; the bytes of recordBytes can be appended to it.
inline std::string headerBytes(int id, const std::string& name, unsigned cols, unsigned rows, unsigned tileW,
                               unsigned tileH) {
    cmap::Map map;
    map.SetMapId(id);
    map.SetMapName(name);
    map.SetMapSize(cols, rows, tileW, tileH);
    MemoryStream stream;
    openForWriting(stream);
    map.SaveHeader(stream);
    return contents(stream);
}

inline std::string recordBytes(const cmap::Layer& layer) {
    MemoryStream stream;
    openForWriting(stream);
    layer.Save(stream);
    return contents(stream);
}

inline bool load(cmap::Map& map, const std::string& bytes, const cmap::iImageSetInfo* images = nullptr,
                 cmap::iMapReadListener* listener = nullptr) {
    MemoryStream stream;
    fill(stream, bytes);
    // The stream lives only for this call, and the reader's verdict is passed on unchanged.
    return cmap::ReadMapFile(map, stream, images, listener);
}

// The little-endian grid the mask and the walkability grid read.
inline void packedGrid(MemoryStream& stream, int width, int height, int count, const std::string& cells) {
    openForWriting(stream);
    BinaryWriter writer;
    writer.SetStream(&stream, false);
    writer.Open();
    writer.WriteInt(width);
    writer.WriteInt(height);
    // count is written as given and not taken from cells, so a test can make a grid whose numbers
    // disagree with its data.
    writer.WriteInt(count);
    if (!cells.empty()) writer.WriteRawData(cells.data(), cells.size());
    // Back to the start, so that the reader meets width first and not the end of the data.
    stream.Seek(0, iStream::Begin);
}

}  // namespace maptest
