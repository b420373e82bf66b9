// A decoration picture placed freely on the map, with its packed draw type and scale flag.
#pragma once

#include "framework/orvane/map/BasisPosWHElemBase.h"

namespace cmap {

class iSpriteShowCell;

class AdornmentElem : public BasisPosWHElemBase {
public:
    // The area covers the picture scaled by the scale flag, from position minus basis.
    void BuildArea() override;

    int m_imageId = 0;
    int m_drawType = 255;
    int m_scaleFlag = 0;
    iSpriteShowCell* m_cell = nullptr;  // not owned; set while drawn
};

}  // namespace cmap
