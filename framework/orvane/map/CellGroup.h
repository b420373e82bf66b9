// A layer cut into a regular grid of equal cells, one record per cell. It works out which cells lie
// under the view window and which must be prepared, and builds them when that changes.
#pragma once

#include <algorithm>
#include <climits>
#include <vector>

#include "framework/orvane/map/Layer.h"
#include "framework/orvane/map/iShowManager.h"

namespace cmap {

// Maps the pixel span [begin, begin + length) onto cells of cellSize pixels: the cell holding its
// first pixel and how many cells reach its last. False (outputs untouched) for an empty span or a
// cell size that is not positive.
bool GetViewInfo(int cellSize, int begin, int length, int& first, int& count);

// A range of cells: first column and row, column and row counts.
struct CellRange {
    int firstCol = 0;
    int firstRow = 0;
    int colCount = 0;
    int rowCount = 0;

    bool operator==(const CellRange& o) const {
        return firstCol == o.firstCol && firstRow == o.firstRow && colCount == o.colCount && rowCount == o.rowCount;
    }
    bool operator!=(const CellRange& o) const { return !(*this == o); }
};

// A cell layer draws through a background show (when a renderer is attached) and takes two
// draw-order numbers.
template <typename Record>
class CellGroup : public Layer {
public:
    ~CellGroup() override { DestroyShow(); }

    int CreateShow(int order) override {
        DestroyShow();
        m_drawOrder = order;
        if (iShowManager* manager = ShowManager()) m_show = manager->CreateBackground(order);
        m_dirty = true;
        return 2;
    }
    void DestroyShow() override {
        iShowManager* manager = ShowManager();
        if (manager != nullptr && m_show != nullptr) manager->DestroyBackground(m_show);
        m_show = nullptr;
    }
    iBackgroundShow* GetShow() const { return m_show; }

    void SetCellWHAndNum(int cellWidth, int cellHeight, int cols, int rows) {
        m_cellWidth = cellWidth;
        m_cellHeight = cellHeight;
        m_cols = cols;
        m_rows = rows;
        m_totalWidth = static_cast<int>(static_cast<long long>(cols) * cellWidth);
        m_totalHeight = static_cast<int>(static_cast<long long>(rows) * cellHeight);
        ReleaseBuf();
        CreateBuf();
        m_dirty = true;
    }
    void SetCellWHAndMapSize(int cols, int rows, int cellWidth, int cellHeight) {
        SetCellWHAndNum(cellWidth, cellHeight, cols, rows);
    }

    Record* GetCellInfo(int col, int row) { return HasCell(col, row) ? &m_cells[Index(col, row)] : nullptr; }
    const Record* GetCellInfo(int col, int row) const {
        return HasCell(col, row) ? &m_cells[Index(col, row)] : nullptr;
    }

    void ClearCell(int col, int row) {
        Record* record = GetCellInfo(col, row);
        if (record == nullptr) return;
        InternalClearCell(*record);
        *record = Record();
    }
    void ClearAllCell() {
        if (m_cells.empty()) return;
        PreClearAllCell();
        for (Record& record : m_cells) InternalClearCell(record);
        for (Record& record : m_cells) record = Record();
    }

    void Destory() override {
        ClearAllCell();
        ReleaseBuf();
    }
    void SetViewCenter(int x, int y) override {
        if (x == m_viewCenterX && y == m_viewCenterY) return;
        m_viewCenterX = x;
        m_viewCenterY = y;
        m_dirty = true;
    }
    void SetViewSize(int w, int h) override {
        if (w == m_viewWidth && h == m_viewHeight) return;
        m_viewWidth = w;
        m_viewHeight = h;
        m_halfViewWidth = static_cast<int>(w * 0.5);
        m_halfViewHeight = static_cast<int>(h * 0.5);
        m_dirty = true;
    }

    bool GetVisibleInfoX(int& begin, int& first, int& count) const {
        begin = ClampToInt(static_cast<long long>(m_viewCenterX) - m_halfViewWidth);
        GetViewInfo(m_cellWidth, begin, m_viewWidth, first, count);
        return true;
    }
    bool GetVisibleInfoY(int& begin, int& first, int& count) const {
        begin = ClampToInt(static_cast<long long>(m_viewCenterY) - m_halfViewHeight);
        GetViewInfo(m_cellHeight, begin, m_viewHeight, first, count);
        return true;
    }

    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }
    int GetColNum() const { return m_cols; }
    int GetRowNum() const { return m_rows; }
    int GetTotalWidth() const { return m_totalWidth; }
    int GetTotalHeight() const { return m_totalHeight; }
    bool IsDirty() const { return m_dirty; }
    const CellRange& GetVisibleRange() const { return m_visibleRange; }
    const CellRange& GetBuildRange() const { return m_buildRange; }

protected:
    explicit CellGroup(int layerType) : Layer(layerType) {}

    // The generic pass: builds the cells from half a cell before the view's left and top edges to
    // its right and bottom edges, only when the visible or the build range changed.
    virtual void InternalRender() {
        if (!m_dirty || m_cols <= 0 || m_rows <= 0 || m_cellWidth <= 0 || m_cellHeight <= 0) return;
        CellRange visible;
        int beginX = 0;
        int beginY = 0;
        GetVisibleInfoX(beginX, visible.firstCol, visible.colCount);
        GetVisibleInfoY(beginY, visible.firstRow, visible.rowCount);
        ClipToGrid(visible);
        CellRange build;
        GetViewInfo(m_cellWidth, ClampToInt(static_cast<long long>(beginX) - m_cellWidth / 2),
                    ClampToInt(static_cast<long long>(m_viewWidth) + m_cellWidth / 2), build.firstCol, build.colCount);
        GetViewInfo(m_cellHeight, ClampToInt(static_cast<long long>(beginY) - m_cellHeight / 2),
                    ClampToInt(static_cast<long long>(m_viewHeight) + m_cellHeight / 2), build.firstRow,
                    build.rowCount);
        ClipToGrid(build);
        if (visible != m_visibleRange || build != m_buildRange) {
            m_visibleRange = visible;
            InternalBuildBuf(build.firstCol, build.colCount, build.firstRow, build.rowCount);
            m_buildRange = build;
        }
        m_dirty = false;
    }
    virtual void InternalBuildBuf(int firstCol, int colCount, int firstRow, int rowCount) {
        if (m_cells.empty()) return;
        for (long long r = firstRow; r < static_cast<long long>(firstRow) + rowCount; ++r) {
            for (long long c = firstCol; c < static_cast<long long>(firstCol) + colCount; ++c) {
                if (Record* record = GetCellInfo(static_cast<int>(c), static_cast<int>(r)))
                    InternalBuildCellBuf(ClampToInt(c * m_cellWidth), ClampToInt(r * m_cellHeight), *record);
            }
        }
    }
    // x and y are the cell's top-left corner in pixels.
    virtual void InternalBuildCellBuf(int x, int y, Record& record) = 0;
    virtual void InternalClearCell(Record&) {}
    virtual void PreClearAllCell() {}
    virtual void CreateBuf() {
        if (m_cols > 0 && m_rows > 0) m_cells.assign(static_cast<size_t>(m_cols) * static_cast<size_t>(m_rows), Record());
    }
    virtual void ReleaseBuf() { std::vector<Record>().swap(m_cells); }

    bool HasCell(int col, int row) const { return col >= 0 && row >= 0 && col < m_cols && row < m_rows && !m_cells.empty(); }
    size_t Index(int col, int row) const { return static_cast<size_t>(row) * static_cast<size_t>(m_cols) + col; }

    iBackgroundShow* m_show = nullptr;  // owned by the show manager
    std::vector<Record> m_cells;
    int m_totalWidth = 0;
    int m_totalHeight = 0;
    int m_cols = 0;
    int m_rows = 0;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_viewCenterX = 0;
    int m_viewCenterY = 0;
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    int m_halfViewWidth = 0;
    int m_halfViewHeight = 0;
    bool m_dirty = true;
    CellRange m_visibleRange;
    CellRange m_buildRange;

    // View positions come from outside; the pixel arithmetic saturates instead of overflowing.
    static int ClampToInt(long long v) { return v > INT_MAX ? INT_MAX : (v < INT_MIN ? INT_MIN : static_cast<int>(v)); }

    void ClipToGrid(CellRange& range) const {
        range.colCount = Clip(range.firstCol, range.colCount, m_cols);
        range.rowCount = Clip(range.firstRow, range.rowCount, m_rows);
    }
private:
    static int Clip(int first, int count, int total) {
        return static_cast<int>(std::max(0LL, std::min<long long>(count, static_cast<long long>(total) - first)));
    }
};

}  // namespace cmap
