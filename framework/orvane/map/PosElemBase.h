// An element placed at a pixel position with a size.
#pragma once

#include "framework/orvane/map/AreaElemBase.h"

namespace cmap {

class PosElemBase : public AreaElemBase {
public:
    int m_posX = 0;
    int m_posY = 0;
    int m_width = 0;
    int m_height = 0;
};

}  // namespace cmap
