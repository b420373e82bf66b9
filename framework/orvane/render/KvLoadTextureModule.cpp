/*
 * Works off two queues, picture loads and picture removals, one job per loadObject call. A load
 * keeps a texture reference in m_held and passes the texture to its show; a removal gives one such
 * reference back. Shows are held as plain pointers, so a show has to be taken out with
 * removeBackgroundShow before it is destroyed.
 */
#include "framework/orvane/render/KvLoadTextureModule.h"

#include <algorithm>
#include <string>

#include "engine/base/Log.h"
#include "engine/textures/TextureCache.h"
#include "framework/orvane/map/iBackgroundShow.h"
#include "framework/orvane/map/iImageSetInfo.h"
#include "framework/orvane/map/iMapFactory.h"

KvLoadTextureModule::KvLoadTextureModule(cmap::iMapFactory* factory) : m_factory(factory) {}

KvLoadTextureModule::~KvLoadTextureModule() {
    for (auto& entry : m_held) {
        for (engine::Texture2D* texture : entry.second) texture->release();
    }
}

void KvLoadTextureModule::addLoadObject(int imageId, int key, cmap::iBackgroundShow* show) {
    // The fallback show is fixed when the job is queued; a later addBackgroundShow does not
    // redirect it.
    m_loads.push_back(Load{imageId, key, show ? show : m_lastShow});
}

void KvLoadTextureModule::removeObject(int imageId) { m_removals.push_back(imageId); }

void KvLoadTextureModule::clearObject() { m_loads.clear(); }

void KvLoadTextureModule::addBackgroundShow(cmap::iBackgroundShow* show) { m_lastShow = show; }

void KvLoadTextureModule::removeBackgroundShow(cmap::iBackgroundShow* show) {
    if (!show) return;
    if (m_lastShow == show) m_lastShow = nullptr;
    // Jobs that took this show as their fallback carry its pointer too, so they go as well.
    m_loads.erase(std::remove_if(m_loads.begin(), m_loads.end(), [show](const Load& l) { return l.show == show; }),
                  m_loads.end());
}

int KvLoadTextureModule::loadingObjectCount() { return loadingRemainderObject(); }

int KvLoadTextureModule::loadingRemainderObject() { return static_cast<int>(m_loads.size() + m_removals.size()); }

int KvLoadTextureModule::loadObject() {
    // Loads go before removals, whatever order they were queued in: a removal waits until no load
    // is pending.
    if (!m_loads.empty()) {
        const Load job = m_loads.front();
        m_loads.pop_front();
        load(job);
    } else if (!m_removals.empty()) {
        const int imageId = m_removals.front();
        m_removals.pop_front();
        remove(imageId);
    } else {
        return 0;
    }
    return loadingRemainderObject();
}

void KvLoadTextureModule::load(const Load& job) {
    cmap::iImageSetInfo* images = m_factory ? m_factory->GetImageSetInfo() : nullptr;
    if (!images) {
        engine::log("KvLoadTextureModule: no image set, picture %d skipped", job.imageId);
        return;
    }
    const std::string path = images->GetStaticImagePath(job.imageId);
    if (path.empty()) {
        engine::log("KvLoadTextureModule: picture %d has no path, skipped", job.imageId);
        return;
    }
    engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(path);
    if (!texture) return;  // the cache logged why
    texture->retain();
    // Each load adds a reference, even for a picture already held, so a picture loaded twice needs
    // two removals before its entry goes.
    m_held[job.imageId].push_back(texture);
    if (job.show) job.show->updateTexture(job.key, texture);
}

void KvLoadTextureModule::remove(int imageId) {
    auto it = m_held.find(imageId);
    if (it != m_held.end()) {
        it->second.back()->release();
        it->second.pop_back();
        if (it->second.empty()) m_held.erase(it);
    }
    cmap::iImageSetInfo* images = m_factory ? m_factory->GetImageSetInfo() : nullptr;
    // The image set is told on every removal, also when the module held no reference or still
    // holds others.
    if (images) images->clearStaticImage(imageId);
}

int KvLoadTextureModule::heldReferences(int imageId) const {
    auto it = m_held.find(imageId);
    return it == m_held.end() ? 0 : static_cast<int>(it->second.size());
}
