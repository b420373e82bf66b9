// Game resource files: map files by id, CSV tables, and copies into the writable directory.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "engine/platform/FileUtils.h"
#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/GameResource.h"
#include "framework/orvane/map/IReadBinaryFileCallBack.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/package/KvPackageManager.h"
#include "framework/orvane/script/KvScriptManager.h"
#include "framework/orvane/stream/MemoryStream.h"
#include "framework/orvane/utils/CsvReader.h"
#include "framework/orvane/utils/ICsvStreamCallBack.h"
#include "tests/support/Bindings.h"
#include "tests/support/EngineEnv.h"
#include "tests/support/LuaFixture.h"

namespace {

// A file that cannot be opened gives an empty string, not an error. The check that nothing was
// written outside the writable directory relies on this.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

struct MapLoader : IReadBinaryFileCallBack {
    cmap::Map map;
    bool loaded = false;
    // Keeps the parsing result apart from loadMapFile's own result, so a test can tell a file that
    // was not delivered from one that was delivered but not understood.
    void onBinaryFileLoad(MemoryStream& stream) override { loaded = cmap::ReadMapFile(map, stream, nullptr); }
};

struct Rows : ICsvStreamCallBack {
    std::vector<std::string> paths;
    void onCsvRow(CsvReader& reader, const std::string&) override { paths.push_back(reader.readAsString("path", "")); }
};

class GameResourceTest : public kvtest::EngineTest {
protected:
    GameResource resource;
};

}  // namespace

TEST_F(GameResourceTest, LoadsAMapFileByIdFromTheMapPath) {
    env.writeBundle("maps/1001.cm", readFile(KV_MAP_1001));
    resource.setMapPath("maps");
    EXPECT_EQ(resource.getMapPath(), "maps/");
    MapLoader loader;
    ASSERT_TRUE(resource.loadMapFile(1001, &loader));
    EXPECT_TRUE(log.has("GameResource::loadMapFile mapId =1001 binaryFile = maps/1001.cm"));
    ASSERT_TRUE(loader.loaded);
    EXPECT_EQ(loader.map.GetMapName(), "Test field");
    EXPECT_EQ(loader.map.GetMapWidth(), 768u);
    ASSERT_EQ(loader.map.GetLayerCount(), 2);
    // static_cast does not check the layer's kind, so the name must belong to a tile layer in the
    // map file.
    auto* ground = static_cast<cmap::Background*>(loader.map.GetLayerByName("ground"));
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetCellInfo(1, 0)->imageIds, (std::vector<int>{10002, 10003}));  // a cell line replaces the fill
    EXPECT_EQ(ground->GetCellInfo(0, 0)->imageIds, (std::vector<int>{10001}));
    EXPECT_EQ(ground->GetCellInfo(1, 0)->flag, 0x1001);
    EXPECT_EQ(static_cast<cmap::ElemGroup*>(loader.map.GetLayerByName("tall trees"))->GetElems().size(), 3u);
    EXPECT_TRUE(loader.map.IsMaskPoint(4, 3));
    EXPECT_FALSE(loader.map.IsMaskPoint(5, 3));

    EXPECT_FALSE(resource.loadMapFile(1002, &loader));
    // An empty file counts as a failed load, just like the missing map 1002.
    env.writeBundle("maps/1003.cm", "");
    EXPECT_FALSE(resource.loadMapFile(1003, &loader));
}

// The sample game's first map, built by mapgen into its base package, read the way the game reads it.
TEST_F(GameResourceTest, LoadsTheSampleMapFromItsPackage) {
    std::filesystem::copy_file(KV_SAMPLE_BASE_ZPK, env.writablePath() + "base.zpk");
    KvPackageManager* packages = KvPackageManager::Instance();
    // From here on file reads go through the package manager, so the map is found inside base.zpk
    // although no loose copy was written to the bundle.
    engine::FileUtils::getInstance()->setFileLoader(packages);
    packages->addPackageName("base.zpk");
    GameResource::instance()->setMapPath("maps");
    MapLoader loader;
    const bool read = GameResource::instance()->loadMapFile(1001, &loader);
    // Released before the assertions: a failing ASSERT leaves the test at once and would skip the
    // release.
    packages->releaseLoadPackage();
    ASSERT_TRUE(read);
    ASSERT_TRUE(loader.loaded);
    EXPECT_EQ(loader.map.GetMapName(), "Sample meadow");
    EXPECT_EQ(loader.map.GetMapWidth(), 1920u);
    EXPECT_EQ(loader.map.GetMapHeight(), 1280u);
    ASSERT_EQ(loader.map.GetLayerCount(), 3);
    EXPECT_EQ(loader.map.GetLayer(0)->GetName(), "ground");
    EXPECT_EQ(static_cast<cmap::ElemGroup*>(loader.map.GetLayerByName("trees"))->GetElems().size(), 4u);
    EXPECT_TRUE(loader.map.IsMaskPoint(100, 42));
    EXPECT_FALSE(loader.map.IsMaskPoint(100, 45));
}

TEST_F(GameResourceTest, ReadsCsvTablesThroughTheFileUtilities) {
    env.writeBundle("config/static.csv", "@id,path\n1,map/obj/\n2,map/npc/\n");
    Rows rows;
    // The result is a success flag and not a row count: two rows are delivered and the call still
    // returns 1. A missing file or a null callback gives 0.
    EXPECT_EQ(resource.loadCsv("config/static.csv", &rows), 1);
    EXPECT_EQ(rows.paths, (std::vector<std::string>{"map/obj/", "map/npc/"}));
    EXPECT_EQ(resource.loadCsv("config/missing.csv", &rows), 0);
    EXPECT_EQ(resource.loadCsv("config/static.csv", nullptr), 0);
}

TEST_F(GameResourceTest, CopiesIntoTheWritableDirectoryThroughATemporaryFile) {
    env.writeBundle("data/a.txt", "alpha");
    ASSERT_TRUE(copyData("data/a.txt", "copies/deep/a.txt"));
    EXPECT_EQ(readFile(env.writablePath() + "copies/deep/a.txt"), "alpha");
    struct stat st {};
    ASSERT_EQ(stat((env.writablePath() + "copies/deep").c_str(), &st), 0);
    // Folders made on the way to the target are open to their owner only. The mask drops the file
    // type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A source that cannot be read leaves the existing copy whole and makes no folders.
    EXPECT_FALSE(copyData("data/missing.txt", "copies/deep/a.txt"));
    EXPECT_EQ(readFile(env.writablePath() + "copies/deep/a.txt"), "alpha");
    EXPECT_FALSE(copyData("data/missing.txt", "elsewhere/a.txt"));
    // A non-zero stat means the folder does not exist, so the source has to be read before any
    // target folder is created.
    EXPECT_NE(stat((env.writablePath() + "elsewhere").c_str(), &st), 0);

    // Asking for a readable path also makes the file: the bundle's copy is written under the same
    // relative path in the writable directory, and that full path is returned.
    const std::string path = resource.readblePathFromRelativePath("data/a.txt");
    EXPECT_EQ(path, env.writablePath() + "data/a.txt");
    EXPECT_EQ(readFile(path), "alpha");
}

TEST_F(GameResourceTest, RefusesTargetsOutsideTheWritableDirectoryAndOverlongPaths) {
    env.writeBundle("data/a.txt", "alpha");
    const std::string outside = env.dir().path() + "/outside.txt";
    // Four ways out of bounds: climbing directly, an absolute path, climbing after a folder that
    // looks valid, and a name of 1000 characters. The third shows that checking only the start of
    // a path is not enough.
    const std::string refused[] = {"../outside.txt", outside, "copies/../../outside.txt",
                                   "copies/" + std::string(1000, 'p')};
    for (const std::string& target : refused) {
        log.clear();
        EXPECT_FALSE(copyData("data/a.txt", target)) << target;
        EXPECT_FALSE(copyDir(target)) << target;
        EXPECT_TRUE(log.contains("GameResource")) << target;
    }
    EXPECT_EQ(readFile(outside), "");
    struct stat st {};
    // Two of the refused targets begin with "copies/", so its absence shows that they were turned
    // down before any folder was made.
    EXPECT_NE(stat((env.writablePath() + "copies").c_str(), &st), 0);
    EXPECT_EQ(resource.readblePathFromRelativePath("../outside.txt"), "");
    EXPECT_EQ(resource.readblePathFromRelativePath(std::string(1000, 'p')), "");
}

namespace {

class GameResourceScripts : public kvtest::LuaFixture {
protected:
    void SetUp() override {
        // The bindings are registered before the script manager is asked for, and the base SetUp
        // comes last. It must be called by name, since this override replaces it.
        kvtest::openBindings({kvlua_open_orvane_map_lua});
        KvScriptManager::shareScriptManager();
        LuaFixture::SetUp();
    }
};

}  // namespace

TEST_F(GameResourceScripts, ScriptsReachTheSingletonAndMakeTheirOwn) {
    // ownedType is a global filled in before delete(), because the local object is gone by the
    // time the later eval calls run. Only the object from new() is deleted by hand; tolua leaves
    // those made by the plain call and new_local to Lua's garbage collector.
    run("shared, again = GameResource:instance(), GameResource:instance()\n"
        "local owned = GameResource:new(); ownedType = tolua.type(owned); owned:delete()\n"
        "made, local_ = GameResource(), GameResource:new_local()");
    EXPECT_EQ(eval("shared == again"), "true");
    EXPECT_EQ(eval("tolua.type(shared)"), "GameResource");
    EXPECT_EQ(eval("ownedType"), "GameResource");
    EXPECT_EQ(eval("made ~= shared and local_ ~= shared"), "true");
}
