// Map pictures, one per job: a pending load asks the map factory's image set for the picture's path,
// loads it into the engine's texture cache and hands it to a background show under a key; a pending
// removal lets go of the module's reference and clears the picture from the image set.
#pragma once

#include <deque>
#include <map>
#include <vector>

#include "framework/orvane/render/IKvLoadResourceModule.h"

namespace cmap {
class iBackgroundShow;
class iMapFactory;
}  // namespace cmap
namespace engine {
class Texture2D;
}

class KvLoadTextureModule : public IKvLoadResourceModule {
public:
    // Without a factory every load is skipped with a log line.
    explicit KvLoadTextureModule(cmap::iMapFactory* factory);
    ~KvLoadTextureModule() override;

    // show: the show that receives the texture; null means the one given last to addBackgroundShow.
    void addLoadObject(int imageId, int key, cmap::iBackgroundShow* show = nullptr);
    void removeObject(int imageId);
    // Drops pending loads, keeps pending removals.
    void clearObject();
    void addBackgroundShow(cmap::iBackgroundShow* show);
    // A show that goes away: its pending loads are dropped and it is no longer the last show.
    void removeBackgroundShow(cmap::iBackgroundShow* show);

    int loadingObjectCount() override;
    int loadingRemainderObject() override;
    int loadObject() override;

    // References this module holds for the picture.
    int heldReferences(int imageId) const;

private:
    struct Load {
        int imageId;
        int key;
        cmap::iBackgroundShow* show;
    };
    void load(const Load& job);
    void remove(int imageId);

    cmap::iMapFactory* m_factory;
    cmap::iBackgroundShow* m_lastShow = nullptr;
    std::deque<Load> m_loads;
    std::deque<int> m_removals;
    std::map<int, std::vector<engine::Texture2D*>> m_held;
};
