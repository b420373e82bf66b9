// Map file load time and peak memory against file size, for generated maps of 64^2 to 1024^2 tile
// cells (plus walkability and mask grids and adornments), against reading the same bytes into memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <malloc.h>
#include <string>
#include <vector>

#include "bench/BenchGoal.h"
#include "engine/base/Log.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/ImageSetInfo.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MetaLayer.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/stream/MemoryStream.h"

// Heap use of everything the process allocates (layers, cells, elements, and the streams' malloc'd
// blocks such as the packed grid handed to the mask): malloc and free are wrapped around glibc's own.
extern "C" {
void* __libc_malloc(size_t n);
void* __libc_calloc(size_t n, size_t size);
void* __libc_realloc(void* p, size_t n);
void __libc_free(void* p);
}

namespace {
// Counted only while a peak is being measured, so the timed runs pay nothing for it. The benchmark
// is single-threaded.
bool g_tracking = false;
long long g_current = 0;
long long g_peak = 0;

void account(long long delta) {
    if (!g_tracking) return;
    g_current += delta;
    if (g_current > g_peak) g_peak = g_current;
}
}  // namespace

extern "C" void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    if (p != nullptr) account(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

extern "C" void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    if (p != nullptr) account(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

extern "C" void* realloc(void* old, size_t n) {
    const long long before = old != nullptr ? static_cast<long long>(malloc_usable_size(old)) : 0;
    void* p = __libc_realloc(old, n);
    if (p != nullptr) account(static_cast<long long>(malloc_usable_size(p)) - before);
    else if (n == 0) account(-before);
    return p;
}

extern "C" void free(void* p) {
    if (p == nullptr) return;
    account(-static_cast<long long>(malloc_usable_size(p)));
    __libc_free(p);
}

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    int cells;
    int adornments;
    // With a walkability grid the load also rebuilds the path finder's grid (SpriteMove::BlockChanged).
    bool walk;
};

std::string generate(const Case& c, const std::string& path) {
    cmap::Map map;
    map.SetMapId(1);
    map.SetMapSize(static_cast<unsigned>(c.cells), static_cast<unsigned>(c.cells), 64, 32);
    MemoryStream stream;
    stream.SetAccessMode(iStream::ReadWriteAccess);
    stream.Open();
    map.SaveHeader(stream);
    cmap::Background tile;
    tile.SetName("ground");
    tile.SetCellWHAndNum(64, 32, c.cells, c.cells);
    for (int r = 0; r < c.cells; ++r) {
        for (int col = 0; col < c.cells; ++col) {
            tile.SetCellImage(10000 + (col * 7 + r) % 500, 0, col, r);
            tile.SetCellFlag((col + r) % 3, col, r);
        }
    }
    tile.Save(stream);
    cmap::ElemGroup trees;
    trees.SetName("trees");
    const int width = c.cells * 64;
    for (int i = 0; i < c.adornments; ++i) {
        cmap::AdornmentElem e;
        e.m_imageId = 30000 + i % 1000;
        e.m_posX = (i * 7919) % width;
        e.m_posY = (i * 104729) % (c.cells * 32);
        e.m_width = 96;
        e.m_height = 128;
        e.m_basisX = 48;
        e.m_basisY = 120;
        trees.AddElem(e);
    }
    trees.Save(stream);
    // Walkability and mask over the 16-pixel logic cells, as every game map has them.
    for (int kind : {cmap::MetaLayer::kWalkability, cmap::MetaLayer::kMask}) {
        if (kind == cmap::MetaLayer::kWalkability && !c.walk) continue;
        cmap::MetaLayer meta;
        meta.SetName(kind == cmap::MetaLayer::kMask ? "mask" : "walk");
        meta.SetMetaKind(kind);
        meta.SetCellWHAndNum(16, 16, c.cells * 4, c.cells * 2);
        for (int r = 0; r < meta.GetRowNum(); r += 7) {
            for (int col = r % 5; col < meta.GetColNum(); col += 11) *meta.GetCellInfo(col, r) = 1;
        }
        meta.Save(stream);
    }
    std::string bytes(static_cast<const char*>(stream.GetRawPointer()), static_cast<size_t>(stream.GetSize()));
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return bytes;
}

// The whole file into a fresh stream, as the game resource does.
void readInto(const std::string& path, MemoryStream& stream) {
    FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    void* block = std::malloc(static_cast<size_t>(size) + 1);
    const size_t got = std::fread(block, 1, static_cast<size_t>(size), f);
    std::fclose(f);
    stream.InitRawPointer(block, static_cast<int>(got));
}

template <typename F>
double secondsOf(F f) {
    const auto start = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main() {
    engine::setLogSink([](engine::LogPriority, const std::string&) {});
    cmap::SpriteMove::Init();
    std::vector<Case> cases;
    for (bool walk : {false, true}) {
        for (const auto& size : {std::make_pair(64, 1000), {128, 5000}, {256, 10000}, {512, 25000}, {1024, 50000}})
            cases.push_back(Case{size.first, size.second, walk});
    }
    cmap::ImageSetInfo images;
    images.SetStaticImage(3, "obj/", "png");
    const std::string path = "/tmp/kv_bench_map_load.cm";
    std::printf("%-6s %8s %5s %9s %12s %12s %10s %12s %8s %12s\n", "cells", "adorn", "walk", "file MB", "load ms",
                "read ms", "load MB/s", "read MB/s", "ratio", "peak/file");
    struct Row {
        Case c;
        double mbPerSecond;
        double peakRatio;
    };
    std::vector<Row> rows;
    for (const Case& c : cases) {
        const std::string bytes = generate(c, path);
        const double mb = bytes.size() / 1e6;
        const int runs = c.cells >= 512 ? 9 : 25;
        std::unique_ptr<MemoryStream> stream;
        std::unique_ptr<cmap::Map> map;
        auto release = [&] {
            map.reset();
            stream.reset();
        };
        auto readOnly = [&] {
            stream = std::make_unique<MemoryStream>();
            readInto(path, *stream);
        };
        auto readAndLoad = [&] {
            readOnly();
            map = std::make_unique<cmap::Map>();
            if (!cmap::ReadMapFile(*map, *stream, &images)) std::abort();
        };
        // Rounds alternate between the baseline and the load, so both see the same machine; best of each.
        double read = 1e9;
        double load = 1e9;
        for (int i = 0; i < runs; ++i) {
            read = std::min(read, secondsOf(readOnly));
            release();
            load = std::min(load, secondsOf(readAndLoad));
            release();
        }
        // One more load, untimed, with the heap counted from the moment the file's bytes are in.
        readOnly();
        g_current = g_peak = 0;
        g_tracking = true;
        map = std::make_unique<cmap::Map>();
        if (!cmap::ReadMapFile(*map, *stream, &images)) std::abort();
        g_tracking = false;
        const long long peak = g_peak;
        release();
        // Peak: the file's bytes in the stream plus everything the reader allocated.
        const double peakRatio = static_cast<double>(peak + bytes.size()) / static_cast<double>(bytes.size());
        std::printf("%-6d %8d %5s %9.2f %12.2f %12.2f %10.1f %12.1f %8.2f %12.2f\n", c.cells, c.adornments,
                    c.walk ? "yes" : "no", mb,
                    load * 1e3, read * 1e3, mb / load, mb / read, load / read, peakRatio);
        rows.push_back(Row{c, mb / load, peakRatio});
    }
    using benchgoal::Better;
    for (const Row& r : rows) {
        char figure[96];
        if (r.c.cells == 1024 && r.c.walk) {
            std::snprintf(figure, sizeof figure, "load MB/s, %d^2 cells, %d adornments, walk grid", r.c.cells,
                          r.c.adornments);
            benchgoal::print(figure, r.mbPerSecond, Better::Above, 400);
        }
    }
    for (const Row& r : rows) {
        char figure[96];
        std::snprintf(figure, sizeof figure, "peak memory over file size, %d^2 cells%s", r.c.cells,
                      r.c.walk ? ", walk grid" : "");
        benchgoal::print(figure, r.peakRatio, Better::Below, 2);
    }
    std::remove(path.c_str());
    cmap::SpriteMove::End();
    return 0;
}
