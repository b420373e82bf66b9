/*
 * Hands out the map renderers and their shared image set from a single lazily made instance that
 * owns them, and fetches textures through the installed loader or, without one, the engine's
 * texture cache.
 */
#include "framework/orvane/map/GlMapFactory.h"

#include "engine/textures/TextureCache.h"
#include "framework/orvane/map/GlImageSetInfo.h"
#include "framework/orvane/map/GlMapRender.h"

namespace cmap {

namespace {
GlMapFactory* g_factory = nullptr;
}

GlMapFactory* GlMapFactory::Instance() {
    if (g_factory == nullptr) g_factory = new GlMapFactory();
    return g_factory;
}

void GlMapFactory::Destroy() {
    delete g_factory;
    g_factory = nullptr;
}

GlMapFactory::GlMapFactory() = default;

GlMapFactory::~GlMapFactory() {
    // Shows may still look up dynamic images while they are cleared, so the renderers go first.
    m_renders.clear();
    m_images.reset();
}

iMapRender* GlMapFactory::GetRender(int key) {
    // The linear search keeps one renderer per key; pointers already handed out survive growth of
    // the list, since only the owning unique_ptrs move, and stay good until the factory is
    // destroyed.
    for (auto& [k, render] : m_renders) {
        if (k == key) return render.get();
    }
    m_renders.emplace_back(key, std::make_unique<GlMapRender>());
    return m_renders.back().second.get();
}

iImageSetInfo* GlMapFactory::GetImageSetInfo() {
    if (!m_images) m_images = std::make_unique<GlImageSetInfo>();
    return m_images.get();
}

void GlMapFactory::SetTextureLoader(TextureLoader loader) { m_loader = std::move(loader); }

engine::Texture2D* GlMapFactory::LoadTexture(const std::string& path) {
    if (m_loader) return m_loader(path);
    return engine::TextureCache::sharedTextureCache()->addImage(path);
}

}  // namespace cmap
