// The map facade: its layers, placing and removing nodes, loading, walkability and cell arithmetic.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "framework/orvane/map/KvMap.h"
#include "framework/orvane/map/KvMapLoadInterface.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/render/IKvLoadResourceModule.h"
#include "framework/orvane/render/KvRenderSpriteModule.h"
#include "framework/orvane/render/KvResourceLoad.h"
#include "framework/orvane/render/RenderScene.h"
#include "framework/orvane/render/RenderSceneLayer.h"
#include "tests/mapfacade/FacadeFixture.h"

namespace {

// Hands a map file to loadMap from memory. The object owns the bytes, and the pointer from GetData
// stays valid only while it lives unchanged, so it has to outlive the load.
struct Bytes : KvMapLoadInterface {
    std::string bytes;
    explicit Bytes(std::string b) : bytes(std::move(b)) {}
    const void* GetData() override { return bytes.data(); }
    int GetSize() override { return static_cast<int>(bytes.size()); }
};

class KvMapTest : public kvtest::FacadeTest {
protected:
    void SetUp() override {
        FacadeTest::SetUp();
        // The GL view and director come first, then the movement clock, then the facade that uses
        // them. TearDown goes the other way round.
        cmap::SpriteMove::Init();
        facade = std::make_unique<KvMap>();
        facade->init();
    }
    void TearDown() override {
        // The facade goes while the director, the pool and the map factory still exist; the base
        // TearDown removes those.
        facade.reset();
        cmap::SpriteMove::End();
        FacadeTest::TearDown();
    }
    std::unique_ptr<KvMap> facade;
};

TEST_F(KvMapTest, InitMakesThreeLayersOnceAtTheirPlaces) {
    // SetUp has already called init, so this second call must find the layers in place. If it
    // added them again, the scene would have six children.
    facade->init();
    core::RenderScene* scene = facade->getRenderScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->getChildrenCount(), 3u);
    // The z values put the background under the sprites and the effects above both. Only the
    // sprite layer is of the class RenderSceneLayer, which the cast below tells from the plain
    // base.
    const struct {
        int tag, z;
        bool sorted;
    } layers[] = {{eRenderLayer_Sprite, 0, true}, {eRenderLayer_SpriteBackground, -1, false}, {eRenderLayer_Effect, 1, false}};
    for (const auto& l : layers) {
        core::RenderSceneLayerBase* layer = facade->getLayer(l.tag);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getParent(), scene);
        EXPECT_EQ(layer->getTag(), l.tag);
        EXPECT_EQ(layer->getZOrder(), l.z);
        EXPECT_EQ(dynamic_cast<core::RenderSceneLayer*>(layer) != nullptr, l.sorted);
    }
    // The tags are 0 to 2; 3 and -1 are the nearest values outside them.
    EXPECT_EQ(facade->getLayer(3), nullptr);
    EXPECT_EQ(facade->getLayer(-1), nullptr);
}

TEST_F(KvMapTest, EnterMapMovesTheNodeIntoItsLayerAndLeaveMapTakesItOut) {
    engine::Node* previous = engine::Node::create();
    engine::Node* node = engine::Node::create();
    previous->addChild(node);
    // Keeps the node alive once leaveMap has taken it out of its layer, so the checks after that
    // can still read it. The release further down gives this reference back.
    node->retain();
    // With false as the last argument the node is placed at once, without waiting for a map cell.
    ASSERT_TRUE(facade->enterMap(node, eRenderLayer_Effect, false));
    EXPECT_EQ(node->getParent(), facade->getLayer(eRenderLayer_Effect));
    // The node's own tag is overwritten with the layer's, so callers cannot keep a tag of their
    // own across enterMap.
    EXPECT_EQ(node->getTag(), eRenderLayer_Effect);
    EXPECT_EQ(node->getZOrder(), 0);
    // A node can have one parent, so enterMap has to detach it from the old one first.
    EXPECT_EQ(previous->getChildrenCount(), 0u);

    EXPECT_TRUE(facade->leaveMap(node));
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_FALSE(facade->leaveMap(node));  // no longer on the map
    node->release();

    EXPECT_FALSE(facade->enterMap(nullptr, eRenderLayer_Sprite, false));
    // The tag 5 has no layer, so the node is refused and the reason logged.
    EXPECT_FALSE(facade->enterMap(engine::Node::create(), 5, false));
    EXPECT_TRUE(log.contains("no layer has that tag"));
}

TEST_F(KvMapTest, LeaveMapDropsANodeStillWaitingToBePlaced) {
    engine::Node* node = engine::Node::create();
    KvResourceLoad* loader = KvResourceLoad::sharedResourceLoadCache();
    KvRenderSpriteModule* module = nullptr;
    // The loader holds modules of several possible kinds behind one interface; the cast picks out
    // the one that queues nodes.
    for (IKvLoadResourceModule* m : loader->getLoadingModules())
        if (auto* sprites = dynamic_cast<KvRenderSpriteModule*>(m)) module = sprites;
    ASSERT_NE(module, nullptr);  // registered by init
    module->addLoadObject(node);
    // The node has no parent yet, only a place in the queue. leaveMap has to look there too, or
    // the node would turn up on the map after it was told to leave.
    EXPECT_TRUE(facade->leaveMap(node));
    EXPECT_FALSE(module->hasLoadObject(node));
}

TEST_F(KvMapTest, LoadingEmptiesTheLayersAndReadsTheFile) {
    facade->enterMap(engine::Node::create(), eRenderLayer_Sprite, false);
    facade->enterMap(engine::Node::create(), eRenderLayer_SpriteBackground, false);
    Bytes file(kvtest::mapFileBytes(640, 320));
    ASSERT_TRUE(facade->loadMap(&file));
    // Nodes placed before the load belong to the old map, so a successful load clears them out.
    EXPECT_EQ(facade->getLayer(eRenderLayer_Sprite)->getChildrenCount(), 0u);
    EXPECT_EQ(facade->getLayer(eRenderLayer_SpriteBackground)->getChildrenCount(), 0u);
    EXPECT_EQ(facade->getMapWidth(), 640);
    EXPECT_EQ(facade->getMapHeight(), 320);
    EXPECT_EQ(facade->getMapId(), 1001);
    EXPECT_EQ(facade->getMapName(), "test");

    Bytes empty("");
    EXPECT_FALSE(facade->loadMap(&empty));
    // The cast names the overload that takes a data source, since loadMap also accepts a map id.
    EXPECT_FALSE(facade->loadMap(static_cast<KvMapLoadInterface*>(nullptr)));
    // Neither refused load has touched the map read before.
    EXPECT_EQ(facade->getMapWidth(), 640);
    EXPECT_TRUE(facade->saveMap(1001));
}

TEST_F(KvMapTest, TheViewIsTheMapsWindowAndTheCentreIsClamped) {
    Bytes file(kvtest::mapFileBytes(640, 320));
    ASSERT_TRUE(facade->loadMap(&file));
    facade->setViewSize(64, 64);
    // Half the view is 32, so x = 10 rises to 32 and y = 5000 falls to 320 - 32 = 288. The begin
    // is the centre less 32: (0, 256).
    facade->setViewCenter(10, 5000);
    EXPECT_EQ(facade->getViewCenterX(), 32);
    EXPECT_EQ(facade->getViewCenterY(), 288);
    EXPECT_EQ(facade->getViewBeginX(), 0);
    EXPECT_EQ(facade->getViewBeginY(), 256);
    // Setting the begin moves the centre as well: 40 + 32 = 72.
    facade->setViewBegin(100, 40);
    EXPECT_EQ(facade->getViewBeginX(), 100);
    EXPECT_EQ(facade->getViewCenterY(), 72);
    EXPECT_EQ(facade->getViewSizeW(), 64);
    EXPECT_EQ(facade->getViewSizeH(), 64);
}

TEST_F(KvMapTest, CellsAndMapPixels) {
    // Cells are 16 pixels even with no map loaded. The division cuts toward zero: 47 / 16 is 2,
    // and -33 / 16 is -2, not -3. Pixels -15 to 15 therefore all fall in cell 0.
    const struct {
        int x, y, cellX, cellY;
    } toCell[] = {{33, 47, 2, 2}, {0, 15, 0, 0}, {16, 16, 1, 1}, {-33, -1, -2, 0}};
    for (const auto& c : toCell) {
        const KvPoint p = facade->coodMap2Cell(c.x, c.y);
        EXPECT_EQ(p.x, c.cellX) << c.x;
        EXPECT_EQ(p.y, c.cellY) << c.y;
    }
    // The way back gives the middle of the cell, 2 * 16 + 8 = 40, not its corner.
    const KvPoint centre = facade->coodCell2Map(2, 2);
    EXPECT_EQ(centre.x, 40);
    EXPECT_EQ(centre.y, 40);
}

TEST_F(KvMapTest, WalkabilityComesFromTheLoadedGrid) {
    // -1 means that no blocked cell was found.
    EXPECT_EQ(facade->findBlock(0, 0, 5, 0).x, -1);  // empty grid
    Bytes file(kvtest::mapFileBytes(640, 320));
    ASSERT_TRUE(facade->loadMap(&file));
    EXPECT_TRUE(facade->IsBlock(3, 2));
    EXPECT_FALSE(facade->IsBlock(2, 2));
    // The line along row 2 crosses the one blocked cell, (3, 2); the same line along row 4 meets
    // none.
    EXPECT_TRUE(facade->IsHaveBlock(0, 2, 6, 2));
    EXPECT_FALSE(facade->IsHaveBlock(0, 4, 6, 4));
    // The grid is 640 / 16 = 40 by 320 / 16 = 20 cells. The first walk stops at the blocked cell,
    // the second has no length and stands on a free cell, and the third lies wholly outside the
    // grid and finds nothing.
    const struct {
        int x1, y1, x2, y2, x, y;
    } walks[] = {{0, 2, 6, 2, 3, 2}, {0, 0, 0, 0, -1, -1}, {500, 500, 501, 501, -1, -1}};
    for (const auto& w : walks) {
        const KvPoint p = facade->findBlock(w.x1, w.y1, w.x2, w.y2);
        EXPECT_EQ(p.x, w.x) << w.x1 << "," << w.y1;
        EXPECT_EQ(p.y, w.y) << w.x1 << "," << w.y1;
    }
}

TEST_F(KvMapTest, AttachedTheSceneRunsItsUpdateAndDettachStopsIt) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* root = engine::Scene::create();
    director->runWithScene(root);
    director->startAnimation();
    // A first frame of no length lets the director take up the root scene before the clock is
    // read.
    director->mainLoop(0.f);
    ASSERT_TRUE(facade->attach(root));
    EXPECT_EQ(facade->getRenderScene()->getParent(), root);
    unsigned int before = cmap::SpriteMove::scurrenttime;
    director->mainLoop(0.05f);
    // The clock counts milliseconds, so a frame of 0.05 seconds adds 50. It moves only because the
    // attached scene is updated with its parent.
    EXPECT_EQ(cmap::SpriteMove::scurrenttime - before, 50u);

    facade->dettach();
    EXPECT_EQ(facade->getRenderScene()->getParent(), nullptr);
    before = cmap::SpriteMove::scurrenttime;
    director->mainLoop(0.05f);
    // The same frame length now adds nothing, as the scene is no longer under the running one.
    EXPECT_EQ(cmap::SpriteMove::scurrenttime, before);
    EXPECT_FALSE(facade->attach(nullptr));
}

}  // namespace
