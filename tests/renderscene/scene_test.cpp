// The render scene: one map pixel on one screen pixel with the view's top left at the screen's,
// nothing drawn for an empty or hidden map, and the movement clock advanced once per frame.
#include <gtest/gtest.h>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "framework/orvane/map/AdornmentElem.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/render/RenderScene.h"
#include "tests/maprender/MapRenderFixture.h"

namespace {

using kvtest::Rgb;

class RenderSceneTest : public kvtest::MapRenderTest {
protected:
    void TearDown() override {
        // The scenes made here (running or waiting in the pool) go before the renderer they draw through.
        engine::Director::purgeDirector();
        // Scenes that were made but not run are held by the pool, so purging the director does not
        // reach them.
        engine::PoolManager::sharedPoolManager()->drain();
        MapRenderTest::TearDown();
    }
    // A 512 x 512 map with one 32 x 32 picture, quartered red, green / blue, white, covering map
    // pixels (200, 150) to (231, 181).
    core::RenderScene* sceneWithPicture() {
        cmap::GlMapFactory* factory = cmap::GlMapFactory::Instance();
        EXPECT_TRUE(factory->GetImageSetInfo()->SetStaticImage(1, "pictures/", "png"));
        engine::Texture2D* quartered = picture(32, 32, [](int x, int y) {
            return y < 16 ? (x < 16 ? kvtest::kRed : kvtest::kGreen) : (x < 16 ? kvtest::kBlue : kvtest::kWhite);
        });
        // Answers any path with the one texture, so no file has to exist.
        factory->SetTextureLoader([quartered](const std::string&) { return quartered; });
        core::RenderScene* scene = core::RenderScene::create();
        cmap::Map* map = scene->getMap();
        map->SetMapSize(16, 16, 32, 32);
        cmap::ElemGroup* layer = map->AddAdornmentLayer(-1);
        cmap::AdornmentElem elem;
        elem.m_imageId = 10001;
        elem.m_posX = 200;
        // The base point is subtracted: top = 182 - 32 = 150 and left = 200 - 0 = 200.
        elem.m_posY = 182;
        elem.m_width = 32;
        elem.m_height = 32;
        elem.m_basisX = 0;
        elem.m_basisY = 32;
        layer->AddElem(elem);
        map->SetViewSize(64, 64);
        return scene;
    }
    // Clears to black so that pixels left alone can be recognised, and resets the matrix stack so
    // that nothing carries over from an earlier draw. The scene is visited directly, outside the
    // director's frame loop.
    void draw(core::RenderScene* scene) {
        clear(kvtest::kBlack);
        engine::Director::getInstance()->getModelViewStack().reset();
        scene->visit();
    }
};

TEST_F(RenderSceneTest, TheViewsTopLeftMapPixelIsTheScreensTopLeft) {
    core::RenderScene* scene = sceneWithPicture();
    scene->setViewCenter(216, 166);  // view begin (184, 134): the picture at screen (16, 16)
    draw(scene);
    // Each colour is checked at two opposite corners of its 16-pixel quarter. The black ones lie
    // one pixel outside the left, right, top and bottom edges, at 15 and 48, so a shift by one
    // pixel is noticed.
    const struct {
        int x, y;
        Rgb colour;
    } pixels[] = {
        {16, 16, kvtest::kRed},   {31, 31, kvtest::kRed},   {32, 16, kvtest::kGreen}, {47, 31, kvtest::kGreen},
        {16, 32, kvtest::kBlue},  {31, 47, kvtest::kBlue},  {32, 32, kvtest::kWhite}, {47, 47, kvtest::kWhite},
        {15, 30, kvtest::kBlack}, {48, 30, kvtest::kBlack}, {30, 15, kvtest::kBlack}, {30, 48, kvtest::kBlack},
    };
    for (const auto& p : pixels) EXPECT_TRUE(kvtest::near(rgbAt(p.x, p.y), p.colour)) << p.x << "," << p.y;

    // The view begins at 226 - 32 = 194, so the picture spans 6 to 37 and 38 is the first black
    // column.
    scene->setViewCenter(226, 166);  // ten pixels right: the picture moves ten pixels left
    draw(scene);
    EXPECT_TRUE(kvtest::near(rgbAt(6, 16), kvtest::kRed));
    EXPECT_TRUE(kvtest::near(rgbAt(37, 47), kvtest::kWhite));
    EXPECT_TRUE(kvtest::near(rgbAt(38, 47), kvtest::kBlack));
}

TEST_F(RenderSceneTest, AHiddenSceneOrAnEmptyMapDrawsNothing) {
    core::RenderScene* hidden = sceneWithPicture();
    hidden->setViewCenter(216, 166);
    hidden->setVisible(false);
    draw(hidden);
    // With this view the picture covers 16 to 47 both ways, so the pixel would be red if the scene
    // were drawn.
    EXPECT_TRUE(kvtest::near(rgbAt(20, 20), kvtest::kBlack));

    core::RenderScene* empty = sceneWithPicture();
    // No columns but still 16 rows: one zero side is enough to make the map empty, though a
    // picture was added to it.
    empty->getMap()->SetMapSize(0, 16, 32, 32);
    empty->setViewCenter(216, 166);
    draw(empty);
    EXPECT_TRUE(kvtest::near(rgbAt(20, 20), kvtest::kBlack));
}

TEST_F(RenderSceneTest, UpdateAddsWholeMillisecondsWhileRunning) {
    engine::Director* director = engine::Director::getInstance();
    director->startAnimation();
    core::RenderScene* scene = core::RenderScene::create();
    scene->retain();  // past the frames stepped below
    // Fractions of a millisecond are cut off, 15.9 giving 15, and a negative step must not turn
    // the unsigned clock back.
    const struct {
        float dt;
        unsigned int added;
    } cases[] = {{0.016f, 16}, {0.0159f, 15}, {0.f, 0}, {1.5f, 1500}, {-1.f, 0}};
    scene->onEnter();
    for (const auto& c : cases) {
        // The clock is static and keeps its value between tests, so differences are compared.
        const unsigned int before = cmap::SpriteMove::scurrenttime;
        scene->update(c.dt);
        EXPECT_EQ(cmap::SpriteMove::scurrenttime - before, c.added) << c.dt;
        // Needed between updates, because the clock moves once per frame at most; without it, the
        // second update would add 0.
        director->mainLoop(0.f);  // the next frame
    }
    scene->onExit();
    const unsigned int before = cmap::SpriteMove::scurrenttime;
    scene->update(0.5f);
    EXPECT_EQ(cmap::SpriteMove::scurrenttime, before);  // not running
    scene->release();
}

TEST_F(RenderSceneTest, TwoRunningScenesAdvanceTheClockOncePerFrame) {
    engine::Director* director = engine::Director::getInstance();
    engine::Scene* root = engine::Scene::create();
    director->runWithScene(root);
    director->startAnimation();
    director->mainLoop(0.f);
    for (int i = 0; i < 2; ++i) {
        core::RenderScene* scene = core::RenderScene::create();
        root->addChild(scene);
        // The director now calls update itself, with the step given to mainLoop.
        scene->scheduleUpdate();
    }
    for (int frame = 0; frame < 3; ++frame) {
        const unsigned int before = cmap::SpriteMove::scurrenttime;
        director->mainLoop(0.02f);
        // Two scenes each see 0.02 s; if both were counted, the difference would be 40.
        EXPECT_EQ(cmap::SpriteMove::scurrenttime - before, 20u) << "frame " << frame;
    }
}

}  // namespace
