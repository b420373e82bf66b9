/*
 * Tests a rectangle or a point against the inclusive area: one spanning 0 to 10 still contains x =
 * 10.
 */
#include "framework/orvane/map/AreaElemBase.h"

namespace cmap {

bool AreaElemBase::Intersect(IntRect const& rect) const {
    return !(m_area.left > rect.right || m_area.right < rect.left || m_area.top > rect.bottom ||
             m_area.bottom < rect.top);
}

bool AreaElemBase::Intersect(int x, int y) const {
    return m_area.left <= x && x <= m_area.right && m_area.top <= y && y <= m_area.bottom;
}

}  // namespace cmap
