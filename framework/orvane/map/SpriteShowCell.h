// One drawing cell of a sprite show: a position and its pictures, drawn in ascending id order with
// their basis point at the cell's position. Cells, picture records and a texture table by image id
// are shared process-wide caches, so streaming cells in and out reuses them instead of allocating.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "framework/orvane/map/iSpriteShowCell.h"

namespace engine {
class Texture2D;
}

namespace cmap {

class SpriteShow;

class SpriteShowCell : public iSpriteShowCell {
public:
    SpriteShowCell() = default;
    ~SpriteShowCell() override;
    SpriteShowCell(const SpriteShowCell&) = delete;
    SpriteShowCell& operator=(const SpriteShowCell&) = delete;

    // 0 when the picture's set is not registered (a failed check) or its texture does not load;
    // the record then goes back to the pool.
    int CreateId(int index, int drawType, int flag, int imageId, int basisX, int basisY) override;
    bool Remove(int id) override;
    void SetPos(int x, int y) override;
    void Render() override;

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    size_t GetPictureCount() const { return m_pictures.size(); }
    void SetOwner(SpriteShow* owner) { m_owner = owner; }
    // Releases every picture's texture, returns the records to the pool and forgets the owner.
    void reset();

    // The shared caches: a cell from the pool (or a new one), a cell back into it, and emptying them
    // all (pooled cells, pooled records, the texture table and its references).
    static std::unique_ptr<SpriteShowCell> TakeCell();
    static void PoolCell(std::unique_ptr<SpriteShowCell> cell);
    static void PurgeCaches();
    static size_t GetPooledCellCount();
    static size_t GetPooledRecordCount();
    static size_t GetTextureTableSize();

    struct Picture {
        int id = 0;
        int index = 0;
        int drawType = 0;
        int flag = 0;
        std::uint16_t active = 0;
        int imageId = 0;
        int basisX = 0;
        int basisY = 0;
        engine::Texture2D* texture = nullptr;  // retained
    };

private:
    // Loads the picture and enters it in the texture table; null when it does not load.
    static engine::Texture2D* loadTexture(int imageId, const std::string& path);

    int m_x = 0;
    int m_y = 0;
    SpriteShow* m_owner = nullptr;
    std::map<int, std::unique_ptr<Picture>> m_pictures;
};

}  // namespace cmap
