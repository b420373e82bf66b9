// The map object: header blocks, size, view clamping, layer list, names, ids and draw-order numbers.
#include <gtest/gtest.h>

#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/ElemGroup.h"
#include "framework/orvane/map/Map.h"
#include "framework/orvane/map/MetaLayer.h"
#include "tests/map/FakeRender.h"
#include "tests/map/MapBytes.h"

using cmap::Map;
using maptest::FakeRender;

namespace {

// A layer that only records the view it is given.
class ViewLayer : public cmap::Layer {
public:
    ViewLayer() : Layer(kAdornmentLayer) {}
    void Destory() override {}
    void Render() override {}
    // Each call is appended rather than overwriting the last, so a test can count how often the
    // map passed its view on.
    void SetViewSize(int w, int h) override { sizes.push_back({w, h}); }
    void SetViewCenter(int x, int y) override { centers.push_back({x, y}); }
    int CreateShow(int order) override {
        m_drawOrder = order;
        return 1;
    }
    void DestroyShow() override {}
    bool Load(iStream&) override { return true; }
    bool Save(iStream&) const override { return true; }
    std::vector<std::pair<int, int>> sizes;
    std::vector<std::pair<int, int>> centers;
};

}  // namespace

TEST(MapHeader, SizeComesFromColumnsRowsAndTileSizeWithHeightBeforeWidth) {
    // Arguments run id, name, columns, rows, tile width, tile height. The map is therefore 10 * 64
    // = 640 pixels wide and 8 * 32 = 256 high, and the unequal numbers show up any swapped pair.
    const std::string bytes = maptest::headerBytes(1001, "field", 10, 8, 64, 32);
    ASSERT_EQ(bytes.size(), 324u + 536u);
    // The explicit length 5 keeps the trailing zero byte in the comparison; a string built from
    // the bare literal would stop before it.
    EXPECT_EQ(bytes.compare(0, 5, std::string("SMCF\0", 5)), 0);
    EXPECT_EQ(static_cast<unsigned char>(bytes[324 + 264]), 32u);  // tile height first
    // Offsets count from the second block, which starts at 324. The two sizes are two bytes apart
    // with the low byte first, so one byte is enough to check 32 and 64.
    EXPECT_EQ(static_cast<unsigned char>(bytes[324 + 266]), 64u);

    Map map;
    MemoryStream stream;
    maptest::fill(stream, bytes);
    ASSERT_TRUE(map.LoadHeader(stream));
    EXPECT_EQ(map.GetMapWidth(), 640u);
    EXPECT_EQ(map.GetMapHeight(), 256u);
    EXPECT_EQ(map.GetTileWidth(), 64u);
    EXPECT_EQ(map.GetTileHeight(), 32u);
    EXPECT_EQ(map.GetTileColNum(), 10u);
    EXPECT_EQ(map.GetTileRowNum(), 8u);
    EXPECT_EQ(map.GetMapId(), 1001);
    EXPECT_EQ(map.GetMapName(), "field");
    EXPECT_EQ(map.GetFormatTag(), Map::kFormatTag);
}

TEST(MapHeader, NameIsKeptWithinItsField) {
    Map map;
    MemoryStream stream;
    // 255 characters and the terminator exactly fill the 256-byte name field.
    maptest::fill(stream, maptest::headerBytes(1, std::string(255, 'n'), 1, 1, 1, 1));
    ASSERT_TRUE(map.LoadHeader(stream));
    EXPECT_EQ(map.GetMapName(), std::string(255, 'n'));

    // A longer name is cut when written, so the size fields after it stay intact.
    maptest::fill(stream, maptest::headerBytes(1, std::string(400, 'n'), 3, 2, 16, 16));
    // The same map and stream are used again, so this also needs the second load to replace what
    // the first one left.
    ASSERT_TRUE(map.LoadHeader(stream));
    EXPECT_EQ(map.GetMapName(), std::string(255, 'n'));
    EXPECT_EQ(map.GetTileColNum(), 3u);

    // An unterminated name field read from a file ends at the field's end.
    std::string bytes = maptest::headerBytes(1, "", 3, 2, 16, 16);
    // Bytes 4 to 259 of the second block are the whole name field. Filling all 256 leaves no zero
    // byte, so only the field's length can stop the reader.
    std::fill(bytes.begin() + 324 + 4, bytes.begin() + 324 + 260, 'x');
    maptest::fill(stream, bytes);
    ASSERT_TRUE(map.LoadHeader(stream));
    EXPECT_EQ(map.GetMapName(), std::string(256, 'x'));
}

TEST(MapHeader, ZeroTileSizeGivesZeroTilesInsteadOfDividing) {
    Map map;
    // The first two arguments are pixels and the last two the tile size. An integer division by
    // zero would be undefined, so both counts have to come out as 0 without it.
    map.SetMapSizeNew(640, 256, 0, 0);
    EXPECT_EQ(map.GetTileColNum(), 0u);
    EXPECT_EQ(map.GetTileRowNum(), 0u);
    MemoryStream stream;
    maptest::openForWriting(stream);
    EXPECT_TRUE(map.SaveHeader(stream));
    // Both blocks are written in full even for a map without tiles: 324 + 536 = 860 bytes.
    EXPECT_EQ(stream.GetSize(), 324 + 536);
}

TEST(MapView, CenterIsClampedToTheMap) {
    struct Case {
        unsigned mapWidth, x, expected;
    };
    // The view is 960 wide, so the centre's bounds are 480 and the map width less 480. At width
    // 2000, 1900 drops to 1520. At width 600 the upper bound is 120, below the lower one; x = 5000
    // still ends at 480, so the lower bound has the last word. At width 400 the upper bound would
    // be negative, which an unsigned value cannot hold, and 5000 passes through.
    const Case cases[] = {
        {2000, 100, 480}, {2000, 1900, 1520}, {2000, 1000, 1000},
        {600, 100, 480},  {600, 5000, 480},   // narrower than the view: every x ends at half the view
        {400, 100, 480},  {400, 5000, 5000},  // narrower than half the view: only the lower bound applies
    };
    for (const Case& c : cases) {
        Map map;
        map.SetMapSizeNew(c.mapWidth, 2000, 32, 32);
        // The size goes in before the centre because clamping uses half of it. The height plays no
        // part here: 1000 lies well inside 320 to 1680.
        map.SetViewSize(960, 640);
        map.SetViewCenter(c.x, 1000);
        EXPECT_EQ(map.GetViewCenterX(), c.expected) << "map " << c.mapWidth << " x " << c.x;
        EXPECT_EQ(map.GetViewBeginX(), c.expected - 480);
    }
}

TEST(MapView, NewSizeReachesTheLayersOnlyWithAnEffectiveCenterMove) {
    Map map;
    map.SetMapSizeNew(4000, 4000, 32, 32);
    map.SetViewSize(960, 640);
    map.SetViewCenter(1000, 1000);
    // The map takes ownership of the layer; the raw pointer is kept only to read its records and
    // must not outlive the map.
    auto* layer = static_cast<ViewLayer*>(map.AddLayer(std::make_unique<ViewLayer>(), -1));
    // Drops whatever adding the layer recorded, so the counts below start from zero.
    layer->sizes.clear();

    map.SetViewSize(800, 600);
    // The centre is already (1000, 1000), so this call moves nothing and the new size stays
    // unannounced.
    map.SetViewCenter(1000, 1000);
    EXPECT_TRUE(layer->sizes.empty());

    // Begin (100, 100) plus half of 800 x 600 gives the centre (500, 400). That is a real move, so
    // the pending size goes out with it, once.
    map.SetViewBegin(100, 100);
    ASSERT_EQ(layer->sizes.size(), 1u);
    EXPECT_EQ(layer->sizes[0], std::make_pair(800, 600));
    EXPECT_EQ(layer->centers.back(), std::make_pair(500, 400));
}

TEST(MapLayers, DefaultNamesAndIdsTakeTheSmallestFreeNumber) {
    Map map;
    cmap::Background* first = map.AddTileLayer(-1);
    cmap::Background* second = map.AddTileLayer(-1);
    EXPECT_EQ(first->GetName(), "tile_layer_1");
    EXPECT_EQ(second->GetName(), "tile_layer_2");
    EXPECT_EQ(map.AddAdornmentLayer(-1)->GetName(), "adornment_layer_1");
    // Renaming frees "tile_layer_1", and the next tile layer takes that name again instead of
    // "tile_layer_3".
    first->SetName("ground");
    EXPECT_EQ(map.AddTileLayer(0)->GetName(), "tile_layer_1");
    EXPECT_EQ(map.GetLayerIndexByName("tile_layer_1"), 0);
    EXPECT_EQ(map.GetLayerIndexByName("missing"), -1);

    Map ids;
    // Leaves a gap at 3, which a new id has to fill rather than continuing from 4.
    for (int id : {1, 2, 4}) ids.AddAdornmentLayer(-1)->SetLayerID(id);
    EXPECT_EQ(ids.GetLayerNewID(), 3);
    // Ids are independent of positions: id 4 belongs to the third layer, index 2.
    EXPECT_EQ(ids.GetLayerByID(4), ids.GetLayer(2));
}

TEST(MapLayers, InsertIndexClampsAndTheLastTileLayerIsCurrent) {
    Map map;
    cmap::Background* a = map.AddTileLayer(-1);
    cmap::ElemGroup* b = map.AddAdornmentLayer(99);
    // -1 and an index past the end both append, while 0 inserts in front, so the list becomes c,
    // a, b.
    cmap::Background* c = map.AddTileLayer(0);
    EXPECT_EQ(map.GetLayer(0), c);
    EXPECT_EQ(map.GetLayer(1), a);
    EXPECT_EQ(map.GetLayer(2), b);
    // Current means added last, not last in the list: c sits at index 0.
    EXPECT_EQ(map.GetCurrentTileLayer(), c);

    // The caller owns the meta layer, so the count stays at 3. Its id still avoids those of the
    // listed layers, 1 to 3, and becomes 4.
    std::unique_ptr<cmap::MetaLayer> meta = map.AddMetaLayer();
    EXPECT_EQ(map.GetLayerCount(), 3);
    EXPECT_EQ(meta->GetLayerID(), 4);

    map.DelLayerByName(a->GetName());  // tile layers stay
    EXPECT_EQ(map.GetLayerCount(), 3);
    map.DelLayerByName(b->GetName());
    EXPECT_EQ(map.GetLayerCount(), 2);

    // Unlike deletion by name, this removes tile layers too, and the current tile layer is reset
    // to null with them.
    map.DelAllLayers();
    EXPECT_EQ(map.GetLayerCount(), 0);
    EXPECT_EQ(map.GetCurrentTileLayer(), nullptr);
}

TEST(MapLayers, DrawOrderNumbersFollowWhatEachKindTakes) {
    FakeRender render;
    Map map;
    // The renderer is given before any layer is added, so each show is created as its layer goes
    // in.
    map.Init(&render);
    map.AddTileLayer(-1);                           // takes 0, 1
    cmap::ElemGroup* trees = map.AddAdornmentLayer(-1);  // takes 2, 3, 4
    map.AddTileLayer(-1);                           // takes 5, 6
    map.AddMetaLayer();                             // not listed, no show
    EXPECT_EQ(render.manager.calls, (std::vector<std::string>{"background 0", "sprite 2", "background 5"}));

    // Deleting renumbers every remaining layer from the deleted layer's base on.
    render.manager.calls.clear();
    map.DelLayerByName(trees->GetName());
    // The deleted layer's base is 2, so the two tile layers get 2 and 4, even though the first one
    // had 0. Numbers 0 and 1 stay free until ResetLayersShow counts from 0 again.
    EXPECT_EQ(render.manager.calls, (std::vector<std::string>{"destroy sprite", "destroy background", "background 2",
                                                              "destroy background", "background 4"}));

    render.manager.calls.clear();
    map.ResetLayersShow();
    EXPECT_EQ(map.GetLayer(0)->GetDrawOrder(), 0);
    EXPECT_EQ(map.GetLayer(1)->GetDrawOrder(), 2);

    map.Render();
    // One Render call draws once through the manager, not once per layer.
    EXPECT_EQ(render.manager.renders, 1);
}

TEST(MapLayers, WithoutARendererLayersStillTakeTheirNumbers) {
    Map map;
    // Without Init no show can be made, yet a tile layer still uses up two numbers and an
    // adornment layer three: 0, then 2, then 5.
    EXPECT_EQ(map.AddTileLayer(-1)->GetDrawOrder(), 0);
    EXPECT_EQ(map.AddAdornmentLayer(-1)->GetDrawOrder(), 2);
    EXPECT_EQ(map.AddTileLayer(-1)->GetDrawOrder(), 5);
    // There is nothing to draw with, so the call only has to return without touching a renderer.
    map.Render();
}
