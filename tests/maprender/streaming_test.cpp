// A tile layer streams its cells: only the widened window around the view is built, moves touch only
// the cells that enter or leave it, pictures arrive through the map's own texture load module, and
// per-cell sprites enter and leave the scene with their cell. Pictures are real PNG files; what is
// drawn is read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/platform/FileUtils.h"
#include "engine/scene/Node.h"
#include "engine/textures/TextureCache.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/BackgroundShow.h"
#include "framework/orvane/map/IMapLoadingCompleteEvent.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MiddleRenderLayer.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/map/iMapSpriteSink.h"
#include "framework/orvane/render/KvLoadTextureModule.h"
#include "framework/orvane/render/KvResourceLoad.h"
#include "tests/gl/png_fixture.h"
#include "tests/maprender/MapRenderFixture.h"

namespace {

using kvtest::Rgb;

// The facade's part in streaming: nodes enter a parent node and leave it.
class SceneSink : public cmap::iMapSpriteSink {
public:
    SceneSink() : parent(engine::Node::create()) { parent->retain(); }
    ~SceneSink() override { parent->release(); }
    void EnterMap(engine::Node* node, int layerTag) override {
        ++entered;
        lastTag = layerTag;
        parent->addChild(node);
    }
    void LeaveMap(engine::Node* node) override {
        if (node->getParent() == parent) parent->removeChild(node, true);
    }
    engine::Node* parent;
    int entered = 0;
    int lastTag = 0;
};

class StreamingTest : public kvtest::MapRenderTest {
protected:
    // Pictures 1.. of set 1: solid 16 x 16 PNGs in the bundle.
    void SetUp() override {
        kvtest::MapRenderTest::SetUp();
        ASSERT_TRUE(cmap::GlMapFactory::Instance()->GetImageSetInfo()->SetStaticImage(1, "pictures/", "png"));
    }
    void TearDown() override {
        engine::TextureCache::sharedTextureCache()->removeAllTextures();
        KvResourceLoad::purgeSharedResourceLoadCache();
        kvtest::MapRenderTest::TearDown();
    }
    int writePicture(int index, const Rgb& c) {
        std::vector<unsigned char> rgba;
        for (int i = 0; i < 16 * 16; ++i)
            rgba.insert(rgba.end(), {static_cast<unsigned char>(c[0]), static_cast<unsigned char>(c[1]),
                                     static_cast<unsigned char>(c[2]), 255});
        char name[64];
        std::snprintf(name, sizeof name, "pictures/%05d.png", index);
        env.writeBundle(name, kvtest::pngText(PNG_FORMAT_RGBA, 16, 16, rgba));
        return 10000 + index;
    }
    bool cached(int imageId) const {
        const std::string path = cmap::GlMapFactory::Instance()->GetImageSetInfo()->GetStaticImagePath(imageId);
        return engine::TextureCache::sharedTextureCache()->textureForKey(
                   engine::FileUtils::getInstance()->fullPathForFilename(path)) != nullptr;
    }
    // A map of cols x rows cells of cell pixels, drawn by the factory's renderer.
    cmap::Background* tiles(cmap::Map& map, int cols, int rows, int cell, unsigned viewW = 64, unsigned viewH = 64) {
        map.Init(cmap::GlMapFactory::Instance()->GetRender(-1));
        map.SetMapSize(static_cast<unsigned>(cols), static_cast<unsigned>(rows), static_cast<unsigned>(cell),
                       static_cast<unsigned>(cell));
        map.SetViewSize(viewW, viewH);
        cmap::Background* layer = map.AddTileLayer(-1);
        layer->SetCellWHAndNum(cell, cell, cols, rows);
        return layer;
    }
    static void drain(cmap::Map& map) {
        while (map.GetLoadModule()->loadObject() > 0) {
        }
    }
    // The frame shows the view: the render scene's transform puts the view begin at the top left.
    void frame(cmap::Map& map) {
        clear(kvtest::kBlack);
        engine::MatrixStack& modelView = engine::Director::getInstance()->getModelViewStack();
        modelView.push();
        modelView.multiply(engine::Mat4::translation(-static_cast<float>(map.GetViewBeginX()),
                                                     -static_cast<float>(map.GetViewBeginY()), 0.f));
        map.Render();
        modelView.pop();
    }
};

TEST_F(StreamingTest, TheWidenedWindowIsBuiltAndMovesTouchOnlyCellsThatEnterOrLeave) {
    cmap::Map map;
    cmap::Background* layer = tiles(map, 64, 64, 256, 960, 640);
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) layer->SetCellImage(10001, 0, c, r);
    KvLoadTextureModule* module = map.GetLoadModule();
    map.SetViewBegin(1000, 1000);
    map.OnMapDataLoaded();
    // Columns 2 to 9 and rows 2 to 7.
    EXPECT_EQ(layer->GetBuildRange(), (cmap::CellRange{2, 2, 8, 6}));
    EXPECT_EQ(layer->GetBuiltCells().size(), 48u);
    EXPECT_TRUE(layer->IsCellBuilt(2, 2));
    EXPECT_TRUE(layer->IsCellBuilt(9, 7));
    EXPECT_FALSE(layer->IsCellBuilt(10, 7));
    EXPECT_EQ(module->loadingRemainderObject(), 48);
    module->clearObject();

    const struct {
        const char* name;
        unsigned beginX, beginY;
        int loads, unloads;
    } moves[] = {
        {"within the cell", 1010, 1010, 0, 0},
        {"one column right", 1010 + 256, 1010, 6, 6},
        {"one row down", 1266, 1010 + 256, 8, 8},
        {"back to the start", 1000, 1000, 13, 13},
    };
    for (const auto& m : moves) {
        map.SetViewBegin(m.beginX, m.beginY);
        map.Render();
        int loads = module->loadingRemainderObject();
        int unloads = 0;
        // Loads run first; what is left are the unloads.
        module->clearObject();
        unloads = module->loadingRemainderObject();
        loads -= unloads;
        EXPECT_EQ(loads, m.loads) << m.name;
        EXPECT_EQ(unloads, m.unloads) << m.name;
        EXPECT_EQ(layer->GetBuiltCells().size(), 48u) << m.name;
        while (module->loadObject() > 0) {
        }
    }
}

TEST_F(StreamingTest, PicturesLandOnTheirCellsOnceLoadedAndTheMapIsToldOnce) {
    struct Event : cmap::IMapLoadingCompleteEvent {
        void onMapLoadingCompleted() override { ++calls; }
        int calls = 0;
    } event;
    const Rgb colours[] = {kvtest::kRed, kvtest::kGreen, kvtest::kBlue, kvtest::kWhite};
    cmap::Map map;
    cmap::Background* layer = tiles(map, 4, 4, 16);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) layer->SetCellImage(writePicture(1 + (c + r) % 4, colours[(c + r) % 4]), 0, c, r);
    map.SetMapLoadingEvent(&event);
    map.SetViewCenter(32, 32);
    map.OnMapDataLoaded();
    EXPECT_TRUE(map.IsLoading());
    frame(map);
    EXPECT_TRUE(kvtest::near(rgbAt(8, 8), kvtest::kBlack));  // nothing loaded yet

    KvResourceLoad* loader = KvResourceLoad::sharedResourceLoadCache();
    for (int i = 0; i < 100 && map.IsLoading(); ++i) loader->tick(0.016f);
    EXPECT_FALSE(map.IsLoading());
    EXPECT_EQ(event.calls, 1);
    frame(map);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(kvtest::near(rgbAt(c * 16 + 8, r * 16 + 8), colours[(c + r) % 4])) << c << ", " << r;
    loader->tick(0.016f);
    EXPECT_EQ(event.calls, 1);
}

TEST_F(StreamingTest, CellsWithoutPictureOrOnlyIdZeroMakeNoEntryAndQueueNoUnload) {
    SceneSink sink;
    cmap::Map map;
    map.SetSpriteSink(&sink);
    cmap::Background* layer = tiles(map, 20, 1, 16);
    layer->SetCellImage(0, 0, 0, 0);  // only id 0: has an index, no picture
    layer->SetCellImage(writePicture(1, kvtest::kRed), 0, 1, 0);
    // (2, 0) lists no picture at all.
    engine::Node* node = engine::Node::create();
    node->setPosition(engine::Point(4, 4));
    ASSERT_TRUE(map.addSprite(node, 7));
    map.SetViewBegin(0, 0);
    map.OnMapDataLoaded();
    auto* show = static_cast<cmap::BackgroundShow*>(layer->GetShow());
    EXPECT_TRUE(layer->IsCellBuilt(0, 0));
    EXPECT_TRUE(layer->IsCellBuilt(1, 0));
    EXPECT_FALSE(layer->IsCellBuilt(2, 0));
    EXPECT_EQ(show->GetCount(), 1u);
    EXPECT_EQ(sink.entered, 0);  // the id-0 cell lets none of its sprites in
    drain(map);

    map.SetViewBegin(256, 0);  // both cells leave
    map.Render();
    EXPECT_FALSE(layer->IsCellBuilt(0, 0));
    EXPECT_EQ(map.GetLoadModule()->loadingRemainderObject(), 1);  // only the real picture's unload
}

TEST_F(StreamingTest, HidingEmptiesTheLayerUntilTheWindowMovesToNewCells) {
    cmap::Map map;
    cmap::Background* layer = tiles(map, 16, 4, 16);
    const int red = writePicture(1, kvtest::kRed);
    for (int c = 0; c < 16; ++c)
        for (int r = 0; r < 4; ++r) layer->SetCellImage(red, 0, c, r);
    map.SetViewBegin(0, 0);
    map.OnMapDataLoaded();
    drain(map);
    frame(map);
    EXPECT_TRUE(kvtest::near(rgbAt(40, 40), kvtest::kRed));

    layer->SetIsVisible(false);
    frame(map);
    EXPECT_TRUE(kvtest::near(rgbAt(40, 40), kvtest::kBlack));
    layer->SetIsVisible(true);
    frame(map);
    EXPECT_TRUE(kvtest::near(rgbAt(40, 40), kvtest::kBlack));  // the built set still holds those cells

    // The view shows columns 4 to 7 now; the window is columns 3 to 9, of which 3 to 5 were built.
    map.SetViewBegin(64, 0);
    map.Render();
    drain(map);
    frame(map);
    EXPECT_TRUE(kvtest::near(rgbAt(8, 8), kvtest::kBlack)) << "column 4 stayed built, so it stays empty";
    EXPECT_TRUE(kvtest::near(rgbAt(40, 40), kvtest::kRed)) << "column 6 is built anew";
}

TEST_F(StreamingTest, SpritesEnterWithTheirCellLeaveWithItAndStayListed) {
    SceneSink sink;
    cmap::Map map;
    map.SetSpriteSink(&sink);
    cmap::Background* layer = tiles(map, 40, 4, 16);
    const int red = writePicture(1, kvtest::kRed);
    for (int c = 0; c < 40; ++c)
        for (int r = 0; r < 4; ++r) layer->SetCellImage(red, 0, c, r);

    const struct {
        const char* name;
        float x, y;
        bool placed;
    } places[] = {
        {"inside the first cell", 3, 3, true},
        {"last cell", 639, 63, true},
        {"past the right edge", 640, 3, false},  // would be the next row's first cell
        {"below the grid", 3, 64, false},
        {"left of the grid", -3, 3, false},
    };
    for (const auto& p : places) {
        engine::Node* node = engine::Node::create();
        node->setPosition(engine::Point(p.x, p.y));
        EXPECT_EQ(map.addSprite(node, 5), p.placed) << p.name;
        EXPECT_EQ(node->getTag() == 5, p.placed) << p.name;
    }
    EXPECT_EQ(layer->GetSpriteCount(0, 0), 1u);
    EXPECT_EQ(layer->GetSpriteCount(0, 1), 0u);

    // The caller lets go of the node: the list keeps it alive until its cell is built.
    engine::Node* later = new engine::Node();
    later->init();
    later->setPosition(engine::Point(20, 3));
    ASSERT_TRUE(map.addSprite(later, 6));
    later->release();

    map.SetViewBegin(0, 0);
    map.OnMapDataLoaded();
    EXPECT_EQ(sink.parent->getChildrenCount(), 2u);  // cells 0 and 1 are built
    EXPECT_EQ(sink.lastTag, 6);

    engine::Node* afterBuild = engine::Node::create();
    afterBuild->setPosition(engine::Point(4, 10));
    ASSERT_TRUE(map.addSprite(afterBuild, 5));
    map.Render();
    EXPECT_EQ(afterBuild->getParent(), nullptr) << "its cell was built before it came";

    map.SetViewBegin(576, 0);  // cells 0 and 1 leave
    map.Render();
    EXPECT_EQ(sink.parent->getChildrenCount(), 1u);  // the node of the last cell came in
    EXPECT_EQ(layer->GetSpriteCount(0, 0), 2u);
    map.SetViewBegin(0, 0);
    map.Render();
    EXPECT_EQ(sink.parent->getChildrenCount(), 3u);

    map.removeSprite(afterBuild);  // does nothing: it stays listed
    EXPECT_EQ(layer->GetSpriteCount(0, 0), 2u);
    drain(map);
}

TEST_F(StreamingTest, LoadsGoToTheShowOfTheLayerThatAskedForThem) {
    cmap::Map map;
    cmap::Background* ground = tiles(map, 4, 4, 16);
    const int red = writePicture(1, kvtest::kRed);
    const int green = writePicture(2, kvtest::kGreen);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) ground->SetCellImage(red, 0, c, r);
    cmap::Background* top = map.AddTileLayer(-1);
    top->SetCellWHAndNum(16, 16, 4, 4);
    top->SetCellImage(green, 0, 0, 0);
    map.SetViewBegin(0, 0);
    map.OnMapDataLoaded();
    drain(map);
    frame(map);
    EXPECT_TRUE(kvtest::near(rgbAt(8, 8), kvtest::kGreen));
    EXPECT_TRUE(kvtest::near(rgbAt(24, 8), kvtest::kRed));
    EXPECT_TRUE(kvtest::near(rgbAt(56, 56), kvtest::kRed));
}

TEST_F(StreamingTest, AfterARandomWalkAndAMapChangeEveryPictureIsUncached) {
    cmap::Map map;
    cmap::Background* layer = tiles(map, 12, 12, 16);
    const Rgb colours[] = {kvtest::kRed, kvtest::kGreen, kvtest::kBlue};
    int ids[3];
    for (int i = 0; i < 3; ++i) ids[i] = writePicture(i + 1, colours[i]);
    // Pictures are shared between cells, so one cell leaving must not free another one's texture.
    auto colourOf = [](int c, int r) { return (c * 7 + r * 3) % 3; };
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 12; ++r) layer->SetCellImage(ids[colourOf(c, r)], 0, c, r);
    map.SetViewBegin(0, 0);
    map.OnMapDataLoaded();

    std::mt19937 random(18);
    std::uniform_int_distribution<int> step(-40, 40);
    int x = 0;
    int y = 0;
    for (int i = 0; i < 200; ++i) {
        x = std::max(0, std::min(128, x + step(random)));
        y = std::max(0, std::min(128, y + step(random)));
        map.SetViewBegin(static_cast<unsigned>(x), static_cast<unsigned>(y));
        frame(map);
        // A few jobs per frame, as the staged loader runs them.
        for (int j = 0; j < 3 && map.GetLoadModule()->loadObject() > 0; ++j) {
        }
    }
    drain(map);
    frame(map);
    const int c = (x + 40) / 16;
    const int r = (y + 40) / 16;
    EXPECT_TRUE(kvtest::near(rgbAt(c * 16 + 8 - x, r * 16 + 8 - y), colours[colourOf(c, r)]));

    map.DelAllLayers();  // a new map file replaces every layer
    drain(map);
    for (int id : ids) {
        EXPECT_FALSE(cached(id)) << id;
        EXPECT_EQ(map.GetLoadModule()->heldReferences(id), 0) << id;
    }
}

TEST_F(StreamingTest, AMapDestroyedWhileItsPicturesLoadLeavesTheLoader) {
    struct Event : cmap::IMapLoadingCompleteEvent {
        void onMapLoadingCompleted() override { ++calls; }
        int calls = 0;
    } event;
    const int red = writePicture(1, kvtest::kRed);
    {
        cmap::Map map;
        cmap::Background* layer = tiles(map, 4, 4, 16);
        layer->SetCellImage(red, 0, 0, 0);
        map.SetMapLoadingEvent(&event);
        map.SetViewBegin(0, 0);
        map.OnMapDataLoaded();
        EXPECT_EQ(KvResourceLoad::sharedResourceLoadCache()->getLoadingModules().size(), 1u);
    }
    KvResourceLoad* loader = KvResourceLoad::sharedResourceLoadCache();
    EXPECT_TRUE(loader->getLoadingModules().empty());
    loader->tick(0.016f);
    EXPECT_EQ(event.calls, 0);
    EXPECT_FALSE(cached(red));
}

}  // namespace

// Chunk mode draws the same map through 512-pixel RGB565 chunks; it must match the layers' own
// drawing within the 565 steps, also across a chunk seam, and redraw chunks whose pictures come late.
class ChunkModeTest : public StreamingTest {
protected:
    // 64 x 64 cells of 16 px, a picture per colour band, so the seams at 512 show any misplacement.
    int build(cmap::Map& map, cmap::RenderMode mode, unsigned beginX, unsigned beginY) {
        map.setRenderMode(mode);
        cmap::Background* layer = tiles(map, 64, 64, 16);
        int ids[8];
        for (int i = 0; i < 8; ++i) ids[i] = writePicture(i + 1, Rgb{i * 32, 255 - i * 32, (i * 97) % 256});
        for (int c = 0; c < 64; ++c)
            for (int r = 0; r < 64; ++r) layer->SetCellImage(ids[(c + 2 * r) % 8], 0, c, r);
        map.SetViewBegin(beginX, beginY);
        return ids[0];
    }
    void loadAll(cmap::Map& map) {
        KvResourceLoad* loader = KvResourceLoad::sharedResourceLoadCache();
        for (int i = 0; i < 200 && (map.IsLoading() || map.GetLoadModule()->loadingRemainderObject() > 0); ++i) {
            frame(map);
            loader->tick(0.016f);
        }
    }
    std::vector<Rgb> pixels() const {
        std::vector<Rgb> out;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) out.push_back(rgbAt(x, y));
        return out;
    }
};

TEST_F(ChunkModeTest, ChunksMatchTheLayersWithinRgb565StepsAcrossASeam) {
    std::vector<Rgb> layers;
    {
        cmap::Map map;
        build(map, cmap::kRenderModeLayers, 480, 490);
        map.OnMapDataLoaded();
        loadAll(map);
        frame(map);
        layers = pixels();
    }
    cmap::Map map;
    build(map, cmap::kRenderModeChunks, 480, 490);
    ASSERT_NE(map.GetChunkLayer(), nullptr);
    EXPECT_EQ(map.GetLayerCount(), 0);  // the chunk layer holds the tile layer
    map.OnMapDataLoaded();
    loadAll(map);
    frame(map);
    EXPECT_EQ(map.GetChunkLayer()->GetVisibleChunkCount(), 4u);  // the view straddles both seams
    const std::vector<Rgb> chunks = pixels();
    int worst = 0;
    for (size_t i = 0; i < chunks.size(); ++i)
        for (int k = 0; k < 3; ++k) worst = std::max(worst, std::abs(chunks[i][k] - layers[i][k]));
    EXPECT_LE(worst, 8) << "red and blue have 5 bits, green 6";
    EXPECT_FALSE(kvtest::near(chunks[0], kvtest::kBlack, 8));
}

TEST_F(ChunkModeTest, AChunkDrawnBeforeItsPicturesArriveIsDrawnAgain) {
    cmap::Map map;
    build(map, cmap::kRenderModeChunks, 0, 0);
    map.OnMapDataLoaded();
    loadAll(map);
    ASSERT_FALSE(map.IsLoading());
    // Loading is over; a far chunk is drawn at once, before its pictures are loaded.
    map.SetViewBegin(700, 700);
    frame(map);
    const long drawsBefore = map.GetChunkLayer()->GetChunkDrawCount();
    drain(map);
    frame(map);
    EXPECT_GT(map.GetChunkLayer()->GetChunkDrawCount(), drawsBefore);
    EXPECT_FALSE(kvtest::near(rgbAt(30, 30), kvtest::kBlack, 8));
    const long settled = map.GetChunkLayer()->GetChunkDrawCount();
    frame(map);
    EXPECT_EQ(map.GetChunkLayer()->GetChunkDrawCount(), settled) << "nothing new arrived, nothing is redrawn";
}

TEST_F(ChunkModeTest, TickRecyclesChunksOutOfViewAtMostEveryTwoSeconds) {
    cmap::Map map;
    build(map, cmap::kRenderModeChunks, 0, 0);
    long now = 100;
    map.GetChunkLayer()->SetClock([&now] { return now; });
    map.OnMapDataLoaded();
    loadAll(map);
    const size_t built = map.GetChunkLayer()->GetBuiltChunkCount();
    map.Tick();  // every built chunk is visible: nothing to recycle, the pool is empty
    EXPECT_EQ(map.GetChunkLayer()->GetBuiltChunkCount(), built);

    map.SetViewBegin(960, 960);  // another chunk range
    frame(map);
    now += 1;
    map.Tick();
    EXPECT_EQ(map.GetChunkLayer()->GetBuiltChunkCount(), built + map.GetChunkLayer()->GetVisibleChunkCount())
        << "within two seconds of the last tick";
    now += 1;
    map.Tick();
    EXPECT_EQ(map.GetChunkLayer()->GetBuiltChunkCount(), map.GetChunkLayer()->GetVisibleChunkCount());
    EXPECT_GT(map.GetChunkLayer()->GetPooledTextureCount(), 0u);
    drain(map);
}
