// A placed element whose picture is anchored: the basis is the offset from the picture's top-left
// corner to the element's position.
#pragma once

#include "framework/orvane/map/PosElemBase.h"

namespace cmap {

class BasisPosWHElemBase : public PosElemBase {
public:
    int m_basisX = 0;
    int m_basisY = 0;
};

}  // namespace cmap
