// The renderer's bookkeeping: the factory's renderers, the shared pools of sprite cells and picture
// records, the id counters, texture references held by shows and given back through the image set.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/base/AutoreleasePool.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/ShaderCache.h"
#include "engine/platform/FileUtils.h"
#include "engine/textures/TextureCache.h"
#include "framework/orvane/map/BackgroundShow.h"
#include "framework/orvane/map/GlMapRender.h"
#include "framework/orvane/map/ShowIdCounter.h"
#include "framework/orvane/map/ShowManager.h"
#include "framework/orvane/map/SpriteShow.h"
#include "framework/orvane/map/SpriteShowCell.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/map/iShowManager.h"
#include "tests/gl/png_fixture.h"
#include "tests/maprender/MapRenderFixture.h"

using cmap::GlMapFactory;
using cmap::SpriteShowCell;

namespace {

// An image id carries its set in front of a five-digit-group picture number: 10001 is picture
// 00001 of set 1, and 20001 asks for set 2, which this fixture never registers, so tests use it as
// the unknown set.
class ShowsTest : public kvtest::MapRenderTest {
protected:
    // Set 1 under "pictures/" in the bundle; picture 1 (image id 10001) is an opaque red 8 x 8 PNG.
    void SetUp() override {
        kvtest::MapRenderTest::SetUp();
        std::vector<unsigned char> red;
        // 8 x 8 pixels at four bytes each, so the buffer ends at 256 bytes, matching the size
        // passed to the PNG writer.
        for (int i = 0; i < 64; ++i) red.insert(red.end(), {255, 0, 0, 255});
        env.writeBundle("pictures/00001.png", kvtest::pngText(PNG_FORMAT_RGBA, 8, 8, red));
        ASSERT_TRUE(GlMapFactory::Instance()->GetImageSetInfo()->SetStaticImage(1, "pictures/", "png"));
    }
};

TEST(ShowIdCounter, CountsThroughTheIntRangeAndSkipsZero) {
    // The counter runs upward through the negative half after INT_MAX and steps from -1 straight
    // to 1. Zero has to be skipped because CreateId returns 0 for failure, so a picture with that
    // id would look like one that was not made.
    const struct {
        int before, want;
    } cases[] = {{0, 1}, {1, 2}, {INT_MAX, INT_MIN}, {-2, -1}, {-1, 1}};
    for (const auto& c : cases) {
        int counter = c.before;
        EXPECT_EQ(cmap::NextShowId(counter), c.want) << c.before;
        // The counter is passed by reference: the id handed out is also the value the next call
        // continues from.
        EXPECT_EQ(counter, c.want) << c.before;
    }
}

class NoContextTest : public kvtest::EngineTest {};

TEST_F(NoContextTest, PicturesWithoutAContextDrawNothingAndSayItOnce) {
    auto* texture = new engine::Texture2D();
    // Three tries with the same texture must leave one log line between them, so the failure to
    // draw is reported on the first and kept quiet afterwards; the null texture below adds no line
    // either.
    for (int i = 0; i < 3; ++i) cmap::GlMapRender::RenderMapImage(texture, 0xFF, 0, 0, 0);
    cmap::GlMapRender::RenderMapImage(nullptr, 0xFF, 0, 0, 0);
    EXPECT_EQ(engine::GLStateCache::getDrawCalls(), 0u);
    int lines = 0;
    // Each comparison adds 0 or 1, so the sum is the number of log lines that name the shader.
    for (const std::string& line : log.texts()) lines += line.find("ShaderPositionTextureAlpha") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // The texture came from new, so this test holds the reference and has to give it back itself.
    texture->release();
    engine::ShaderCache::purgeSharedShaderCache();
}

TEST_F(ShowsTest, FactoryMakesOneRendererPerKeyWithItsOwnShowManager) {
    GlMapFactory* factory = GlMapFactory::Instance();
    EXPECT_EQ(GlMapFactory::Instance(), factory);
    cmap::iMapRender* scene = factory->GetRender(-1);
    cmap::iMapRender* chunks = factory->GetRender(257);
    EXPECT_NE(scene, chunks);
    // Asking again with a key already used returns the existing renderer, so everyone using -1
    // shares one show manager, while 257 has another.
    EXPECT_EQ(factory->GetRender(-1), scene);
    ASSERT_NE(scene->GetShowManager(), nullptr);
    EXPECT_NE(scene->GetShowManager(), chunks->GetShowManager());
    EXPECT_EQ(factory->GetImageSetInfo(), factory->GetImageSetInfo());
    EXPECT_NE(cmap::GlMapRender::GetShaderCache(), nullptr);
}

TEST_F(ShowsTest, FailedPicturesGiveTheirRecordBackToThePool) {
    cmap::SpriteShow show;
    cmap::iSpriteShowCell* cell = show.CreateCell();
    const struct {
        const char* name;
        int imageId;
        const char* logged;
    } cases[] = {
        {"set not registered", 20001, "CreateId"},
        {"picture missing", 10002, "00002.png"},
    };
    for (const auto& c : cases) {
        log.clear();
        EXPECT_EQ(cell->CreateId(0, 0xFF, 0, c.imageId, 0, 0), 0) << c.name;
        // The count stays at 1 in both rounds: the first failure leaves a record in the pool, the
        // second takes that one out and puts it back. A failure path that lost its record would
        // show 0, and one that made a fresh record each time would show 2.
        EXPECT_EQ(SpriteShowCell::GetPooledRecordCount(), 1u) << c.name;
        EXPECT_TRUE(log.contains(c.logged)) << c.name;
    }
    // The pooled record (and its id) is what the next picture gets.
    const int id = cell->CreateId(0, 0xFF, 0, 10001, 0, 0);
    EXPECT_NE(id, 0);
    EXPECT_EQ(SpriteShowCell::GetPooledRecordCount(), 0u);
    EXPECT_TRUE(cell->Remove(id));
    // The id is gone after the first Remove, so a repeated one reports false and must not pool the
    // record twice.
    EXPECT_FALSE(cell->Remove(id));
    // A record keeps its id while pooled, so ids come back into use; an id kept after Remove may
    // later name a different picture.
    EXPECT_EQ(cell->CreateId(0, 0xFF, 0, 10001, 0, 0), id);
}

TEST_F(ShowsTest, ReleasedCellsAndRecordsAreReused) {
    cmap::SpriteShow show;
    cmap::iSpriteShowCell* cell = show.CreateCell();
    ASSERT_NE(cell->CreateId(0, 0xFF, 0, 10001, 0, 0), 0);
    ASSERT_NE(cell->CreateId(0, 0xFF, 0, 10001, 0, 0), 0);
    EXPECT_EQ(SpriteShowCell::GetTextureTableSize(), 1u);  // loaded once for both
    // Releasing a cell takes its pictures along: the cell goes to one pool and its two records to
    // the other, with no Remove needed first.
    show.Release(cell);
    EXPECT_EQ(show.GetCellCount(), 0u);
    EXPECT_EQ(SpriteShowCell::GetPooledCellCount(), 1u);
    EXPECT_EQ(SpriteShowCell::GetPooledRecordCount(), 2u);
    EXPECT_EQ(show.CreateCell(), cell);
    EXPECT_EQ(SpriteShowCell::GetPooledCellCount(), 0u);
    // A reused cell is the same object as before, so it must come back without the pictures of its
    // former use.
    EXPECT_EQ(static_cast<SpriteShowCell*>(cell)->GetPictureCount(), 0u);

    // A cell of another show is not taken.
    cmap::SpriteShow other;
    cmap::iSpriteShowCell* foreign = other.CreateCell();
    log.clear();
    show.Release(foreign);
    // The refused cell stays with its owner, and the refusal leaves exactly one log line.
    EXPECT_EQ(other.GetCellCount(), 1u);
    EXPECT_EQ(log.texts().size(), 1u);
}

TEST_F(ShowsTest, PicturesOutliveTheCacheDroppingTheirTexture) {
    cmap::ShowManager manager;
    cmap::iSpriteShowCell* cell = manager.CreateSprite(0)->CreateCell();
    const int first = cell->CreateId(0, 0xFF, 0, 10001, 0, 0);
    ASSERT_NE(first, 0);
    cell->SetPos(4, 4);
    auto* background = static_cast<cmap::BackgroundShow*>(manager.CreateBackground(1));
    std::vector<unsigned char> green;
    for (int i = 0; i < 64; ++i) green.insert(green.end(), {0, 255, 0, 255});
    env.writeBundle("pictures/ground.png", kvtest::pngText(PNG_FORMAT_RGBA, 8, 8, green));
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage("pictures/ground.png");
    ASSERT_NE(texture, nullptr);
    ASSERT_TRUE(background->create(0, texture, 1, 30, 30));
    // Both steps are needed before drawing: this drops the cache's references and the drain drops
    // the autoreleased ones, so what still keeps the textures alive is held by the shows and the
    // texture table.
    engine::TextureCache::sharedTextureCache()->removeAllTextures();
    engine::PoolManager::sharedPoolManager()->drain();  // as at the end of a frame
    clear(kvtest::kBlack);
    manager.Render();
    // The 8 x 8 picture placed at 4, 4 covers pixels 4 to 11 both ways, and the ground at 30, 30
    // covers 30 to 37, so each sample lies inside its own picture.
    EXPECT_TRUE(kvtest::near(rgbAt(6, 6), kvtest::kRed));
    EXPECT_TRUE(kvtest::near(rgbAt(33, 33), kvtest::kGreen));

    // The texture table keeps the picture for the next adornment that shows it.
    ASSERT_TRUE(cell->Remove(first));
    ASSERT_NE(cell->CreateId(0, 0xFF, 0, 10001, 0, 0), 0);
    clear(kvtest::kBlack);
    manager.Render();
    EXPECT_TRUE(kvtest::near(rgbAt(6, 6), kvtest::kRed));
}

TEST_F(ShowsTest, DynamicKeysPassOverKeysInUse) {
    cmap::BackgroundShow show;
    cmap::BackgroundShow other;
    engine::Texture2D* red = solid(4, 4, kvtest::kRed);
    const int first = other.CreateDynamic(0, 100, 0, 0);
    // Takes the three keys the shared counter would hand out next. If first were 1, keys 2, 3 and
    // 4 are in use, so the next dynamic key is 5 and the one after it 6, even in the other show,
    // where 2 to 4 are free.
    for (int key = first + 1; key <= first + 3; ++key) ASSERT_TRUE(show.create(0, red, key, 0, 0));
    EXPECT_EQ(show.CreateDynamic(0, 100, 0, 0), first + 4);
    EXPECT_EQ(other.CreateDynamic(0, 100, 0, 0), first + 5);  // one counter for every show
    // Three entries made with given keys plus one dynamic one; those of the other show are not
    // counted here.
    EXPECT_EQ(show.GetCount(), 4u);
}

// The loader gives back its own reference before it clears a picture, so the image set must not drop
// another one: a texture still held (by a show, by another cell's delivery) stays cached and alive.
TEST_F(ShowsTest, ClearStaticImageUncachesOnlyAPictureNothingElseHolds) {
    const struct {
        const char* name;
        int extraReferences;  // beside the cache's own
        bool cachedAfter;
    } cases[] = {
        {"only the cache", 0, false},
        {"one other holder", 1, true},
        {"two other holders", 2, true},
    };
    engine::TextureCache* cache = engine::TextureCache::sharedTextureCache();
    // The cache is looked up by full path, so the relative name has to be resolved first.
    const std::string key = engine::FileUtils::getInstance()->fullPathForFilename("pictures/00001.png");
    cmap::iImageSetInfo* images = GlMapFactory::Instance()->GetImageSetInfo();
    for (const auto& c : cases) {
        engine::Texture2D* texture = cache->addImage("pictures/00001.png");
        ASSERT_NE(texture, nullptr) << c.name;
        for (int i = 0; i < c.extraReferences; ++i) texture->retain();
        images->clearStaticImage(10001);
        // With no other holder the texture may already be destroyed here, so the check goes
        // through the cache, and the pointer itself is used only in the branch where the texture
        // stayed.
        EXPECT_EQ(cache->textureForKey(key) != nullptr, c.cachedAfter) << c.name;
        if (c.cachedAfter) {
            // Clearing a held picture must leave the count untouched: with two other holders it is
            // still 3, the cache's one included.
            EXPECT_EQ(texture->retainCount(), 1u + c.extraReferences) << c.name;
            for (int i = 0; i < c.extraReferences; ++i) texture->release();
            // Empties the cache so that the next case starts from a newly loaded texture with only
            // the cache's reference.
            cache->removeAllTextures();
        }
    }
    images->clearStaticImage(20001);  // set not registered: nothing
    images->clearStaticImage(10009);  // not cached: nothing
    EXPECT_EQ(cache->textureForKey(key), nullptr);
}

TEST_F(ShowsTest, DestroyingARendererEmptiesTheSharedCaches) {
    cmap::iShowManager* manager = GlMapFactory::Instance()->GetRender(-1)->GetShowManager();
    cmap::iSpriteShow* show = manager->CreateSprite(0);
    cmap::iSpriteShowCell* cell = show->CreateCell();
    ASSERT_NE(cell->CreateId(0, 0xFF, 0, 10001, 0, 0), 0);
    // Released first so that the pools have something in them; otherwise the zero counts after
    // Destroy would say little.
    show->Release(cell);
    EXPECT_EQ(SpriteShowCell::GetPooledCellCount(), 1u);
    // The manager, show and cell pointers came from the renderer taken down here, so only the
    // static counts are read from now on.
    GlMapFactory::Destroy();
    EXPECT_EQ(SpriteShowCell::GetPooledCellCount(), 0u);
    EXPECT_EQ(SpriteShowCell::GetPooledRecordCount(), 0u);
    EXPECT_EQ(SpriteShowCell::GetTextureTableSize(), 0u);
}

}  // namespace
