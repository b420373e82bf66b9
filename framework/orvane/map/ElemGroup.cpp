/*
 * Holds placed pictures and gives a drawing cell to those near the view. The setters only store
 * values and mark a change; Render then runs CheckPossibleListRender, which remembers a rectangle
 * wider than the view and walks the elements only when the view has left it. Load fills the list
 * through AddElem. Load and the teardown of a show empty the remembered rectangle, so that the
 * next visible pass tests the whole list again.
 */
#include "framework/orvane/map/ElemGroup.h"

#include <cstdint>

#include "engine/base/Log.h"
#include "framework/orvane/map/MapRecordReader.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/map/iShowManager.h"
#include "framework/orvane/map/iSpriteShow.h"
#include "framework/orvane/map/iSpriteShowCell.h"
#include "framework/orvane/stream/BinaryWriterNet.h"
#include "framework/orvane/stream/iStream.h"

namespace cmap {

namespace {

// Size of one element record, nine four-byte integers. It must change together with the reads in
// Load and the writes in Save.
constexpr int64_t kElemBytes = 9 * 4;

// Adds in 64 bits so that edges near the int limits do not overflow; clampInt then brings the sum
// back into range. 2147483600 + 128 gives 2147483728, which clamps to 2147483647.
int64_t wideAdd(int a, int b) { return static_cast<int64_t>(a) + b; }

int clampInt(int64_t v) {
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<int>(v));
}

}  // namespace

ElemGroup::ElemGroup() : Layer(kAdornmentLayer) {}

// DestroyShow leaves m_show null, so ClearAll then drops the elements without releasing cells into
// a show that is gone.
ElemGroup::~ElemGroup() {
    DestroyShow();
    ClearAll();
}

bool ElemGroup::loadAdornmentGroup(iStream& stream) {
    const int start = stream.GetPosition();
    int64_t count = 0;
    {
        MapRecordReader reader(stream);
        // Type, id and name are read only to reach the count behind them.
        reader.Char();
        reader.Short();
        std::string name;
        reader.String(name);
        count = reader.UInt();
        // -1 keeps a damaged head apart from an empty layer: it passes the zero test below, so the
        // stream is rewound and the result is true.
        if (!reader.Ok()) count = -1;
    }
    if (count == 0) return false;
    stream.Seek(start, iStream::Begin);
    return true;
}

void ElemGroup::Destory() { ClearAll(); }

void ElemGroup::Render() {
    if (m_viewChanged || m_elemsChanged) CheckPossibleListRender();
    m_viewChanged = false;
    m_elemsChanged = false;
}

void ElemGroup::SetViewSize(int w, int h) {
    m_halfViewWidth = static_cast<int>(w * 0.5);
    m_halfViewHeight = static_cast<int>(h * 0.5);
    m_viewChanged = true;
}

void ElemGroup::SetViewCenter(int x, int y) {
    if (x == m_viewCenterX && y == m_viewCenterY) return;
    m_viewCenterX = x;
    m_viewCenterY = y;
    m_viewChanged = true;
}

int ElemGroup::CreateShow(int order) {
    // The old show goes first: its elements forget their cells and the remembered rectangle is
    // emptied, so the next visible pass takes cells from the new show.
    DestroyShow();
    m_drawOrder = order;
    if (iShowManager* manager = ShowManager()) m_show = manager->CreateSprite(order);
    m_viewChanged = true;
    return 3;
}

void ElemGroup::DestroyShow() {
    iShowManager* manager = ShowManager();
    if (manager != nullptr && m_show != nullptr) {
        // The show frees its cells; the elements must forget them.
        for (auto& elem : m_elems) {
            elem->m_cell = nullptr;
            elem->SetDrawn(false);
        }
        manager->DestroySprite(m_show);
        // No view fits inside this rectangle, as it would need a left edge of at least 0 and a
        // right edge of at most -1. The next pass therefore cannot return early.
        m_possibleRect = IntRect(0, 0, -1, -1);
    }
    m_show = nullptr;
}

bool ElemGroup::Load(iStream& stream) {
    // The old elements go before anything is read, so a refused record leaves the layer without
    // elements.
    ClearAll();
    MapRecordReader reader(stream);
    if (!LoadHead(reader)) {
        engine::log("ElemGroup::Load: layer head cut short");
        return false;
    }
    const int64_t count = reader.UInt();
    // Checked before reserve, so that a damaged count cannot ask for a huge allocation. With 100
    // bytes left, 100 / 36 allows 2 elements and a count of 3 is refused.
    if (!reader.Ok() || count > reader.Remaining() / kElemBytes) {
        engine::log("ElemGroup::Load: layer %d: %lld elements do not fit in %lld bytes", m_layerId,
                    static_cast<long long>(count), static_cast<long long>(reader.Remaining()));
        return false;
    }
    m_elems.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        AdornmentElem elem;
        elem.m_imageId = reader.Int();
        elem.m_drawType = reader.Int();
        elem.m_scaleFlag = reader.Int();
        elem.m_basisX = reader.Int();
        elem.m_basisY = reader.Int();
        elem.m_posX = reader.Int();
        elem.m_posY = reader.Int();
        elem.m_width = reader.Int();
        elem.m_height = reader.Int();
        // Tested only after all nine values are read, so that skipping an element leaves the
        // stream at the start of the next.
        if (m_images != nullptr && !m_images->checkStaticImagePath(elem.m_imageId)) continue;
        AddElem(elem);
    }
    m_possibleRect = IntRect(0, 0, -1, -1);
    m_viewChanged = true;
    m_elemsChanged = true;
    return true;
}

bool ElemGroup::Save(iStream& stream) const {
    BinaryWriterNet writer;
    writer.SetStream(&stream, false);
    if (!writer.Open()) return false;
    SaveHead(writer);
    // Counts the elements held now; those Load dropped are missing from the saved record.
    writer.WriteUInt(static_cast<unsigned int>(m_elems.size()));
    for (const auto& elem : m_elems) {
        for (int v : {elem->m_imageId, elem->m_drawType, elem->m_scaleFlag, elem->m_basisX, elem->m_basisY,
                      elem->m_posX, elem->m_posY, elem->m_width, elem->m_height})
            writer.WriteInt(v);
    }
    return true;
}

void ElemGroup::SetIsVisible(bool visible) {
    if (visible == m_visible) return;
    m_visible = visible;
    // Render clears its flags even when a hidden layer skipped the pass, so showing the layer must
    // ask for a new one to catch up with moves made meanwhile.
    m_viewChanged = true;
}

// With centre 1000, half width 500 and margin 128 the view spans 500 to 1500 and the remembered
// rectangle 372 to 1628. A centre of 1100 needs 600 to 1600, still inside, so no element is
// touched; 1200 needs up to 1700, and the rectangle is rebuilt as 572 to 1828.
void ElemGroup::CheckPossibleListRender() {
    if (!m_visible) return;
    m_viewRect = IntRect(clampInt(wideAdd(m_viewCenterX, -m_halfViewWidth)),
                         clampInt(wideAdd(m_viewCenterY, -m_halfViewHeight)),
                         clampInt(wideAdd(m_viewCenterX, m_halfViewWidth)),
                         clampInt(wideAdd(m_viewCenterY, m_halfViewHeight)));
    // Comes before the early return, because the show needs the new origin on a scroll that leaves
    // the elements alone.
    OnSetViewBegin(m_viewRect.left, m_viewRect.top);
    if (m_possibleRect.left <= m_viewRect.left && m_possibleRect.top <= m_viewRect.top &&
        m_possibleRect.right >= m_viewRect.right && m_possibleRect.bottom >= m_viewRect.bottom)
        return;
    m_possibleRect = IntRect(clampInt(wideAdd(m_viewRect.left, -m_marginX)),
                             clampInt(wideAdd(m_viewRect.top, -m_marginY)),
                             clampInt(wideAdd(m_viewRect.right, m_marginX)),
                             clampInt(wideAdd(m_viewRect.bottom, m_marginY)));
    // Only elements that crossed the edge change: one that entered gets a cell, one that left
    // gives it back.
    for (auto& elem : m_elems) {
        const bool inside = elem->Intersect(m_possibleRect);
        if (inside && !elem->IsDrawn()) {
            elem->SetDrawn(true);
            OnElemRender(elem.get());
        } else if (!inside && elem->IsDrawn()) {
            elem->SetDrawn(false);
            ClearAdornmentRenderInfo(elem.get());
        }
    }
}

void ElemGroup::OnElemRender(ElemBase* elem) {
    auto* adornment = static_cast<AdornmentElem*>(elem);
    // Building overwrites m_cell, so a cell still held must be released first.
    ClearAdornmentRenderInfo(adornment);
    BuildAdornmentRenderInfo(adornment);
}

void ElemGroup::OnSetViewBegin(int x, int y) {
    // Without a renderer nothing is drawn; with one, a missing show is a programming error.
    if (ShowManager() == nullptr || !KV_CHECK(m_show != nullptr)) return;
    m_show->SetViewbegin(x, y);
}

void ElemGroup::ClearAll() {
    for (auto& elem : m_elems) ClearAdornmentRenderInfo(elem.get());
    m_elems.clear();
    m_elemsChanged = true;
}

void ElemGroup::BuildAdornmentRenderInfo(AdornmentElem* elem) {
    if (m_show == nullptr) return;
    elem->m_cell = m_show->CreateCell();
    if (elem->m_cell == nullptr) return;
    elem->m_cell->SetPos(elem->m_posX, elem->m_posY);
    elem->m_cell->CreateId(0, elem->m_drawType, elem->m_scaleFlag, elem->m_imageId, elem->m_basisX, elem->m_basisY);
}

void ElemGroup::ClearAdornmentRenderInfo(AdornmentElem* elem) {
    if (m_show != nullptr && elem->m_cell != nullptr) m_show->Release(elem->m_cell);
    elem->m_cell = nullptr;
}

void ElemGroup::AddElem(const AdornmentElem& elem) {
    m_elems.push_back(std::make_unique<AdornmentElem>(elem));
    // The copied element may carry the cell and drawn flag of its source; kept, two elements would
    // release the same cell.
    m_elems.back()->m_cell = nullptr;
    m_elems.back()->SetDrawn(false);
    m_elems.back()->BuildArea();
    m_elemsChanged = true;
}

}  // namespace cmap
