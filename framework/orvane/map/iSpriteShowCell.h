// One drawing cell of a sprite show: a position and the pictures drawn there.
#pragma once

namespace cmap {

class iSpriteShowCell {
public:
    virtual ~iSpriteShowCell() = default;
    // Adds a picture and returns its id, or 0 when the picture could not be made.
    virtual int CreateId(int index, int drawType, int flag, int imageId, int basisX, int basisY) = 0;
    virtual bool Remove(int id) = 0;
    virtual void SetPos(int x, int y) = 0;
    virtual void Render() = 0;
};

}  // namespace cmap
