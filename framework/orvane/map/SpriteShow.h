// A list of sprite cells (adornment layers) drawn from the top of the map down, so lower things
// overlap higher ones. Cells come from and go back to the shared pool of SpriteShowCell.
#pragma once

#include <memory>
#include <vector>

#include "framework/orvane/map/SpriteShowCell.h"
#include "framework/orvane/map/iSpriteShow.h"

namespace cmap {


class SpriteShow : public iSpriteShow {
public:
    SpriteShow() = default;
    // Clears the show and empties the shared pools and texture table.
    ~SpriteShow() override;
    SpriteShow(const SpriteShow&) = delete;
    SpriteShow& operator=(const SpriteShow&) = delete;

    // Stored only: cells draw in map pixels.
    void SetViewbegin(int x, int y) override;
    iSpriteShowCell* CreateCell() override;
    // A cell this show does not hold is left alone (log line).
    void Release(iSpriteShowCell* cell) override;
    // Sorts the cells by y (stable) when a position changed, then draws them in list order.
    void Render() override;
    // Deletes every cell (not pooled).
    void Clear() override;

    void SetOrderChanged() { m_orderChanged = true; }
    size_t GetCellCount() const { return m_cells.size(); }

private:
    std::vector<std::unique_ptr<SpriteShowCell>> m_cells;
    int m_viewX = 0;
    int m_viewY = 0;
    bool m_orderChanged = false;
};

}  // namespace cmap
