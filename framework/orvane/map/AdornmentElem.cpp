#include "framework/orvane/map/AdornmentElem.h"

#include <climits>
#include <cstdint>

#include "framework/orvane/map/iImage.h"

namespace cmap {

namespace {

// Values from a map file can be anything; the area saturates instead of overflowing.
int saturate(double v) {
    if (v >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (v <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(v);
}

}  // namespace

void AdornmentElem::BuildArea() {
    const float scale = iImage::GetScaleFromFlag(m_scaleFlag);
    m_area.left = saturate(static_cast<double>(static_cast<int64_t>(m_posX) - m_basisX));
    m_area.top = saturate(static_cast<double>(static_cast<int64_t>(m_posY) - m_basisY));
    m_area.right = saturate(static_cast<float>(m_area.left) + static_cast<float>(m_width) * scale);
    m_area.bottom = saturate(static_cast<float>(m_area.top) + static_cast<float>(m_height) * scale);
    m_dirty = true;
}

}  // namespace cmap
