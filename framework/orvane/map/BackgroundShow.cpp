/*
 * Keeps pictures in an ordered map and draws them key by key. Both create forms and CreateDynamic
 * insert through add, and textures change hands only in setTexture, which keeps the reference
 * counts balanced. An entry created from an image id starts without texture and is drawn once
 * updateTexture delivers one.
 */
#include "framework/orvane/map/BackgroundShow.h"

#include "engine/scene/Sprite.h"
#include "engine/textures/Texture2D.h"
#include "framework/orvane/map/GlMapFactory.h"
#include "framework/orvane/map/GlMapRender.h"
#include "framework/orvane/map/ShowIdCounter.h"
#include "framework/orvane/map/iImageSetInfo.h"

namespace cmap {

namespace {
int g_dynamicKeyCounter = 0;
}

BackgroundShow::~BackgroundShow() { Clear(); }

// The entry goes in with a null texture, so that setTexture takes its first reference. A key
// already in use keeps its old entry, and no reference is taken on the texture passed in.
bool BackgroundShow::add(int key, const Entry& entry) {
    auto [it, made] = m_entries.emplace(key, Entry{entry.imageId, nullptr, entry.dynamicId, entry.flag, entry.x, entry.y});
    if (made) setTexture(it->second, entry.texture);
    return made;
}

// Retains before releasing: when an entry is given the texture it already holds, releasing first
// could free it.
void BackgroundShow::setTexture(Entry& entry, engine::Texture2D* texture) {
    if (texture != nullptr) texture->retain();
    if (entry.texture != nullptr) entry.texture->release();
    entry.texture = texture;
}

bool BackgroundShow::create(int flag, int imageId, int key, int x, int y) {
    return add(key, Entry{imageId, nullptr, 0, flag, x, y});
}

bool BackgroundShow::create(int flag, engine::Texture2D* texture, int key, int x, int y) {
    return add(key, Entry{0, texture, 0, flag, x, y});
}

int BackgroundShow::CreateDynamic(int flag, int dynamicId, int x, int y) {
    int key = NextShowId(g_dynamicKeyCounter);
    while (m_entries.count(key) != 0) key = NextShowId(g_dynamicKeyCounter);
    add(key, Entry{0, nullptr, dynamicId, flag, x, y});
    return key;
}

void BackgroundShow::Remove(int key) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    setTexture(it->second, nullptr);
    m_entries.erase(it);
}

void BackgroundShow::updateTexture(int key, engine::Texture2D* texture) {
    auto it = m_entries.find(key);
    if (it == m_entries.end()) return;
    setTexture(it->second, texture);
    // Taking a texture away with null is not a delivery.
    if (texture != nullptr) ++m_delivered;
}

size_t BackgroundShow::GetMissingCount() const {
    size_t missing = 0;
    for (const auto& [key, entry] : m_entries) missing += entry.dynamicId == 0 && entry.texture == nullptr;
    return missing;
}

void BackgroundShow::Render() {
    iImageSetInfo* images = nullptr;
    for (auto& [key, entry] : m_entries) {
        if (entry.dynamicId != 0) {
            // Fetched at the first dynamic entry and reused for the rest of the pass.
            if (images == nullptr) images = GlMapFactory::Instance()->GetImageSetInfo();
            if (engine::Sprite* sprite = images->GetDynamicImage(entry.dynamicId)) sprite->visit();
        } else if (entry.texture != nullptr) {
            GlMapRender::RenderMapImage(entry.texture, 255, entry.flag, entry.x, entry.y);
        }
    }
}

void BackgroundShow::Clear() {
    // Entry has no destructor, so the references must be given back before the map drops the
    // entries.
    for (auto& [key, entry] : m_entries) setTexture(entry, nullptr);
    m_entries.clear();
}

}  // namespace cmap
