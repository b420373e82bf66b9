// Makes the map renderers (one per key) and owns the image set they share.
#pragma once

namespace cmap {

class iImageSetInfo;
class iMapRender;

class iMapFactory {
public:
    virtual ~iMapFactory() = default;
    virtual iMapRender* GetRender(int key) = 0;
    virtual iImageSetInfo* GetImageSetInfo() = 0;
};

}  // namespace cmap
