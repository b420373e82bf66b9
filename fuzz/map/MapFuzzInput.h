// One fuzz input: ReadMapFile on the bytes, then the view and render passes over whatever loaded.
// Shared by the fuzz target and the test that replays its corpus, so both exercise the same code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "framework/orvane/map/ImageSetInfo.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/stream/MemoryStream.h"

namespace mapfuzz {

inline void runInput(const uint8_t* data, size_t size) {
    if (size > (1u << 24)) return;
    MemoryStream stream;
    void* block = std::malloc(size + 1);
    if (size > 0) std::memcpy(block, data, size);
    stream.InitRawPointer(block, static_cast<int>(size));
    cmap::ImageSetInfo images;
    images.SetStaticImage(3, "obj/", "png");
    cmap::Map map;
    cmap::ReadMapFile(map, stream, &images);
    map.SetViewSize(960, 640);
    map.SetViewCenter(map.GetMapWidth() / 2, map.GetMapHeight() / 2);
    map.Render();
    map.SetViewBegin(0, 0);
    map.Render();
    map.IsMaskPoint(1, 1);
}

}  // namespace mapfuzz
