// The tile layer: a grid of cells, each naming the pictures that paint it. Cells under the view
// (plus a margin) get entries in the layer's background show when a renderer is attached.
#pragma once

#include "framework/orvane/map/CellGroup.h"
#include "framework/orvane/map/ImageIdList.h"

namespace cmap {

// 24 bytes: a million-cell layer holds about two and a half times its file bytes.
struct BackgroundCell {
    // column + row x column count once a picture was set; -1 for a cell without picture.
    int cellIndex = -1;
    int flag = 0;
    // Distinct, non-zero, in file order; only the first is drawn.
    ImageIdList imageIds;
};

class Background : public CellGroup<BackgroundCell> {
public:
    Background();

    bool Load(iStream& stream) override;
    bool Save(iStream& stream) const override;
    void Render() override;
    void SetIsVisible(bool visible) override;
    void gatherImageIds(int x, int y, int w, int h, std::set<int>& ids) override;

    virtual void SetCellImage(int imageId, int flag, int col, int row);
    virtual void SetCellFlag(int flag, int col, int row);

protected:
    // The show holds exactly the cells of the build range.
    void InternalBuildBuf(int firstCol, int colCount, int firstRow, int rowCount) override;
    void InternalBuildCellBuf(int x, int y, BackgroundCell& record) override;
};

}  // namespace cmap
