// ReadMapFile on arbitrary bytes, then the view and render passes over whatever loaded.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "framework/orvane/map/ImageSetInfo.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/stream/MemoryStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The static's initialiser runs once per process, so the empty log sink is installed on the
    // first input only.
    static const bool quiet = (engine::setLogSink([](engine::LogPriority, const std::string&) {}), true);
    (void)quiet;
    // The 16 MiB limit also keeps the size within int for the cast below.
    if (size > (1u << 24)) return 0;
    MemoryStream stream;
    // The extra byte means that an empty input still asks for a non-zero allocation.
    void* block = std::malloc(size + 1);
    if (size > 0) std::memcpy(block, data, size);
    stream.InitRawPointer(block, static_cast<int>(size));
    // Built once and shared by all inputs, while the map and stream are new each time.
    static cmap::ImageSetInfo images = [] {
        cmap::ImageSetInfo set;
        set.SetStaticImage(3, "obj/", "png");
        return set;
    }();
    cmap::Map map;
    cmap::ReadMapFile(map, stream, &images);
    map.SetViewSize(960, 640);
    map.SetViewCenter(map.GetMapWidth() / 2, map.GetMapHeight() / 2);
    map.Render();
    map.SetViewBegin(0, 0);
    map.Render();
    map.IsMaskPoint(1, 1);
    return 0;
}
