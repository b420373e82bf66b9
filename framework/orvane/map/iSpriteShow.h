// A list of sprite cells drawn from the top of the map down; adornment layers draw through one.
#pragma once

#include "framework/orvane/map/iShow.h"

namespace cmap {

class iSpriteShowCell;

class iSpriteShow : public iShow {
public:
    virtual void SetViewbegin(int x, int y) = 0;
    virtual iSpriteShowCell* CreateCell() = 0;
    virtual void Release(iSpriteShowCell* cell) = 0;
};

}  // namespace cmap
