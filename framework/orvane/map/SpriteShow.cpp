/*
 * Holds the sprite cells of one show and draws them by ascending y. Cells come from the
 * process-wide pool; Release sends a cell back there, while Clear deletes the cells outright. A
 * cell's SetPos raises the dirty flag through its owner pointer, and the next Render sorts once
 * however many cells moved.
 */
#include "framework/orvane/map/SpriteShow.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "framework/orvane/map/SpriteShowCell.h"

namespace cmap {

SpriteShow::~SpriteShow() {
    Clear();
    // The caches are shared, so other shows also lose their pooled cells; pictures they still draw
    // hold their own texture references.
    SpriteShowCell::PurgeCaches();
}

void SpriteShow::SetViewbegin(int x, int y) {
    m_viewX = x;
    m_viewY = y;
}

iSpriteShowCell* SpriteShow::CreateCell() {
    m_cells.push_back(SpriteShowCell::TakeCell());
    SpriteShowCell* cell = m_cells.back().get();
    cell->SetOwner(this);
    // The cell is appended at the end, whatever its y, so the list may be out of order.
    m_orderChanged = true;
    return cell;
}

void SpriteShow::Release(iSpriteShowCell* cell) {
    auto it = std::find_if(m_cells.begin(), m_cells.end(), [&](const auto& c) { return c.get() == cell; });
    if (it == m_cells.end()) {
        engine::log("SpriteShow: a cell it does not hold was not released");
        return;
    }
    // Taken out of the list first, or the erase would delete the cell instead of letting it be
    // pooled.
    std::unique_ptr<SpriteShowCell> released = std::move(*it);
    m_cells.erase(it);
    SpriteShowCell::PoolCell(std::move(released));
}

void SpriteShow::Render() {
    if (m_orderChanged) {
        std::stable_sort(m_cells.begin(), m_cells.end(),
                         [](const auto& a, const auto& b) { return a->GetY() < b->GetY(); });
        m_orderChanged = false;
    }
    for (auto& cell : m_cells) cell->Render();
}

void SpriteShow::Clear() { m_cells.clear(); }

}  // namespace cmap
