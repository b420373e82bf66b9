// Something the show manager draws once per frame: a background show or a sprite show.
#pragma once

namespace cmap {

class iShow {
public:
    virtual ~iShow() = default;
    virtual void Render() = 0;
    virtual void Clear() = 0;
};

}  // namespace cmap
