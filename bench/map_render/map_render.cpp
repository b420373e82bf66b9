// Drawing a streamed map: a 960 x 640 view scrolling (4, 3) px per frame for 600 frames over 64 x 64
// cells of 256 px (each cell its own picture) and 5,000 adornments from 8 pictures. Ours is the map's
// own draw (only pictures inside the view reach GL); the baseline, in the same run, draws the same
// shows with one call per built picture. Pictures load outside the timed part; each timed frame is the
// map's draw up to glFinish. Ratios are ours / baseline.
#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "../BenchGoal.h"
#include "../BenchScene.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/textures/Image.h"
#include "framework/orvane/map/AdornmentElem.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/GlMapRender.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/map/iMapRender.h"
#include "framework/orvane/map/iShowManager.h"
#include "framework/orvane/render/KvLoadTextureModule.h"
#include "framework/orvane/render/KvResourceLoad.h"

namespace {

// main draws one map twice over the same 600 view positions, handing run a different draw callable
// each time, and compares the two means. Every frame moves the view, streams cells and drains the
// loader untimed, then counts and times the callable alone. The passes share the map, its built
// cells and a static draw counter, so they run one after the other and the counter is reset per
// frame.
constexpr int kCells = 64;
constexpr int kCell = 256;
constexpr int kViewW = 960;
constexpr int kViewH = 640;
constexpr int kFrames = 600;
constexpr int kAdornments = 5000;

// Red and green are constant per picture and wrap at 256, so seeds 0 and 256 give equal pixels in
// separate files. Returns false if either building or saving the image fails.
bool writePicture(const std::string& path, int side, int seed) {
    std::vector<unsigned char> rgba(static_cast<size_t>(side) * side * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = static_cast<unsigned char>(seed * 37);
        rgba[i + 1] = static_cast<unsigned char>(seed * 11);
        // i / 4 is the pixel index and its remainder the column: i = 1028 at side 256 is pixel
        // 257, column 1 of the second row.
        rgba[i + 2] = static_cast<unsigned char>(i / 4 % side);
        rgba[i + 3] = 255;
    }
    engine::Image image;
    return image.initWithRawData(rgba.data(), rgba.size(), side, side) && image.saveToFile(path);
}

// calls and ms hold sums while run loops and become per-frame means only at its end.
struct Pass {
    double calls = 0;
    double ms = 0;
    double streamedMean = 0;
    int streamedMax = 0;
};

template <typename Draw>
Pass run(cmap::Map& map, cmap::Background* tiles, Draw draw) {
    Pass pass;
    engine::Director* director = engine::Director::getInstance();
    director->setProjectionMatrix(engine::Mat4::orthographic(0, kViewW, kViewH, 0, -1, 1));
    long streamed = 0;
    std::vector<int> before;
    for (int frame = 0; frame < kFrames; ++frame) {
        // The last frame begins at (2496, 1897) and ends at (3456, 2537), well inside the 16,384
        // px map, so no frame meets a map edge.
        map.SetViewBegin(static_cast<unsigned>(100 + 4 * frame), static_cast<unsigned>(100 + 3 * frame));
        // Copied before Render changes the built set, so the two can be compared below.
        before = tiles->GetBuiltCells();
        // Streaming and loading are not timed: the pass streams, then the loads run, then the draw.
        tiles->Render();
        while (map.GetLoadModule()->loadObject() > 0) {
        }
        // Frame 0 is left out because it jumps to the start position instead of scrolling one
        // step.
        if (frame > 0) {
            std::vector<int> entered;
            // set_difference needs both lists in ascending order. With {1, 2, 3} before and {2, 3,
            // 4} now, only 4 has entered.
            std::set_difference(tiles->GetBuiltCells().begin(), tiles->GetBuiltCells().end(), before.begin(),
                                before.end(), std::back_inserter(entered));
            streamed += static_cast<long>(entered.size());
            pass.streamedMax = std::max(pass.streamedMax, static_cast<int>(entered.size()));
        }
        glClear(GL_COLOR_BUFFER_BIT);
        engine::MatrixStack& modelView = director->getModelViewStack();
        // The matching pop keeps one frame's translation from adding to the next.
        modelView.push();
        modelView.multiply(engine::Mat4::translation(-static_cast<float>(map.GetViewBeginX()),
                                                     -static_cast<float>(map.GetViewBeginY()), 0.f));
        // Reset after the untimed Render above, so only pictures drawn by the callable are
        // counted.
        cmap::GlMapRender::ResetDrawnCount();
        const auto start = std::chrono::steady_clock::now();
        draw();
        // Waits until GL has completed the work; without it the clock could stop while commands
        // are still queued.
        glFinish();
        pass.ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        pass.calls += static_cast<double>(cmap::GlMapRender::GetDrawnCount());
        modelView.pop();
    }
    pass.calls /= kFrames;
    pass.ms /= kFrames;
    // 599 steps, since frame 0 added nothing to streamed.
    pass.streamedMean = static_cast<double>(streamed) / (kFrames - 1);
    return pass;
}

}  // namespace

int main() {
    if (benchscene::start("map_render", kViewW, kViewH) == nullptr) return 1;
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array.
    char dirTemplate[] = "/tmp/bench_map_render_XXXXXX";
    if (mkdtemp(dirTemplate) == nullptr) return 1;
    const std::string dir = std::string(dirTemplate) + "/";
    for (int i = 0; i < kCells * kCells; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "c%05d.png", i);
        if (!writePicture(dir + name, kCell, i)) return 1;
    }
    for (int i = 1; i <= 8; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "a%05d.png", i);
        if (!writePicture(dir + name, 64, i * 7)) return 1;
    }
    cmap::GlMapFactory* factory = cmap::GlMapFactory::Instance();
    // The path is a prefix, not a directory: it ends in the letter that starts the file names
    // written above.
    factory->GetImageSetInfo()->SetStaticImage(1, (dir + "c").c_str(), "png");
    factory->GetImageSetInfo()->SetStaticImage(2, (dir + "a").c_str(), "png");

    Pass ours;
    Pass baseline;
    {
        // The enclosing block destroys the map before the shared load cache is purged and the
        // factory destroyed.
        cmap::Map map;
        map.Init(factory->GetRender(-1));
        map.SetMapSize(kCells, kCells, kCell, kCell);
        map.SetViewSize(kViewW, kViewH);
        cmap::Background* tiles = map.AddTileLayer(-1);
        tiles->SetCellWHAndNum(kCell, kCell, kCells, kCells);
        // The id offset c + r * 64 is the index used for the file names: column 3, row 2 gives
        // 10131, matching c00131.png.
        for (int r = 0; r < kCells; ++r)
            for (int c = 0; c < kCells; ++c) tiles->SetCellImage(10000 + c + r * kCells, 0, c, r);
        cmap::ElemGroup* adornments = map.AddAdornmentLayer(-1);
        // The fixed seed repeats the same placement on every run of the program.
        std::mt19937 random(18);
        // The inclusive upper bound, 16,320, keeps a 64 px adornment wholly inside the map.
        std::uniform_int_distribution<int> place(0, kCells * kCell - 64);
        for (int i = 0; i < kAdornments; ++i) {
            cmap::AdornmentElem elem;
            elem.m_imageId = 20001 + i % 8;
            elem.m_posX = place(random);
            elem.m_posY = place(random);
            elem.m_width = 64;
            elem.m_height = 64;
            adornments->AddElem(elem);
        }
        cmap::iShowManager* shows = factory->GetRender(-1)->GetShowManager();
        ours = run(map, tiles, [&] { map.Render(); });
        // Calls the layers and the show manager directly instead of going through map.Render().
        baseline = run(map, tiles, [&] {
            tiles->Render();
            adornments->Render();
            shows->Render();
        });
    }
    KvResourceLoad::purgeSharedResourceLoadCache();
    cmap::GlMapFactory::Destroy();

    // A baseline of zero yields ratio 0 instead of dividing by zero.
    const double callRatio = baseline.calls > 0 ? ours.calls / baseline.calls : 0;
    const double msRatio = baseline.ms > 0 ? ours.ms / baseline.ms : 0;
    std::printf("draw calls per frame: ours %.1f baseline %.1f ratio %.2f\n", ours.calls, baseline.calls, callRatio);
    std::printf("ms per frame: ours %.3f baseline %.3f ratio %.2f\n", ours.ms, baseline.ms, msRatio);
    std::printf("cells streamed per frame: mean %.2f max %d\n", ours.streamedMean, ours.streamedMax);
    benchgoal::print("map draw calls, ours / baseline", callRatio, benchgoal::Better::Below, 0.5);
    benchgoal::print("map ms per frame, ours / baseline", msRatio, benchgoal::Better::Below, 1.0);
    std::error_code ignored;
    // The error_code overload does not throw on a filesystem error, so a failed cleanup leaves the
    // exit code at 0.
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
