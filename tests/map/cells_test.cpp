// Cell grids: the pixel-span-to-cells rule, the render pass, tile cells and the mask.
#include <gtest/gtest.h>

#include "framework/orvane/map/Background.h"
#include "framework/orvane/map/CellGroup.h"
#include "framework/orvane/map/ImageIdList.h"
#include "framework/orvane/map/Mask.h"
#include "tests/map/FakeRender.h"
#include "tests/map/MapBytes.h"
#include "tests/support/LogCapture.h"

namespace {

struct Counted {
    // Not zero, so a record put back to its default can be told from one that was only zeroed.
    int value = 7;
};

// Records every build request of the generic pass.
class CountingGrid : public cmap::CellGroup<Counted> {
public:
    CountingGrid() : CellGroup(kMetaLayer) {}
    void Render() override { InternalRender(); }
    bool Load(iStream&) override { return false; }
    bool Save(iStream&) const override { return false; }
    std::vector<cmap::CellRange> builds;
    int cellsBuilt = 0;

protected:
    // Notes the request, then hands it to the base version, which makes the per-cell calls counted
    // below; without that call cellsBuilt would stay 0. The arguments pair each first index with
    // its count, while CellRange takes both first indices before both counts.
    void InternalBuildBuf(int firstCol, int colCount, int firstRow, int rowCount) override {
        builds.push_back({firstCol, firstRow, colCount, rowCount});
        CellGroup::InternalBuildBuf(firstCol, colCount, firstRow, rowCount);
    }
    void InternalBuildCellBuf(int, int, Counted&) override { ++cellsBuilt; }
};

}  // namespace

TEST(GetViewInfo, MapsAPixelSpanOntoCells) {
    struct Case {
        int cellSize, begin, length;
        bool covers;
        int first, count;
    };
    // A span stops just before begin + length. At cell size 64, pixels 128 to 255 fill cells 2 and
    // 3, while the same length from 130 ends at 257 and reaches cell 4, giving 3. A begin below 0
    // is cut: -100 with length 300 ends at 199, so cells 0 to 3. In the last case begin + length
    // does not fit in an int.
    const Case cases[] = {
        {128, 100, 300, true, 0, 4},   {64, -100, 300, true, 0, 4}, {64, 128, 128, true, 2, 2},
        {64, 130, 128, true, 2, 3},    {256, 744, 1728, true, 2, 8}, {256, 744, 1152, true, 2, 6},
        {64, -300, 200, false, -1, -1}, {64, 10, 0, false, -1, -1},  {0, 0, 100, false, -1, -1},
        {-64, 0, 100, false, -1, -1},   {1, 2147483000, 2147483000, true, 2147483000, 2147483000},
    };
    for (const Case& c : cases) {
        int first = -1, count = -1;
        EXPECT_EQ(cmap::GetViewInfo(c.cellSize, c.begin, c.length, first, count), c.covers)
            << c.cellSize << " " << c.begin << " " << c.length;
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(count, c.count);
    }
}

TEST(CellGroup, RebuildsOnlyWhenTheRangesChange) {
    CountingGrid grid;
    grid.SetCellWHAndNum(128, 128, 20, 20);
    grid.SetViewSize(960, 640);
    grid.SetViewCenter(1000, 1000);
    grid.Render();
    ASSERT_EQ(grid.builds.size(), 1u);
    // Build range: from half a cell before the view's top-left corner to its bottom-right.
    EXPECT_EQ(grid.builds[0], (cmap::CellRange{3, 4, 9, 7}));
    // The view runs from (520, 680) to (1480, 1320). Divided by 128, that is columns 4 to 11 and
    // rows 5 to 10. The build range starts 64 pixels earlier, at (456, 616), which adds column 3
    // and row 4.
    EXPECT_EQ(grid.GetVisibleRange(), (cmap::CellRange{4, 5, 8, 6}));
    EXPECT_EQ(grid.cellsBuilt, 9 * 7);
    EXPECT_FALSE(grid.IsDirty());

    // The left edge goes from 520 to 523 and the top from 680 to 682. No edge crosses into another
    // cell, so the ranges stay equal and no build follows.
    grid.SetViewCenter(1003, 1002);
    grid.Render();
    EXPECT_EQ(grid.builds.size(), 1u);

    grid.SetViewCenter(1200, 1000);
    grid.Render();
    EXPECT_EQ(grid.builds.size(), 2u);

    // Near the grid's far corner the ranges are clipped to it.
    grid.SetViewCenter(2500, 2500);
    grid.Render();
    // Building starts at (1956, 2116), in column 15 and row 16. The last index is 19 both ways,
    // which leaves 5 columns and 4 rows.
    EXPECT_EQ(grid.builds.back(), (cmap::CellRange{15, 16, 5, 4}));
}

TEST(CellGroup, EmptyGridOrZeroCellSizeDoesNothingAndStaysDirty) {
    CountingGrid grid;
    grid.SetViewSize(960, 640);
    grid.Render();
    grid.SetCellWHAndNum(0, 128, 4, 4);
    grid.Render();
    EXPECT_TRUE(grid.builds.empty());
    EXPECT_TRUE(grid.IsDirty());
}

TEST(CellGroup, CellsOutsideTheGridHaveNoRecordAndClearingResetsRecords) {
    CountingGrid grid;
    // The counts come first here and the cell size second, the reverse of SetCellWHAndNum: 3
    // columns of 16 pixels make the width of 48.
    grid.SetCellWHAndMapSize(3, 2, 16, 16);
    EXPECT_EQ(grid.GetTotalWidth(), 48);
    EXPECT_EQ(grid.GetTotalHeight(), 32);
    for (auto cell : {std::make_pair(-1, 0), {0, -1}, {3, 0}, {0, 2}}) EXPECT_EQ(grid.GetCellInfo(cell.first, cell.second), nullptr);
    ASSERT_NE(grid.GetCellInfo(2, 1), nullptr);
    grid.GetCellInfo(2, 1)->value = 1;
    grid.GetCellInfo(0, 0)->value = 1;
    grid.ClearCell(2, 1);
    EXPECT_EQ(grid.GetCellInfo(2, 1)->value, 7);
    EXPECT_EQ(grid.GetCellInfo(0, 0)->value, 1);
    grid.Destory();
    EXPECT_EQ(grid.GetCellInfo(0, 0), nullptr);
}

TEST(Background, CellsTakeDistinctPicturesAndOnlyPicturedCellsAreDrawn) {
    kvtest::LogCapture log;
    maptest::FakeRender render;
    cmap::Background layer;
    layer.SetRender(&render);
    layer.CreateShow(0);
    layer.SetCellWHAndNum(256, 256, 4, 3);
    layer.SetCellImage(10001, 5, 1, 0);
    layer.SetCellImage(10001, 5, 1, 0);  // already there
    layer.SetCellImage(10002, 5, 1, 0);
    layer.SetCellImage(0, 0, 2, 0);      // index, but no picture
    EXPECT_EQ(layer.GetCellInfo(1, 0)->imageIds, (std::vector<int>{10001, 10002}));
    EXPECT_EQ(layer.GetCellInfo(1, 0)->cellIndex, 1);
    EXPECT_EQ(layer.GetCellInfo(2, 0)->cellIndex, 2);
    EXPECT_TRUE(layer.GetCellInfo(2, 0)->imageIds.empty());
    EXPECT_EQ(layer.GetCellInfo(3, 2)->cellIndex, -1);

    log.clear();
    layer.SetViewSize(960, 640);
    layer.SetViewCenter(480, 320);
    layer.Render();
    const auto& entries = render.manager.backgrounds.at(0)->entries;
    // Cell (1, 0) holds two pictures but makes one entry, keyed by its cell index 1, with the
    // first picture's id and x = 1 * 256.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at(1).imageId, 10001);
    EXPECT_EQ(entries.at(1).x, 256);
    EXPECT_EQ(entries.at(1).flag, 5);
    // Cell (2, 0) has an index but no picture, so the pass reports it and adds no entry.
    EXPECT_TRUE(log.has("Background::backgroudLoadCell is null, beginX:2, beginY:0"));

    layer.SetIsVisible(false);
    EXPECT_TRUE(render.manager.backgrounds.at(0)->entries.empty());
}

// The first id is held inline and later ones move to a block that doubles: every size across those
// steps must keep its ids, in order, through copies and appends to the copy.
TEST(ImageIdList, KeepsItsIdsInOrderAcrossGrowthAndCopies) {
    for (int count : {0, 1, 2, 3, 4, 5, 8, 9, 17}) {
        cmap::ImageIdList list;
        std::vector<int> expected;
        for (int i = 0; i < count; ++i) {
            list.push_back(100 + i);
            expected.push_back(100 + i);
        }
        EXPECT_TRUE(list == expected) << count;
        cmap::ImageIdList copy(list);
        copy.push_back(-1);
        expected.push_back(-1);
        EXPECT_TRUE(copy == expected) << count;
        expected.pop_back();
        EXPECT_TRUE(list == expected) << count << ": the copy shares nothing";
        // The target holds one id more than the source, so assignment must also drop the extra -1.
        copy = list;
        EXPECT_TRUE(copy == list) << count;
    }
}

TEST(Mask, ReadsAPackedGridAndAnswersByCell) {
    cmap::Mask mask;
    std::string cells(50, '\0');
    // Cells are stored row by row: index 34 is column 4 of row 3. The later query for (3, 4) would
    // catch swapped coordinates.
    cells[3 * 10 + 4] = 1;
    MemoryStream stream;
    maptest::packedGrid(stream, 10, 5, 50, cells);
    mask.ReloadMask(stream);
    EXPECT_TRUE(mask.IsMask(4, 3));
    EXPECT_FALSE(mask.IsMask(3, 4));
    EXPECT_FALSE(mask.IsMask(10, 0));
    EXPECT_FALSE(mask.IsMask(0, 5));
    EXPECT_FALSE(mask.IsMask(-1, 0));
    EXPECT_TRUE(mask.IsValid(9, 4));
}

TEST(Mask, AGridThatDoesNotAddUpLeavesTheMaskEmpty) {
    struct Case {
        const char* what;
        int width, height, count;
        size_t bytes;
    };
    // Some sizes pass a careless check: -10 * -5 is 50, matching both count and bytes, and 65536 *
    // 65536 is 2^32, which wraps to 0 in 32 bits and so matches a count of 0.
    const Case cases[] = {
        {"count is not width x height", 10, 5, 40, 50},
        {"bytes missing", 10, 5, 50, 20},
        {"zero width", 0, 5, 0, 0},
        {"negative sizes", -10, -5, 50, 50},
        {"product overflows an int", 65536, 65536, 0, 0},
        {"count larger than the stream", 1000, 1000, 1000000, 10},
    };
    for (const Case& c : cases) {
        kvtest::LogCapture log;
        cmap::Mask mask;
        MemoryStream good;
        maptest::packedGrid(good, 2, 1, 2, std::string(2, '\1'));
        // A valid mask is loaded first, so the empty result below shows that a failed reload
        // discards the old cells.
        mask.ReloadMask(good);
        ASSERT_TRUE(mask.IsMask(0, 0));
        MemoryStream bad;
        maptest::packedGrid(bad, c.width, c.height, c.count, std::string(c.bytes, '\1'));
        mask.ReloadMask(bad);
        EXPECT_FALSE(mask.IsMask(0, 0)) << c.what;
        EXPECT_EQ(mask.GetByteCount(), 0) << c.what;
        EXPECT_TRUE(log.contains("Mask::ReloadMask")) << c.what;
    }
}
