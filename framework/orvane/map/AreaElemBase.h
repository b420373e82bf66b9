// An element with an inclusive pixel area and a drawn flag (it holds a drawing cell).
#pragma once

#include "framework/orvane/map/ElemBase.h"

namespace cmap {

class AreaElemBase : public ElemBase {
public:
    // Touching edges intersect.
    bool Intersect(IntRect const& rect) const override;
    bool Intersect(int x, int y) const override;
    bool GetDirty() const override { return m_dirty; }
    void SetDirty(bool dirty) override { m_dirty = dirty; }

    bool IsDrawn() const { return m_drawn; }
    void SetDrawn(bool drawn) { m_drawn = drawn; }
    const IntRect& GetArea() const { return m_area; }

protected:
    bool m_drawn = false;
    IntRect m_area;
    bool m_dirty = true;
};

}  // namespace cmap
