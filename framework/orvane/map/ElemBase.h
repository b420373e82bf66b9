// An element of an element layer: something with an area that can be tested against the view.
#pragma once

#include "framework/orvane/map/IntRect.h"

namespace cmap {

class ElemBase {
public:
    virtual ~ElemBase() = default;
    virtual bool Intersect(IntRect const& rect) const = 0;
    virtual bool Intersect(int x, int y) const = 0;
    virtual void BuildArea() {}
    virtual bool GetDirty() const = 0;
    virtual void SetDirty(bool dirty) = 0;
};

}  // namespace cmap
