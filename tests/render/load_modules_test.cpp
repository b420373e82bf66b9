// The loader's four modules against the real texture cache, sprite-frame cache, CSV loader and
// script engine.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/textures/Image.h"
#include "engine/textures/TextureCache.h"
#include "framework/orvane/map/ImageSetInfo.h"
#include "framework/orvane/map/iBackgroundShow.h"
#include "framework/orvane/map/iMapFactory.h"
#include "framework/orvane/render/KvLoadConfigModule.h"
#include "framework/orvane/render/KvLoadSpriteModule.h"
#include "framework/orvane/render/KvLoadTextureModule.h"
#include "framework/orvane/render/KvRenderSpriteModule.h"
#include "framework/orvane/render/KvResourceLoad.h"
#include "framework/orvane/utils/CsvReader.h"
#include "tests/support/GLContext.h"
#include "tests/support/LuaFixture.h"

namespace {

// Encodes an opaque white picture, four bytes a pixel, so png(2, 2) starts from 16 bytes. The cast
// to size_t comes first so that the product is not computed in int. If the raw data is refused,
// the result is an empty string.
std::string png(int w, int h) {
    std::vector<unsigned char> rgba(static_cast<size_t>(w) * h * 4, 255);
    engine::Image image;
    std::vector<unsigned char> out;
    if (image.initWithRawData(rgba.data(), rgba.size(), w, h)) image.encodePNG(out);
    return std::string(out.begin(), out.end());
}

struct Factory : cmap::iMapFactory {
    cmap::iMapRender* GetRender(int) override { return nullptr; }
    cmap::iImageSetInfo* GetImageSetInfo() override { return &images; }
    cmap::ImageSetInfo images;
};

// Records the textures it is given, by key.
struct Show : cmap::iBackgroundShow {
    void Render() override {}
    void Clear() override {}
    bool create(int, int, int, int, int) override { return false; }
    bool create(int, engine::Texture2D*, int, int, int) override { return false; }
    int CreateDynamic(int, int, int, int) override { return 0; }
    void Remove(int) override {}
    void updateTexture(int key, engine::Texture2D* texture) override { got.emplace_back(key, texture); }
    std::vector<std::pair<int, engine::Texture2D*>> got;
};

// Registers set 1 on two real files. Picture numbers combine set and file: 10001 is set 1 with
// 00001.png and 10002 is 00002.png, while 20001 asks for set 2, which has no directory. The two
// sizes differ so that a test can tell from a texture's width which file it came from.
class TextureModuleTest : public kvtest::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        env.writeWritable("tiles/00001.png", png(2, 2));
        env.writeWritable("tiles/00002.png", png(4, 4));
        factory.images.SetStaticImage(1, (env.writablePath() + "tiles/").c_str(), "png");
    }
    void TearDown() override { engine::TextureCache::purgeSharedTextureCache(); }
    // Runs jobs until loadObject reports none left; removals are jobs too, so they take effect
    // here as well. At least one call is made even on an empty queue.
    static void drain(KvLoadTextureModule& module) {
        while (module.loadObject() > 0) {
        }
    }
    // Looks the picture up by path without loading it, so null means it is not in the cache even
    // if the file exists.
    engine::Texture2D* cached(int imageId) {
        return engine::TextureCache::sharedTextureCache()->textureForKey(factory.images.GetStaticImagePath(imageId));
    }
    Factory factory;
};

TEST_F(TextureModuleTest, LoadsGoToTheirShowAndMissingPicturesAreSkipped) {
    KvLoadTextureModule module(&factory);
    Show first, last;
    module.addBackgroundShow(&last);
    module.addLoadObject(10001, 7, &first);
    module.addLoadObject(10002, 8);          // no show: the last one given
    module.addLoadObject(10003, 9, &first);  // no such file
    module.addLoadObject(20001, 10, &first); // no such set
    // The two loads that cannot succeed are counted as well: a job is checked when it runs, not
    // when it is queued. Clearing the log next makes sure the message about 20001 comes from the
    // drain.
    EXPECT_EQ(module.loadingObjectCount(), 4);
    log.clear();
    drain(module);
    ASSERT_EQ(first.got.size(), 1u);
    EXPECT_EQ(first.got[0].first, 7);
    EXPECT_EQ(first.got[0].second, cached(10001));
    ASSERT_EQ(last.got.size(), 1u);
    EXPECT_EQ(last.got[0].second->getPixelsWide(), 4u);
    EXPECT_TRUE(log.contains("picture 20001 has no path"));
    EXPECT_EQ(module.heldReferences(10001), 1);
    EXPECT_EQ(module.heldReferences(10003), 0);
}

TEST_F(TextureModuleTest, WithoutAFactoryLoadsAreSkippedWithALogLine) {
    KvLoadTextureModule module(nullptr);
    Show show;
    module.addLoadObject(10001, 1, &show);
    log.clear();
    EXPECT_EQ(module.loadObject(), 0);
    EXPECT_TRUE(show.got.empty());
    EXPECT_EQ(log.texts(), std::vector<std::string>{"KvLoadTextureModule: no image set, picture 10001 skipped"});
}

TEST_F(TextureModuleTest, ARemovalReleasesItsReferenceAndUncachesOnlyWhatNoOneElseHolds) {
    KvLoadTextureModule module(&factory);
    Show show;
    module.addLoadObject(10001, 1, &show);
    module.addLoadObject(10002, 2, &show);
    module.addLoadObject(10002, 3, &show);  // the same picture twice: two references
    drain(module);
    engine::Texture2D* other = cached(10002);
    // With this extra reference the cache is not the last holder, so the two removals of 10002
    // must give back the module's references and leave the texture cached. 10001 has no such
    // holder and must leave the cache.
    other->retain();  // a sprite still shows it
    module.removeObject(10001);
    module.removeObject(10002);
    module.removeObject(10002);
    module.removeObject(10001);  // nothing held any more: no load, nothing happens
    drain(module);
    EXPECT_EQ(cached(10001), nullptr);
    EXPECT_EQ(cached(10002), other);
    EXPECT_EQ(module.heldReferences(10002), 0);
    other->release();
    EXPECT_EQ(engine::TextureCache::sharedTextureCache()->textureForKey(factory.images.GetStaticImagePath(10003)),
              nullptr);
}

TEST_F(TextureModuleTest, ClearingAndAShowThatGoesDropPendingLoadsButKeepRemovals) {
    KvLoadTextureModule module(&factory);
    Show gone, stays;
    module.addBackgroundShow(&gone);
    // This load has no show of its own and is bound to the default, so it goes when that show is
    // removed; the load of 10002 names its own and stays.
    module.addLoadObject(10001, 1);
    module.addLoadObject(10002, 2, &stays);
    module.removeBackgroundShow(&gone);
    module.addLoadObject(10001, 3);  // no show left: loaded and held, given to no one
    drain(module);
    EXPECT_TRUE(gone.got.empty());
    EXPECT_EQ(stays.got.size(), 1u);
    module.addLoadObject(10002, 4, &stays);
    module.removeObject(10001);
    // Two jobs wait here: the load of 10002 and the removal of 10001. Clearing drops the load, so
    // one remains; were the removal dropped too, the reference taken for 10001 above would stay
    // held.
    module.clearObject();
    EXPECT_EQ(module.loadingRemainderObject(), 1);
    drain(module);
    EXPECT_EQ(stays.got.size(), 1u);
    EXPECT_EQ(module.heldReferences(10001), 0);
}

class SpriteModuleTest : public kvtest::GLTest {
protected:
    void TearDown() override {
        // Frames go before the textures they are cut from, and the pool last, which lets go of the
        // modules that create() left in it.
        engine::SpriteFrameCache::purgeSharedSpriteFrameCache();
        engine::TextureCache::purgeSharedTextureCache();
        engine::PoolManager::sharedPoolManager()->getCurrentPool()->clear();
    }
};

TEST_F(SpriteModuleTest, ASheetAddedTwiceGoesWithTheSecondReleaseJobOnly) {
    env.writeWritable("ui/sheet.png", png(4, 4));
    const std::string plist = env.writeWritable(
        "ui/sheet.plist",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict><key>frames</key><dict>"
        "<key>a.png</key><dict><key>frame</key><string>{{0,0},{2,2}}</string><key>offset</key><string>{0,0}"
        "</string><key>rotated</key><false/></dict></dict><key>metadata</key><dict><key>format</key>"
        "<integer>2</integer><key>textureFileName</key><string>sheet.png</string></dict></dict></plist>");
    KvLoadSpriteModule* module = KvLoadSpriteModule::create();
    auto* frames = engine::SpriteFrameCache::sharedSpriteFrameCache();
    module->addLoadObject("hero", plist);
    ASSERT_NE(frames->spriteFrameByName("a.png"), nullptr) << "adding is immediate";
    module->addLoadObject("hero", plist);
    EXPECT_EQ(module->model("hero")->users, 2);
    module->removeLoadObject("hero");
    module->removeLoadObject("hero");
    // Releases wait as jobs while adds act at once. Users go 2, 1, 0 over the next two jobs, and
    // the frames may leave the cache just at the 0.
    EXPECT_EQ(module->loadingRemainderObject(), 2);
    EXPECT_EQ(module->loadObject(), 1);
    EXPECT_NE(frames->spriteFrameByName("a.png"), nullptr);
    EXPECT_EQ(module->loadObject(), 0);
    EXPECT_EQ(frames->spriteFrameByName("a.png"), nullptr);
    module->addLoadObject("hero", plist);  // back from 0 users: the frames return
    EXPECT_NE(frames->spriteFrameByName("a.png"), nullptr);
    module->removeLoadObject("stranger");  // unknown key: a job that changes nothing
    EXPECT_EQ(module->loadObject(), 0);
    EXPECT_NE(frames->spriteFrameByName("a.png"), nullptr);
}

// Rows of a CSV table, counted by a member handler.
struct Rows : engine::Object {
    // Adds one element per call, so the size of names is the number of rows handed over; the
    // stored value only tells whether the row pointer was set.
    void onRow(engine::Node*, void* row) { names.push_back(static_cast<CsvReader*>(row) != nullptr); }
    std::vector<bool> names;
};

TEST_F(SpriteModuleTest, ConfigTablesAreReadOnePerJobIntoTheirTarget) {
    env.writeWritable("tables/a.csv", "@id,name\n1,one\n2,two\n");
    KvLoadConfigModule* module = KvLoadConfigModule::create();
    auto* rows = new Rows();
    module->addConfig(env.writablePath() + "tables/a.csv", rows, static_cast<CsvFile::SEL_CsvRow>(&Rows::onRow));
    module->addConfig(env.writablePath() + "tables/missing.csv", rows, static_cast<CsvFile::SEL_CsvRow>(&Rows::onRow));
    rows->release();  // the module holds the target until its tables were read
    EXPECT_EQ(module->loadingObjectCount(), 2);
    EXPECT_EQ(module->loadObject(), 1);
    // Two data rows, the @ line not counted. This must be read before the next job: the pending
    // second table still keeps rows alive, and after that job the pointer may dangle.
    EXPECT_EQ(rows->names.size(), 2u);
    EXPECT_EQ(module->loadObject(), 0);
    EXPECT_EQ(module->loadObject(), 0);
}

class RenderSpriteModuleTest : public kvtest::LuaFixture {
protected:
    void SetUp() override {
        LuaFixture::SetUp();
        engine::ScriptEngineManager::sharedManager()->setScriptEngine(engine_);
    }
    void TearDown() override {
        // The placer goes first because it can hold references to a test's finished local
        // variables. The pool is cleared while the script engine is still registered, so that
        // modules in it can free their script handlers.
        KvRenderSpriteModule::setPlacer(nullptr);
        engine::PoolManager::sharedPoolManager()->getCurrentPool()->clear();
        engine::ScriptEngineManager::sharedManager()->removeScriptEngine();
        LuaFixture::TearDown();
    }
    static engine::Node* node(int tag) {
        engine::Node* n = engine::Node::create();
        n->setTag(tag);
        return n;
    }
};

TEST_F(RenderSpriteModuleTest, NodesGoToTheirHandlerOrThePlacerOrAreOnlyReleased) {
    run("seen = {} function place(node, tag) seen[#seen + 1] = tolua.type(node) .. ' ' .. tag .. ' ' .. node:getTag() end");
    KvRenderSpriteModule* module = KvRenderSpriteModule::create();
    engine::Node* scripted = node(3);
    engine::Node* placed = node(5);
    engine::Node* removed = node(6);
    // The bare number is kept so that the registry can be asked after the removal, which has to
    // free the handler at once and not when a job runs.
    const int removedHandler = handlerOf("place");
    module->addLoadObject(scripted, heldHandlerOf("place"));
    module->addLoadObject(placed);
    module->addLoadObject(removed, engine::ScriptHandler(engine_, removedHandler));
    module->removeLoadObject(removed);
    EXPECT_FALSE(isRegistered(removedHandler));
    std::vector<std::pair<engine::Node*, int>> placedNodes;
    KvRenderSpriteModule::setPlacer([&](engine::Node* n, int layer) { placedNodes.emplace_back(n, layer); });
    while (module->loadObject() > 0) {
    }
    EXPECT_EQ(eval("#seen"), "1");
    EXPECT_EQ(eval("seen[1]"), "Node 3 3");
    // The layer given to the placer is the node's tag, 5; the scripted node and the removed one do
    // not get here.
    EXPECT_EQ(placedNodes, (std::vector<std::pair<engine::Node*, int>>{{placed, 5}}));
    // Without a placer a node is only released.
    engine::Node* alone = node(1);
    // Keeps the node readable to the end. Clearing the pool takes away the reference from
    // create(), so a single one left means that the module gave its own back.
    alone->retain();
    module->addLoadObject(alone);
    KvRenderSpriteModule::setPlacer(nullptr);
    EXPECT_EQ(module->loadObject(), 0);
    engine::PoolManager::sharedPoolManager()->getCurrentPool()->clear();
    EXPECT_TRUE(alone->isSingleReference());
    alone->release();
}

TEST_F(RenderSpriteModuleTest, ScriptsQueueNodesThroughTheLoader) {
    run("seen = {}\n"
        "local module = KvRenderSpriteModule:create()\n"
        "local node = Node:create() node:setTag(9)\n"
        "module:addLoadObject(node, function(n, tag) seen[#seen + 1] = tolua.type(n) .. ' ' .. tag end)\n"
        "KvResourceLoad:sharedResourceLoadCache():addLoadingModule(module)");
    engine::PoolManager::sharedPoolManager()->getCurrentPool()->clear();  // the script's module and node go to the loader
    KvResourceLoad::sharedResourceLoadCache()->tick(0.016f);
    EXPECT_EQ(eval("seen[1]"), "Node 9");
    // The loader still holds the module the script made, and the fixture does not purge it, so the
    // test does so while the engine is registered.
    KvResourceLoad::purgeSharedResourceLoadCache();
    engine::Director::purgeDirector();
}

}  // namespace
