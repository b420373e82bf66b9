// The resource index: where maps are read from, which tables are read, and the directories refused.
#include <gtest/gtest.h>

#include "framework/orvane/map/GameResource.h"
#include "framework/orvane/map/KvMap.h"
#include "framework/orvane/map/KvMapService.h"
#include "framework/orvane/map/MapResouceManager.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "tests/mapfacade/FacadeFixture.h"

namespace {

class IndexTest : public kvtest::FacadeTest {
protected:
    // The service owns the shared map, so it has to go before the base TearDown removes the
    // director and the map factory.
    void TearDown() override {
        delete KvMapService::instance();
        FacadeTest::TearDown();
    }
    // Two maps of different widths: 1001.cm in the search path's root and in maps/.
    void writeMaps() {
        // The width read back after a load, 640 or 1280, tells which of the two files was opened.
        env.writeBundle("1001.cm", kvtest::mapFileBytes(640, 320));
        env.writeBundle("maps/1001.cm", kvtest::mapFileBytes(1280, 320));
    }
    // Starts the service from an index with the given text. The returned map belongs to the
    // service and must not be deleted by the test.
    KvMap* startWith(const std::string& index) {
        env.writeBundle("index.csv", index);
        EXPECT_TRUE(KvMapService::instance()->startUp("index.csv"));
        return KvMapService::instance()->getShareMap();
    }
};

TEST_F(IndexTest, AMapDirectoryRowPointsLoadMapThere) {
    writeMaps();
    // The first row names the columns. Type 0 gives the map directory, so map 1001 is read as
    // maps/1001.cm, 1280 wide.
    KvMap* map = startWith("@type,name\n0,maps\n");
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->loadMap(1001));
    EXPECT_EQ(map->getMapWidth(), 1280);
    EXPECT_EQ(map->getViewSizeW(), 64);  // the visible size
}

TEST_F(IndexTest, WithoutADirectoryRowMapsComeFromTheSearchPaths) {
    writeMaps();
    // The type 1 row names a table that was never written, and startUp still succeeds. The type 7
    // row holds a usable directory but is not of type 0, so it has no effect and the root file is
    // read.
    KvMap* map = startWith("@type,name\n1,config/other.csv\n7,maps\n");
    ASSERT_TRUE(map->loadMap(1001));
    EXPECT_EQ(map->getMapWidth(), 640);
    EXPECT_FALSE(map->loadMap(1002));
    EXPECT_EQ(map->getMapWidth(), 640);  // a missing file leaves the map as it was
}

TEST_F(IndexTest, AbsoluteOrClimbingMapDirectoriesAreRefused) {
    const struct {
        const char* path;
        bool accepted;
    } cases[] = {
        {"maps", true},        {"data/maps", true},  {"maps..old", true}, {"..maps", true},
        {"/maps", false},      {"\\maps", false},    {"..", false},       {"../maps", false},
        {"data/../../x", false}, {"data\\..\\x", false}, {"maps/..", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MapResouceManager::isAcceptableMapPath(c.path), c.accepted) << c.path;

    writeMaps();
    // A refused directory does not fail the start. The map path stays empty, so the load falls
    // back to the root file, 640 wide.
    KvMap* map = startWith("@type,name\n0,/etc\n");
    EXPECT_TRUE(log.contains("map directory \"/etc\" refused"));
    EXPECT_EQ(GameResource::instance()->getMapPath(), "");
    ASSERT_TRUE(map->loadMap(1001));
    EXPECT_EQ(map->getMapWidth(), 640);
}

TEST_F(IndexTest, StaticRowsRegisterPictureSetsAndIdZeroIsFlaggedYetKept) {
    env.writeBundle("config/static.csv", "@id,path,type\n1,map/ground/,png\n3,map/trees/,jpg\n0,map/zero/,png\n");
    startWith("@type,name\n1,config/static.csv\n");
    cmap::iImageSetInfo* images = cmap::GlMapFactory::Instance()->GetImageSetInfo();
    // A picture number is the set's id times 10000 plus the picture: 10004 is picture 4 of set 1,
    // written with five digits and the set's extension.
    EXPECT_EQ(images->GetStaticImagePath(10004), "map/ground/00004.png");
    EXPECT_EQ(images->GetStaticImagePath(30010), "map/trees/00010.jpg");
    // 7 is below 10000 and so belongs to set 0, whose row is logged as an error but registered all
    // the same.
    EXPECT_EQ(images->GetStaticImagePath(7), "map/zero/00007.png");
    // No row has id 2, so the path comes back empty.
    EXPECT_EQ(images->GetStaticImagePath(20001), "");
    EXPECT_TRUE(log.has("framework/orvane/map/MapResouceManager function:onStaticLoad line:64"));
}

TEST_F(IndexTest, AnUnreadableIndexIsReported) {
    EXPECT_FALSE(KvMapService::instance()->startUp("missing.csv"));
    EXPECT_TRUE(log.contains("cannot read the index missing.csv"));
    // The shared map exists even after a failed start, so callers must go by startUp's result and
    // not by the pointer.
    EXPECT_NE(KvMapService::instance()->getShareMap(), nullptr);
}

}  // namespace
