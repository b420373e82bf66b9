// A keyed set of positioned pictures (tile layers, the chunk layer), drawn in ascending key order.
// Entries hold their own reference on their texture, so a texture the cache drops is never drawn freed.
#pragma once

#include <cstddef>
#include <map>

#include "framework/orvane/map/iBackgroundShow.h"

namespace cmap {

class BackgroundShow : public iBackgroundShow {
public:
    BackgroundShow() = default;
    ~BackgroundShow() override;
    BackgroundShow(const BackgroundShow&) = delete;
    BackgroundShow& operator=(const BackgroundShow&) = delete;

    bool create(int flag, int imageId, int key, int x, int y) override;
    bool create(int flag, engine::Texture2D* texture, int key, int x, int y) override;
    // The key comes from a counter shared by every background show; keys this show already uses
    // are passed over.
    int CreateDynamic(int flag, int dynamicId, int x, int y) override;
    void Remove(int key) override;
    // Sets the texture of an existing entry; an unknown key changes nothing.
    void updateTexture(int key, engine::Texture2D* texture) override;
    // Dynamic entries draw their image set sprite, others their texture; entries with neither
    // (a picture still loading, a dynamic id that is gone) are skipped.
    void Render() override;
    void Clear() override;

    size_t GetCount() const { return m_entries.size(); }
    // Picture entries still waiting for their texture.
    size_t GetMissingCount() const;
    // Textures that updateTexture gave to an existing entry, since the show was made.
    long GetDeliveredCount() const { return m_delivered; }

private:
    struct Entry {
        int imageId = 0;
        engine::Texture2D* texture = nullptr;  // retained
        int dynamicId = 0;
        int flag = 0;
        int x = 0;
        int y = 0;
    };
    bool add(int key, const Entry& entry);
    static void setTexture(Entry& entry, engine::Texture2D* texture);

    std::map<int, Entry> m_entries;
    long m_delivered = 0;
};

}  // namespace cmap
