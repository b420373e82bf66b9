// Reading map files: every record kind, what meta layers feed, and damaged or hostile files.
#include <gtest/gtest.h>

#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/ImageSetInfo.h"
#include "framework/orvane/map/LogicBlock.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MetaLayer.h"
#include "framework/orvane/map/ReadMapFile.h"
#include "framework/orvane/map/SpriteMove.h"
#include "framework/orvane/stream/BinaryWriterNet.h"
#include "fuzz/map/MapFuzzInput.h"
#include "tests/map/MapBytes.h"
#include "tests/support/ByteMutator.h"
#include "tests/support/LogCapture.h"

using maptest::recordBytes;

namespace {

// Layers are passed in while the file is being read, so this also sees meta layers, which the map
// does not keep afterwards.
struct Recorder : cmap::iMapReadListener {
    std::vector<std::string> seen;
    void OnHeader(const cmap::Map& map) override { seen.push_back("header " + std::to_string(map.GetMapId())); }
    void OnLayer(const cmap::Layer& layer) override {
        seen.push_back(std::to_string(layer.GetLayerType()) + " " + layer.GetName());
    }
};

// The six cells cover four states: (0, 0) has two pictures, (2, 1) has an index without a picture,
// (1, 1) has a flag without an index, and the other three are untouched.
std::string tileRecord(const std::string& name, int id = 1) {
    cmap::Background layer;
    layer.SetName(name);
    layer.SetLayerID(id);
    layer.SetCellWHAndNum(256, 128, 3, 2);
    layer.SetCellImage(10001, 0x0101, 0, 0);
    layer.SetCellImage(10002, 0x0101, 0, 0);
    layer.SetCellImage(0, 7, 2, 1);
    layer.SetCellFlag(9, 1, 1);
    return recordBytes(layer);
}

// The x position follows the place in the input list, so an element keeps its position even when a
// reader drops one before it. An empty list gives a record with no elements.
std::string adornmentRecord(const std::string& name, std::vector<int> images) {
    cmap::ElemGroup layer;
    layer.SetName(name);
    layer.SetLayerID(2);
    for (size_t i = 0; i < images.size(); ++i) {
        cmap::AdornmentElem e;
        e.m_imageId = images[i];
        e.m_posX = 100 * static_cast<int>(i);
        e.m_width = 64;
        e.m_height = 32;
        e.m_drawType = 0x00050080;
        e.m_scaleFlag = 0x1000;
        layer.AddElem(e);
    }
    return recordBytes(layer);
}

// Writes value into cell (1, 1) and leaves the others at 0. The cell is used without a null check,
// so cols and rows must both be at least 2.
std::string metaRecord(int kind, int cols, int rows, unsigned char value = 1) {
    cmap::MetaLayer layer;
    layer.SetName("meta" + std::to_string(kind));
    layer.SetLayerID(3);
    layer.SetMetaKind(kind);
    layer.AddLegend(0xFF0000, 1);
    layer.AddLegend(0x00FF00, 0);
    layer.SetCellWHAndNum(16, 16, cols, rows);
    *layer.GetCellInfo(1, 1) = value;
    return recordBytes(layer);
}

const std::string kHeader = maptest::headerBytes(1001, "field", 10, 8, 64, 32);

// Words in the file are big-endian, so the shifts run 24, 16, 8, 0. It overwrites four existing
// bytes and never lengthens the string, so offset + 3 must lie inside it.
void putBE32(std::string& bytes, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>(v >> (24 - 8 * i));
}

void putBE16(std::string& bytes, size_t offset, uint16_t v) {
    bytes[offset] = static_cast<char>(v >> 8);
    bytes[offset + 1] = static_cast<char>(v);
}

}  // namespace

TEST(ReadMapFile, ReadsEveryRecordKind) {
    kvtest::LogCapture log;
    const std::string bytes = kHeader + tileRecord("ground") + adornmentRecord("trees", {30001, 40001, 30002}) +
                              adornmentRecord("empty", {}) + metaRecord(2, 4, 3) + metaRecord(0, 2, 2) +
                              tileRecord("roofs", 5);
    cmap::ImageSetInfo images;
    images.SetStaticImage(3, "obj/", "png");
    cmap::Map map;
    Recorder recorder;
    ASSERT_TRUE(maptest::load(map, bytes, &images, &recorder));
    // The empty adornment record is missing from this list, so the listener is not told of it.
    // Both meta layers are listed although the map drops them.
    EXPECT_EQ(recorder.seen, (std::vector<std::string>{"header 1001", "1 ground", "2 trees", "3 meta2", "3 meta0",
                                                       "1 roofs"}));
    ASSERT_EQ(map.GetLayerCount(), 3);  // the empty adornment record and the meta layers are not kept
    EXPECT_EQ(map.GetMapWidth(), 640u);

    auto* ground = static_cast<cmap::Background*>(map.GetLayerByName("ground"));
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(ground->GetLayerID(), 1);
    EXPECT_EQ(ground->GetCellWidth(), 256);
    EXPECT_EQ(ground->GetCellHeight(), 128);
    EXPECT_EQ(ground->GetCellInfo(0, 0)->imageIds, (std::vector<int>{10001, 10002}));
    EXPECT_EQ(ground->GetCellInfo(0, 0)->flag, 0x0101);
    // The index is row * columns + column: 1 * 3 + 2 = 5.
    EXPECT_EQ(ground->GetCellInfo(2, 1)->cellIndex, 5);  // picture id 0 keeps its index
    EXPECT_TRUE(ground->GetCellInfo(2, 1)->imageIds.empty());
    EXPECT_EQ(ground->GetCellInfo(1, 1)->cellIndex, -1);
    EXPECT_EQ(ground->GetCellInfo(1, 1)->flag, 9);
    // Two tile layers were read, and the later one became the current layer.
    EXPECT_EQ(map.GetCurrentTileLayer(), map.GetLayerByName("roofs"));

    auto* trees = static_cast<cmap::ElemGroup*>(map.GetLayerByName("trees"));
    ASSERT_NE(trees, nullptr);
    ASSERT_EQ(trees->GetElems().size(), 2u);  // 40001 has no picture set
    EXPECT_EQ(trees->GetElems()[1]->m_imageId, 30002);
    EXPECT_EQ(trees->GetElems()[1]->m_drawType, 0x00050080);
    // This was the third element written, so x is 2 * 100. Step 16 doubles 64 by 32 to 128 by 64,
    // which ends at (328, 64).
    EXPECT_EQ(trees->GetElems()[1]->GetArea(), cmap::IntRect(200, 0, 328, 64));

    EXPECT_TRUE(map.IsMaskPoint(1, 1));  // kind 2 replaced the mask; kind 0 changed nothing
    EXPECT_FALSE(map.IsMaskPoint(0, 0));
    // The mask still has the 4 columns of the kind 2 layer, not the 2 columns of the kind 0 layer
    // that followed.
    EXPECT_EQ(map.GetMask()->GetWidth(), 4);
}

TEST(ReadMapFile, SavingWhatWasReadGivesTheSameBytes) {
    const std::string records[] = {tileRecord("ground"), adornmentRecord("trees", {30001, 30002}), metaRecord(1, 5, 4)};
    std::string file = kHeader;
    for (const auto& r : records) file += r;
    // Each part is saved inside its callback, because the meta layer cannot be fetched from the
    // map after the load. Joining the parts in callback order has to rebuild the file byte for
    // byte.
    struct Resaver : cmap::iMapReadListener {
        std::string bytes;
        void OnHeader(const cmap::Map& map) override {
            MemoryStream s;
            maptest::openForWriting(s);
            map.SaveHeader(s);
            bytes += maptest::contents(s);
        }
        void OnLayer(const cmap::Layer& layer) override { bytes += recordBytes(layer); }
    } resaver;
    cmap::Map map;
    // No picture set is passed. With one, adornments whose set is not registered would be dropped
    // and the bytes would differ.
    ASSERT_TRUE(maptest::load(map, file, nullptr, &resaver));
    EXPECT_EQ(resaver.bytes, file);
}

TEST(ReadMapFile, HeaderOnlyGivesASizedMapWithoutLayers) {
    cmap::Map map;
    EXPECT_TRUE(maptest::load(map, kHeader));
    EXPECT_EQ(map.GetLayerCount(), 0);
    EXPECT_EQ(map.GetMapHeight(), 256u);
}

TEST(ReadMapFile, WalkabilityLayersAreHandedOnAndNotKept) {
    // The kind 1 layer goes to the static logic block, so Init has to come before the load and End
    // after the last look at it. The checks between them are EXPECTs, so a failure does not skip
    // End.
    cmap::SpriteMove::Init();
    cmap::Map map;
    EXPECT_TRUE(maptest::load(map, kHeader + metaRecord(1, 4, 3)));
    EXPECT_EQ(map.GetLayerCount(), 0);
    EXPECT_EQ(cmap::SpriteMove::slogicblock->GetSizeW(), 4);
    EXPECT_EQ(cmap::SpriteMove::slogicblock->GetSizeH(), 3);
    // The same cell would be masked had the layer been of kind 2; kind 1 leaves the mask alone.
    EXPECT_FALSE(map.IsMaskPoint(1, 1));
    cmap::SpriteMove::End();
}

TEST(ReadMapFile, ALayerNameLongerThan1023BytesIsCutAndReadingKeepsItsPlace) {
    cmap::Map map;
    ASSERT_TRUE(maptest::load(map, kHeader + tileRecord(std::string(2000, 'L')) + adornmentRecord("next", {30001})));
    ASSERT_EQ(map.GetLayerCount(), 2);
    // The writer cuts at 1023 too; build the long name by hand to see the reader step over it.
    std::string longName = tileRecord("x");
    const std::string name(2000, 'L');
    // Bytes 3 to 5 of the short record are the two length bytes and the name "x". They are
    // replaced by the length 0x07D0, which is 2000, and that many letters.
    longName.replace(3, 3, std::string("\x07\xD0", 2) + name);
    cmap::Map second;
    ASSERT_TRUE(maptest::load(second, kHeader + longName + adornmentRecord("next", {30001})));
    ASSERT_EQ(second.GetLayerCount(), 2);
    EXPECT_EQ(second.GetLayer(0)->GetName(), std::string(1023, 'L'));
    // Finding the next record intact shows that all 2000 name bytes were consumed, although only
    // 1023 were kept.
    EXPECT_EQ(second.GetLayer(1)->GetName(), "next");
}

TEST(ReadMapFile, ABadMagicFailsAndChangesNothing) {
    kvtest::LogCapture log;
    cmap::Map map;
    // The first load gives the map layers and a mask, so that the state after the failed one can
    // be compared. Its layers are gone afterwards, while the mask still answers.
    ASSERT_TRUE(maptest::load(map, kHeader + metaRecord(2, 4, 3) + tileRecord("ground")));
    ASSERT_TRUE(map.IsMaskPoint(1, 1));
    std::string bad = kHeader + tileRecord("ground");
    bad[3] = 'X';
    EXPECT_FALSE(maptest::load(map, bad));
    EXPECT_EQ(map.GetLayerCount(), 0);
    EXPECT_EQ(map.GetCurrentTileLayer(), nullptr);
    EXPECT_TRUE(map.IsMaskPoint(1, 1));
    EXPECT_TRUE(log.has("Error map file!"));
}

TEST(ReadMapFile, DamagedFilesFailCleanlyAndKeepWhatCameBefore) {
    const std::string tile = tileRecord("ground");
    const std::string trees = adornmentRecord("trees", {30001, 30002});
    const std::string mask = metaRecord(2, 4, 3);
    const size_t tileAt = kHeader.size();
    const size_t treesAt = tileAt + tile.size();
    const size_t maskAt = treesAt + trees.size();
    const std::string good = kHeader + tile + trees + mask;
    // Offsets inside each record: head = type(1) id(2) name length(2) name.
    const size_t tileBody = tileAt + 5 + 6;    // "ground"
    const size_t treesBody = treesAt + 5 + 5;  // "trees"
    const size_t maskBody = maskAt + 5 + 5;    // "meta2"

    struct Case {
        const char* what;
        std::string bytes;
        int layersKept;  // the layer whose record is damaged stays with what it read
    };
    // The cut and patch helpers each work on a fresh copy of the good file, so a case has exactly
    // one fault.
    auto cut = [&](size_t n) { return good.substr(0, n); };
    auto patch32 = [&](size_t at, uint32_t v) {
        std::string b = good;
        putBE32(b, at, v);
        return b;
    };
    auto patch16 = [&](size_t at, uint16_t v) {
        std::string b = good;
        putBE16(b, at, v);
        return b;
    };
    std::string unknownType = good;
    // The first byte of a record is its type. Changing it on the last record leaves the two before
    // it readable, hence two layers kept.
    unknownType[maskAt] = 9;
    std::string negativeImages = good;
    // The first cell's image count follows four 32-bit words: cell width, cell height, columns and
    // rows. 0xFFFF reads as -1 in a signed 16-bit field.
    putBE16(negativeImages, tileBody + 16, 0xFFFF);

    // A damaged tile record still counts as one layer and a damaged adornment record as the
    // second. Damage in the meta record leaves two, since meta layers are not kept. A word such as
    // 0x80000000 turns negative in a signed int, and the huge counts ask for far more data than
    // the file holds.
    const Case cases[] = {
        {"empty file", "", 0},
        {"file header cut", cut(100), 0},
        {"map header cut", cut(324 + 300), 0},
        {"tile head cut", cut(tileAt + 4), 1},
        {"tile name cut", cut(tileAt + 8), 1},
        {"tile grid cut", cut(tileBody + 10), 1},
        {"tile cells cut", cut(treesAt - 3), 1},
        {"adornment count cut", cut(treesBody + 2), 2},
        {"adornment elements cut", cut(maskAt - 10), 2},
        {"meta version cut", cut(maskBody + 2), 2},
        {"meta grid cut", cut(maskBody + 12), 2},
        {"meta legend cut", cut(maskBody + 25), 2},
        {"meta cells cut", cut(good.size() - 1), 2},
        {"huge tile columns", patch32(tileBody + 8, 0xFFFFFFFF), 1},
        {"huge tile grid", patch32(tileBody + 12, 0x7FFFFFFF), 1},
        {"zero cell width", patch32(tileBody, 0), 1},
        {"cell width beyond int", patch32(tileBody, 0x80000000), 1},
        {"negative image count", negativeImages, 1},
        {"huge image count", patch16(tileBody + 16, 0x7FFF), 1},
        {"huge element count", patch32(treesBody, 0xFFFFFFFF), 2},
        {"bad meta version", patch32(maskBody, 0x12345678), 2},
        {"zero meta cell height", patch32(maskBody + 8, 0), 2},
        {"huge meta rows", patch32(maskBody + 16, 0x40000000), 2},
        {"negative legend count", patch16(maskBody + 23, 0x8000), 2},
        {"huge legend count", patch16(maskBody + 23, 0x7FFF), 2},
        {"huge name length", patch16(tileAt + 3, 0xFFFF), 1},
        {"unknown record type", unknownType, 2},
    };
    for (const Case& c : cases) {
        kvtest::LogCapture log;
        cmap::Map map;
        EXPECT_FALSE(maptest::load(map, c.bytes)) << c.what;
        EXPECT_EQ(map.GetLayerCount(), c.layersKept) << c.what;
        // The mask record comes last, so damage anywhere in the file must leave no mask, not even
        // a partly read one.
        EXPECT_FALSE(map.IsMaskPoint(1, 1)) << c.what;
        EXPECT_FALSE(log.lines().empty()) << c.what;
    }
    cmap::Map map;
    // The same bytes without damage load, so the failures above come from the patches and cuts and
    // not from the base file.
    EXPECT_TRUE(maptest::load(map, good));
}

TEST(ReadMapFile, AGridWithoutColumnsHasNoCellsHoweverManyRows) {
    cmap::Background layer;
    layer.SetCellWHAndNum(1, 1, 0, 0);
    std::string record = recordBytes(layer);
    // The empty name makes the head 5 bytes long. Zero columns times 2147483647 rows is still zero
    // cells, so the record needs no cell data and stays complete.
    putBE32(record, 5 + 12, 0x7FFFFFFF);  // rows, after the empty name and three words
    cmap::Map map;
    EXPECT_TRUE(maptest::load(map, kHeader + record));
    ASSERT_EQ(map.GetLayerCount(), 1);
    EXPECT_EQ(static_cast<cmap::Background*>(map.GetLayer(0))->GetRowNum(), 0x7FFFFFFF);
    map.SetViewSize(960, 640);
    map.SetViewCenter(100, 100);
    // Neither reading nor drawing may walk the rows one by one, or this would run for billions of
    // steps.
    map.Render();
}

TEST(ReadMapFile, CutTileCellsKeepTheCellsReadSoFar) {
    const std::string tile = tileRecord("ground");
    cmap::Map map;
    // The lost bytes belong to the last cell in row order, (2, 1). It keeps the untouched index
    // -1, while (0, 0) already has both pictures.
    EXPECT_FALSE(maptest::load(map, kHeader + tile.substr(0, tile.size() - 3)));
    ASSERT_EQ(map.GetLayerCount(), 1);
    auto* ground = static_cast<cmap::Background*>(map.GetLayer(0));
    EXPECT_EQ(ground->GetCellInfo(0, 0)->imageIds.size(), 2u);
    EXPECT_EQ(ground->GetCellInfo(2, 1)->cellIndex, -1);
}

// The fuzz target's work over the seed maps, seeded mutations of them and whatever a local fuzz run
// found, under the sanitizers: none may crash or hang.
TEST(ReadMapFile, CorpusReplaysCleanly) {
    const std::vector<std::vector<uint8_t>> seeds = kvtest::filesIn(KV_MAP_SEED_DIR);
    // Stops here when no seeds are found, because the loop below takes i % seeds.size() and would
    // divide by zero.
    ASSERT_FALSE(seeds.empty()) << "no seed maps in " << KV_MAP_SEED_DIR;
    kvtest::LogCapture log;
    for (const auto& input : seeds) mapfuzz::runInput(input.data(), input.size());
    // This folder may hold nothing, so unlike the seeds it is not checked.
    for (const auto& input : kvtest::filesIn(KV_MAP_FUZZ_CORPUS_DIR)) mapfuzz::runInput(input.data(), input.size());
    // The listed values sit at limits the reader has to respect, such as the 1023-byte name cut
    // and the ends of 16-bit and 32-bit fields.
    const kvtest::MutationRules rules{
        {0, 1, 2, 255, 256, 1023, 1024, 0xFFFF, 0x10000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF},
        static_cast<uint32_t>(cmap::Map::kMapHeaderSize), true};
    // A fixed seed gives the same mutations on each run, so a crash found here can be repeated.
    kvtest::Rng rng{0x3A9F00C1D5ull};
    // The 1500 rounds take the seed maps in turn. The results are not compared with anything: the
    // test passes when each input is handled without a crash or hang.
    for (int i = 0; i < 1500; ++i) {
        const std::vector<uint8_t> input = kvtest::mutate(seeds[i % seeds.size()], rng, rules);
        mapfuzz::runInput(input.data(), input.size());
    }
}
