// The model half of the map facade: NPC sprites pooled across maps, monster sprites cached by model
// and handed out once, and characters fading on masked cells of the scene they stand in.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/gl/GLProgram.h"
#include "engine/scene/Scene.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/KvMap.h"
#include "framework/orvane/map/KvMapLoadInterface.h"
#include "framework/orvane/map/KvMapService.h"
#include "framework/orvane/render/KvModelResConfig.h"
#include "framework/orvane/render/KvRenderSprite.h"
#include "framework/orvane/render/RenderSceneLayerBase.h"
#include "framework/orvane/render/RpgSprite.h"
#include "tests/characters/CharacterFixture.h"

namespace {

// A 64 x 64 map whose left half (logic cells 0 and 1 of each row) is masked.
const char kMaskedMap[] =
    "map id=7 name=\"masked\"\nsize columns=1 rows=1 tile_width=64 tile_height=64\n"
    "meta_layer id=5 name=mask kind=2 cell_width=16 cell_height=16 columns=4 rows=4\n"
    "legend color=0x0000FF value=1\nrect col=0 row=0 columns=2 rows=4 value=1\n";

// Hands a map held in memory to the loader. GetData points into the object's own string, so the
// pointer is valid only while the object lives and its bytes are unchanged.
struct Bytes : KvMapLoadInterface {
    explicit Bytes(std::string b) : bytes(std::move(b)) {}
    const void* GetData() override { return bytes.data(); }
    int GetSize() override { return static_cast<int>(bytes.size()); }
    std::string bytes;
};

class FacadeModelTest : public kvtest::CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        configureModels();
        engine::Director::getInstance()->setOpenGLView(gl.view());
        map = new KvMap();
        map->init();
    }
    // Order matters: the map and then the director let go of their sprites, the drain destroys
    // what is still pending, and only then do the factory and the shared model tables go away.
    void TearDown() override {
        delete map;
        engine::Director::purgeDirector();
        engine::PoolManager::sharedPoolManager()->drain();
        cmap::GlMapFactory::Destroy();
        CharacterTest::TearDown();
    }
    // The layer must exist, as the result of getLayer is used unchecked.
    unsigned layerCount(int tag) const { return map->getLayer(tag)->getChildrenCount(); }
    KvMap* map = nullptr;
};

TEST_F(FacadeModelTest, AMonsterSpriteIsHandedOutOnceAndComesBackOnLeaving) {
    // One sprite is cached per model here: the second request for 12 is refused, and so is one in
    // NPC mode, since this cache serves monsters only.
    EXPECT_TRUE(map->loadCharacterModel(12, eMapRenderDelMode_Monster));
    EXPECT_FALSE(map->loadCharacterModel(12, eMapRenderDelMode_Monster));
    EXPECT_FALSE(map->loadCharacterModel(13, eMapRenderDelMode_NPC));
    EXPECT_EQ(map->getCachedModelCount(12), 1u);

    // The first entry takes the cached sprite and empties the cache, so the second entry for the
    // same model has to make a new one.
    core::RenderSprite* a = map->enterMap(12, 10, 20, 0, eRenderLayer_Sprite, eMapRenderDelMode_Monster);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->getActionId(), 9);  // as the cache loaded it
    EXPECT_EQ(map->getCachedModelCount(12), 0u);
    core::RenderSprite* b = map->enterMap(12, 30, 20, 0, eRenderLayer_Sprite, eMapRenderDelMode_Monster);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(layerCount(eRenderLayer_Sprite), 2u);
    EXPECT_EQ(b->getPositionX(), 30.f);

    EXPECT_FALSE(map->leaveMap(b, eMapRenderDelMode_NPC));  // other modes leave it where it is
    EXPECT_EQ(layerCount(eRenderLayer_Sprite), 2u);
    EXPECT_TRUE(map->leaveMap(a, eMapRenderDelMode_Monster));
    EXPECT_EQ(map->getCachedModelCount(12), 1u);
    EXPECT_EQ(layerCount(eRenderLayer_Sprite), 1u);
    // The sprite that left is the one handed out again, which the pointer comparison proves.
    EXPECT_EQ(map->enterMap(12, 0, 0, 0, eRenderLayer_Sprite, eMapRenderDelMode_Monster), a);

    engine::Node* plain = engine::Node::create();
    // A plain node can enter and leave as well, but leaving just removes it: it has no model to be
    // cached under.
    map->enterMap(plain, eRenderLayer_Effect, false);
    EXPECT_TRUE(map->leaveMap(plain, eMapRenderDelMode_Monster));
    EXPECT_EQ(layerCount(eRenderLayer_Effect), 0u);
    EXPECT_EQ(map->getCachedModelCount(0), 0u);  // only character sprites are cached

    // Neither an unsupported mode nor an unknown layer gives a sprite; the caller gets null and
    // must check for it.
    EXPECT_EQ(map->enterMap(12, 0, 0, 0, eRenderLayer_Sprite, eMapRenderDelMode_Player), nullptr);
    EXPECT_EQ(map->enterMap(12, 0, 0, 0, 9, eMapRenderDelMode_Monster), nullptr);
}

// Follows one NPC sprite across a map change. The test holds no reference, so getting the same
// pointer back means the pool kept it alive, and what was hung on it in the old map must be gone.
TEST_F(FacadeModelTest, AnNpcSpriteComesBackFromThePoolWithItsHeadAndBodyOnly) {
    core::RenderSprite* npc = map->enterMap(12, 40, 50, 0, eRenderLayer_Sprite, eMapRenderDelMode_NPC);
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(npc->getRenderSprite(), nullptr);
    EXPECT_EQ(layerCount(eRenderLayer_Sprite), 1u);
    npc->getHeadNode()->addChild(engine::Node::create());  // a name tag
    npc->addChild(engine::Node::create());                 // a shadow
    EXPECT_TRUE(map->loadCharacterModel(13, eMapRenderDelMode_Monster));

    EXPECT_FALSE(map->loadMap(999));  // no such file: the clearing still runs
    EXPECT_EQ(layerCount(eRenderLayer_Sprite), 0u);
    EXPECT_EQ(map->getCachedModelCount(13), 0u);

    // A different model is asked for and the same object still comes back: pooled NPC sprites are
    // not tied to a model but loaded anew when they enter.
    core::RenderSprite* again = map->enterMap(13, 1, 2, 0, eRenderLayer_Sprite, eMapRenderDelMode_NPC);
    EXPECT_EQ(again, npc);
    // The two children left are the head node and the body; the shadow is gone, and the name tag
    // has been cleared from inside the head node.
    EXPECT_EQ(again->getChildrenCount(), 2u);
    EXPECT_EQ(again->getHeadNode()->getChildrenCount(), 0u);
    EXPECT_NE(again->getRenderSprite(), nullptr);
    EXPECT_EQ(again->getModelId(), 13);
    EXPECT_EQ(again->getPositionY(), 2.f);
}

TEST_F(FacadeModelTest, TheIndexFillsTheModelTables) {
    env.writeBundle("config/modelId.csv", "@id\n21\n22\n");
    // Action 40 is listed twice and the first row wins, giving 98. Action 300 does not fit in 8
    // bits and must still be found as 300.
    env.writeBundle("config/actionConfig.csv", "@actionId,modelId\n40,98\n40,99\n300,97\n");
    env.writeBundle("config/modelConfig.csv", "@modelId,path,filename\n98,chr/,run\n");
    // The two rows for action 4 become its offsets 0 and 1 in file order. 70000 is over the 16-bit
    // range, and 70000 - 65536 = 4464 is what remains.
    env.writeBundle("config/weaponOffset.csv", "@actionId,offsetX,offsetY\n4,3,-2\n4,70000,1\n");
    // The last row spells the name as modelid.csv, for which no file is written; startUp still
    // succeeds and the other tables are filled.
    env.writeBundle("index.csv", "@type,name\n1,config/modelId.csv\n1,config/actionConfig.csv\n"
                                 "1,config/modelConfig.csv\n1,config/weaponOffset.csv\n1,config/modelid.csv\n");
    ASSERT_TRUE(KvMapService::instance()->startUp("index.csv"));
    KvModelResConfig* config = KvModelResConfig::sharedKvModelResConfig();
    EXPECT_TRUE(config->checkModelId(21));
    EXPECT_TRUE(config->checkModelId(22));
    EXPECT_EQ(config->getActionConfig(40), 98);
    EXPECT_EQ(config->getActionConfig(300), 97);
    EXPECT_EQ(config->getModelType(98).path, "chr/");
    EXPECT_EQ(config->getModelType(98).name, "run");
    EXPECT_EQ(config->getModelOffset(4, 0).y, -2.f);
    EXPECT_EQ(config->getModelOffset(4, 1).x, 4464.f);  // cut to 16 bits
    // TearDown does not touch the map service, so the test deletes it to keep this index out of
    // the tests that follow.
    delete KvMapService::instance();
}

// Cells are 16 wide and columns 0 and 1 are masked, so x 16 falls in masked column 1, x 48 in open
// column 3 and, after the move, x 40 in open column 2.
TEST_F(FacadeModelTest, ACharacterOnAMaskedCellFadesAndItsNeighbourDoesNot) {
    Bytes bytes(kvtest::mapFile(kMaskedMap));
    ASSERT_TRUE(map->loadMap(&bytes));
    // A 64 x 64 view centred on (32, 32) shows the whole map unshifted, so map positions can be
    // used as pixel positions below.
    map->setViewSize(64, 64);
    map->setViewCenter(32, 32);
    engine::Scene* scene = engine::Scene::create();
    engine::Director::getInstance()->runWithScene(scene);
    map->attach(scene);
    engine::GLProgram* program = kvtest::bodyProgram();
    ASSERT_NE(program, nullptr);
    core::RenderSprite* masked = map->enterMap(12, 16, 32, 0, eRenderLayer_Sprite, eMapRenderDelMode_Monster);
    core::RenderSprite* open = map->enterMap(12, 48, 32, 0, eRenderLayer_Sprite, eMapRenderDelMode_Monster);
    for (core::RenderSprite* sprite : {masked, open}) {
        // Cached monsters stand in action 9, so both are put into action 0 before their pixels are
        // compared.
        sprite->changeAction(0, 1.f, true);
        sprite->setShaderProgram(program);
    }
    // The mask is looked up during the main loop, so getAlpha shows the fade only after a pass,
    // and the same holds for each change below.
    engine::Director::getInstance()->mainLoop(1.f / 60.f);
    EXPECT_EQ(masked->getAlpha(), 153);
    EXPECT_EQ(open->getAlpha(), 255);
    EXPECT_EQ(gl.pixelAt(16, 32)[0], 153);
    EXPECT_EQ(gl.pixelAt(48, 32)[0], 255);

    // The mask scales the opacity that was set instead of replacing it: 200 x 0.6 = 120, just as
    // 255 x 0.6 = 153.
    masked->setOpacity(200);
    engine::Director::getInstance()->mainLoop(1.f / 60.f);
    EXPECT_EQ(masked->getAlpha(), 120);
    masked->setOpacity(255);
    masked->setPosition(40, 32);  // off the mask
    engine::Director::getInstance()->mainLoop(1.f / 60.f);
    EXPECT_EQ(masked->getAlpha(), 255);
    EXPECT_EQ(gl.pixelAt(40, 32)[0], 255);
    program->release();
}

}  // namespace
