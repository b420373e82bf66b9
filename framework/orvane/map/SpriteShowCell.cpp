/*
 * Draws the pictures of one map cell and recycles cells, picture records and textures through
 * process-wide caches. CreateId takes a record from the pool, finds its texture in the table or
 * loads it, and files the record under its id; Remove and reset send records back. The table holds
 * one reference per texture and each live record holds another, so either can let go without
 * disturbing the other.
 */
#include "framework/orvane/map/SpriteShowCell.h"

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "engine/textures/Texture2D.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/GlMapRender.h"
#include "framework/orvane/map/ShowIdCounter.h"
#include "framework/orvane/map/SpriteShow.h"
#include "framework/orvane/map/iImageSetInfo.h"

namespace cmap {

namespace {

int g_pictureIdCounter = 0;
std::vector<std::unique_ptr<SpriteShowCell::Picture>> g_freeRecords;
std::vector<std::unique_ptr<SpriteShowCell>> g_freeCells;
// Holds a reference per entry: the texture cache may drop a picture while cells still draw it.
std::map<int, engine::Texture2D*> g_textures;

// Nulling the pointer makes a second call harmless, which takeRecord relies on for records that
// poolRecord has already emptied.
void dropTexture(SpriteShowCell::Picture& picture) {
    if (picture.texture != nullptr) picture.texture->release();
    picture.texture = nullptr;
}

// A record from the pool (texture released, fields zeroed, id kept) or a new one with a fresh id.
std::unique_ptr<SpriteShowCell::Picture> takeRecord() {
    if (g_freeRecords.empty()) {
        auto record = std::make_unique<SpriteShowCell::Picture>();
        record->id = NextShowId(g_pictureIdCounter);
        return record;
    }
    std::unique_ptr<SpriteShowCell::Picture> record = std::move(g_freeRecords.back());
    g_freeRecords.pop_back();
    // The id outlives the wipe, so ids are reused: after creating 1 and 2 and removing 1, the next
    // picture gets 1 again and is drawn before 2. Callers must forget an id once it is removed.
    const int id = record->id;
    dropTexture(*record);
    *record = SpriteShowCell::Picture{};
    record->id = id;
    return record;
}

void poolRecord(std::unique_ptr<SpriteShowCell::Picture> record) {
    dropTexture(*record);
    g_freeRecords.push_back(std::move(record));
}

}  // namespace

SpriteShowCell::~SpriteShowCell() {
    // The records are deleted along with the map here, not pooled, so their references have to be
    // dropped by hand.
    for (auto& [id, picture] : m_pictures) dropTexture(*picture);
}

engine::Texture2D* SpriteShowCell::loadTexture(int imageId, const std::string& path) {
    engine::Texture2D* texture = GlMapFactory::Instance()->LoadTexture(path);
    if (texture != nullptr) {
        // This reference belongs to the table. A failed load is not entered, so the next request
        // for that image tries again.
        texture->retain();
        g_textures.emplace(imageId, texture);
    }
    return texture;
}

int SpriteShowCell::CreateId(int index, int drawType, int flag, int imageId, int basisX, int basisY) {
    std::unique_ptr<Picture> record = takeRecord();
    engine::Texture2D* texture = nullptr;
    auto known = g_textures.find(imageId);
    if (known != g_textures.end()) {
        texture = known->second;
    } else {
        const std::string path = GlMapFactory::Instance()->GetImageSetInfo()->GetStaticImagePath(imageId);
        if (KV_CHECK(!path.empty())) texture = loadTexture(imageId, path);
    }
    if (texture == nullptr) {
        poolRecord(std::move(record));
        // 0 can mean failure because the id counter skips it.
        return 0;
    }
    // The record's own reference, on top of the table's; dropTexture gives it back.
    texture->retain();
    record->index = index;
    record->drawType = drawType;
    record->flag = flag;
    record->imageId = imageId;
    record->texture = texture;
    record->basisX = basisX;
    record->basisY = basisY;
    record->active = 1;
    const int id = record->id;
    m_pictures[id] = std::move(record);
    return id;
}

bool SpriteShowCell::Remove(int id) {
    auto it = m_pictures.find(id);
    if (it == m_pictures.end()) return false;
    poolRecord(std::move(it->second));
    m_pictures.erase(it);
    return true;
}

void SpriteShowCell::SetPos(int x, int y) {
    m_x = x;
    m_y = y;
    // Flagged on each call, even if y stays the same. A cell without an owner has no list to
    // re-sort.
    if (m_owner != nullptr) m_owner->SetOrderChanged();
}

void SpriteShowCell::Render() {
    for (auto& [id, picture] : m_pictures) {
        if (picture->texture == nullptr) continue;
        // With the cell at (100, 80) and a basis point of (20, 50), the picture is placed at (80,
        // 30).
        GlMapRender::RenderMapImage(picture->texture, picture->drawType, picture->flag, m_x - picture->basisX,
                                    m_y - picture->basisY);
    }
}

void SpriteShowCell::reset() {
    // Leaves null pointers in the map, so the clear that follows is needed before anything walks
    // it again.
    for (auto& [id, picture] : m_pictures) poolRecord(std::move(picture));
    m_pictures.clear();
    m_owner = nullptr;
}

std::unique_ptr<SpriteShowCell> SpriteShowCell::TakeCell() {
    if (g_freeCells.empty()) return std::make_unique<SpriteShowCell>();
    std::unique_ptr<SpriteShowCell> cell = std::move(g_freeCells.back());
    g_freeCells.pop_back();
    return cell;
}

void SpriteShowCell::PoolCell(std::unique_ptr<SpriteShowCell> cell) {
    // Reset before pooling, because the next show to take the cell must not inherit its pictures
    // or owner. The position is kept until SetPos is called.
    cell->reset();
    g_freeCells.push_back(std::move(cell));
}

// The id counter is not reset, so new records cannot clash with ids that live cells still use.
void SpriteShowCell::PurgeCaches() {
    g_freeCells.clear();
    g_freeRecords.clear();  // pooled records hold no texture
    for (auto& [imageId, texture] : g_textures) texture->release();
    g_textures.clear();
}

size_t SpriteShowCell::GetPooledCellCount() { return g_freeCells.size(); }

size_t SpriteShowCell::GetPooledRecordCount() { return g_freeRecords.size(); }

size_t SpriteShowCell::GetTextureTableSize() { return g_textures.size(); }

}  // namespace cmap
