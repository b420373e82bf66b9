// Frame time of 500 characters walking and animating on the sorted sprite layer (each a RpgSprite
// whose body plays the walk of its facing, moved and turned every frame), against 500 static sprites
// of the same frames in the same kind of layer, with the same program and texture, in the same run.
// Each frame runs the director's frame step and waits for GL with glFinish; the medians of
// interleaved rounds; ratio = animated / static (the goal: at most 3).
#include <GLES2/gl2.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../BenchGoal.h"
#include "../BenchScene.h"
#include "engine/armature/ArmatureDataManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/gl/GLView.h"
#include "engine/gl/ShaderCache.h"
#include "engine/platform/FileSystem.h"
#include "engine/scene/Sprite.h"
#include "engine/textures/Image.h"
#include "framework/orvane/render/KvModelResConfig.h"
#include "framework/orvane/render/KvResourceLoad.h"
#include "framework/orvane/render/RenderSceneLayer.h"
#include "framework/orvane/render/RpgSprite.h"
#include "tools/chargen/SheetPacker.h"

namespace {

constexpr float kWidth = 960.f;
constexpr float kHeight = 640.f;
constexpr int kCount = 500;
constexpr int kModel = 1;
constexpr int kWalk = 1;
constexpr int kFrames = 10;  // two per facing

// The walk skeleton and model 1's walk sheet (frames 1_1_00000.png ... packed by chargen) in dir.
bool writeCharacter(const std::string& dir) {
    std::vector<std::string> frames;
    for (int i = 0; i < kFrames; ++i) {
        std::vector<unsigned char> rgba(16 * 24 * 4);
        for (size_t p = 0; p < rgba.size(); p += 4) {
            rgba[p] = static_cast<unsigned char>(40 + i * 20);
            rgba[p + 1] = 120;
            rgba[p + 2] = 200;
            // A row is 16 pixels of 4 bytes, 64 in all, so offsets 0 and 4 within it, the two
            // leftmost columns, are translucent and the rest opaque.
            rgba[p + 3] = p % 64 < 8 ? 96 : 255;
        }
        engine::Image image;
        std::vector<unsigned char> png;
        if (!image.initWithRawData(rgba.data(), rgba.size(), 16, 24) || !image.encodePNG(png)) return false;
        char name[64];
        std::snprintf(name, sizeof name, "%s/%d_%d_%05d.png", dir.c_str(), kModel, kWalk, i);
        if (!engine::writeFileAtomically(name, std::string(png.begin(), png.end()))) return false;
        frames.push_back(name);
    }
    std::string error;
    // The literal 1_1 stands for kModel and kWalk and has to change with them.
    if (!chargen::packSheet(dir + "/1_1.plist", frames, &error)) {
        std::fprintf(stderr, "bench_characters: %s\n", error.c_str());
        return false;
    }
    std::string displays, animations;
    for (int i = 0; i < kFrames; ++i) displays += std::string(i ? "," : "") + "{\"frame\": \"\"}";
    for (int k = 0; k < 5; ++k) {
        // Facing k alternates displays 2k and 2k + 1: d3 shows 6 from frame 0 and 7, shifted by 2
        // in y, from frame 4. Eight frames at frameRate 16 make a half-second loop.
        animations += std::string(k ? "," : "") + "{\"name\": \"d" + std::to_string(k) +
                      "\", \"frames\": 8, \"loop\": true, \"tracks\": {\"body\": [{\"at\": 0, \"display\": " +
                      std::to_string(2 * k) + "}, {\"at\": 4, \"display\": " + std::to_string(2 * k + 1) +
                      ", \"y\": 2}]}}";
    }
    return engine::writeFileAtomically(dir + "/walk.ExportJson",
                     "{\"skeleton\": 1, \"frameRate\": 16, \"bones\": [{\"name\": \"body\", \"y\": 12, \"displays\": [" +
                         displays + "]}], \"animations\": [" + animations + "]}");
}

// The sprite is borrowed from its layer, and the velocity is in pixels per frame, not per second.
struct Walker {
    core::RpgSprite* sprite;
    float vx, vy;
};

// The route direction (0 up, clockwise) of a velocity in map pixels, y down.
int facing(float vx, float vy) {
    // Each sign is -1, 0 or 1, shifted by one to index the table: vx 2, vy -1 gives [2][0], which
    // is 1, up and right. Zero velocity lands on [1][1] and faces down, 4.
    const int sx = (vx > 0) - (vx < 0), sy = (vy > 0) - (vy < 0);
    static const int kByStep[3][3] = {{7, 6, 5}, {0, 4, 4}, {1, 2, 3}};  // [sx + 1][sy + 1]
    return kByStep[sx + 1][sy + 1];
}

// One half of the comparison. walkers stays empty for the static side, so walk does nothing in its
// rounds, and msPerFrame gains one figure a round.
struct Side {
    core::RenderSceneLayer* layer = nullptr;
    std::vector<Walker> walkers;
    std::vector<double> msPerFrame;
};

void walk(std::vector<Walker>& walkers) {
    for (Walker& w : walkers) {
        engine::Point p = w.sprite->getPosition();
        p.x += w.vx;
        p.y += w.vy;
        // The step past the edge is kept and the next one undoes it: x 959 with vx 2 goes to 961,
        // turns, and is back at 959. A start inside the area therefore can't get stuck flipping
        // outside it.
        if (p.x < 0 || p.x > kWidth) w.vx = -w.vx;
        if (p.y < 0 || p.y > kHeight) w.vy = -w.vy;
        w.sprite->setPosition(p);
        w.sprite->setAngle(facing(w.vx, w.vy));
    }
}

void round(Side& side, Side& other) {
    side.layer->setVisible(true);
    other.layer->setVisible(false);
    engine::Director* director = engine::Director::getInstance();
    auto step = [&] {
        walk(side.walkers);
        director->mainLoop(1.f / 60.f);
        // Keeps the GPU's work inside the timed step; otherwise mainLoop could return with drawing
        // still queued.
        glFinish();
    };
    for (int i = 0; i < 3; ++i) step();
    side.msPerFrame.push_back(benchscene::msPerFrame(step));
}

}  // namespace

int main() {
    char dirTemplate[] = "/tmp/bench_characters.XXXXXX";
    const char* dir = mkdtemp(dirTemplate);
    engine::Scene* scene = benchscene::start("bench_characters", kWidth, kHeight);
    if (!dir || !scene || !writeCharacter(dir)) return 1;
    KvModelResConfig* config = KvModelResConfig::sharedKvModelResConfig();
    // The same letter links action and resource type, and these settings have to be in place
    // before the first load.
    config->setModelId(kModel);
    config->setActionConfig(kWalk, 'w');
    config->setModelType('w', std::string(dir) + "/", "walk");

    engine::GLProgram* program = engine::ShaderCache::sharedShaderCache()->programForKey(engine::kShaderPositionTextureColor);
    Side animated, still;
    for (Side* side : {&animated, &still}) {
        side->layer = core::RenderSceneLayer::create();
        scene->addChild(side->layer);
    }
    for (int i = 0; i < kCount; ++i) {
        // 37 shares no factor with 960, nor 53 with 640, so no two of the 500 characters share an
        // x or a y: i = 30 lands on (150, 310).
        const float x = static_cast<float>((i * 37) % 960), y = static_cast<float>((i * 53) % 640);
        core::RpgSprite* sprite = core::RpgSprite::create();
        sprite->load(kModel, 0);
        sprite->changeAction(kWalk, 1.f, true);
        sprite->setShaderProgram(program);
        sprite->setPosition(x, y);
        animated.layer->addChild(sprite);
        // vx cycles through -2 to 2 and vy through -1 to 1; where both are 0, as for i = 7, the
        // character walks on the spot.
        animated.walkers.push_back({sprite, static_cast<float>(i % 5) - 2.f, static_cast<float>(i % 3) - 1.f});
        char frame[32];
        std::snprintf(frame, sizeof frame, "%d_%d_%05d.png", kModel, kWalk, i % kFrames);
        // Found by name among the loaded frames, so the character above, whose load brings in the
        // sheet, has to come first.
        engine::Sprite* plain = engine::Sprite::createWithSpriteFrameName(frame);
        if (!plain) return 1;
        plain->setShaderProgram(program);
        plain->setPosition(x, y);
        still.layer->addChild(plain);
    }
    for (int r = 0; r < 5; ++r) {
        round(animated, still);
        round(still, animated);
    }
    // The third smallest of five rounds, so one disturbed round can't set the figure.
    const double a = benchscene::median(animated.msPerFrame), s = benchscene::median(still.msPerFrame);
    std::printf("characters: %d animated %.2f ms/frame, %d static %.2f ms/frame, ratio %.2f\n", kCount, a, kCount, s,
                a / s);
    benchgoal::print("characters: animated / static frame time", a / s, benchgoal::Better::Below, 3.0);
    std::fflush(stdout);
    // Nodes go before the caches they draw from, and the GL view after them, since freeing
    // textures and programs needs its context.
    scene->removeAllChildrenWithCleanup(true);
    engine::Director::purgeDirector();
    engine::PoolManager::purgePoolManager();
    KvModelResConfig::purgeSharedKvModelResConfig();
    KvResourceLoad::purgeSharedResourceLoadCache();
    engine::ArmatureDataManager::destroyInstance();
    engine::GLView::purgeSharedOpenGLView();
    std::filesystem::remove_all(dir);
    return 0;
}
