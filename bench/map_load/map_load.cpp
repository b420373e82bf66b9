// Map file load time and peak memory against file size, for generated maps of 64^2 to 1024^2 tile
// cells (plus a walkability grid and adornments), against reading the same bytes into memory.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/ImageSetInfo.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MetaLayer.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/stream/MemoryStream.h"

// Heap use of everything allocated through operator new (layers, cells, elements).
namespace {
std::atomic<size_t> g_current{0};
std::atomic<size_t> g_peak{0};
}  // namespace

void* operator new(size_t n) {
    void* p = std::malloc(n + sizeof(size_t));
    if (p == nullptr) throw std::bad_alloc();
    *static_cast<size_t*>(p) = n;
    const size_t now = g_current += n;
    size_t peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<size_t*>(p) + 1;
}

void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    size_t* block = static_cast<size_t*>(p) - 1;
    g_current -= *block;
    std::free(block);
}

void operator delete(void* p, size_t) noexcept { operator delete(p); }

namespace {

using Clock = std::chrono::steady_clock;

struct Case {
    int cells;
    int adornments;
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
    cmap::MetaLayer walk;
    walk.SetName("walk");
    walk.SetMetaKind(cmap::MetaLayer::kMask);
    walk.SetCellWHAndNum(16, 16, c.cells * 4, c.cells * 2);
    walk.Save(stream);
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

// `after` runs outside the timing (freeing what the run made).
template <typename F, typename G>
double medianSeconds(int runs, F f, G after) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        f();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        after();
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    engine::setLogSink([](engine::LogPriority, const std::string&) {});
    const Case cases[] = {{64, 1000}, {128, 5000}, {256, 10000}, {512, 25000}, {1024, 50000}};
    cmap::ImageSetInfo images;
    images.SetStaticImage(3, "obj/", "png");
    const std::string path = "/tmp/kv_bench_map_load.cm";
    std::printf("%-6s %8s %9s %12s %12s %10s %12s %8s %12s\n", "cells", "adorn", "file MB", "load ms",
                "read ms", "load MB/s", "read MB/s", "ratio", "peak/file");
    for (const Case& c : cases) {
        const std::string bytes = generate(c, path);
        const double mb = bytes.size() / 1e6;
        const int runs = c.cells >= 512 ? 5 : 15;
        std::unique_ptr<MemoryStream> stream;
        std::unique_ptr<cmap::Map> map;
        auto release = [&] {
            map.reset();
            stream.reset();
        };
        const double read = medianSeconds(
            runs,
            [&] {
                stream = std::make_unique<MemoryStream>();
                readInto(path, *stream);
            },
            release);
        size_t peak = 0;
        const double load = medianSeconds(
            runs,
            [&] {
                stream = std::make_unique<MemoryStream>();
                readInto(path, *stream);
                const size_t before = g_current.load();
                g_peak = before;
                map = std::make_unique<cmap::Map>();
                if (!cmap::ReadMapFile(*map, *stream, &images)) std::abort();
                peak = g_peak.load() - before;
            },
            release);
        // Peak: the file's bytes in the stream plus everything the reader allocated.
        const double peakRatio = static_cast<double>(peak + bytes.size()) / static_cast<double>(bytes.size());
        std::printf("%-6d %8d %9.2f %12.2f %12.2f %10.1f %12.1f %8.2f %12.2f\n", c.cells, c.adornments, mb,
                    load * 1e3, read * 1e3, mb / load, mb / read, load / read, peakRatio);
    }
    std::remove(path.c_str());
    return 0;
}
