// The process-wide map factory: one GL renderer per key (-1 the render scene's map, 257 the chunk
// layer's own), made on first request, and the image set they share. Textures for pictures come
// through a replaceable loader (by default the engine texture cache's synchronous addImage).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/orvane/map/iMapFactory.h"

namespace engine {
class Texture2D;
}

namespace cmap {

class GlImageSetInfo;
class GlMapRender;

class GlMapFactory : public iMapFactory {
public:
    // Made on first use.
    static GlMapFactory* Instance();
    // Destroys the instance with every renderer and the image set; the next Instance makes a new one.
    static void Destroy();

    GlMapFactory();
    ~GlMapFactory() override;
    GlMapFactory(const GlMapFactory&) = delete;
    GlMapFactory& operator=(const GlMapFactory&) = delete;

    iMapRender* GetRender(int key) override;
    iImageSetInfo* GetImageSetInfo() override;

    // Null when the picture cannot be had; the loader holds the texture's reference, not the caller.
    using TextureLoader = std::function<engine::Texture2D*(const std::string& path)>;
    // An empty loader goes back to the texture cache.
    void SetTextureLoader(TextureLoader loader);
    engine::Texture2D* LoadTexture(const std::string& path);

private:
    std::vector<std::pair<int, std::unique_ptr<GlMapRender>>> m_renders;
    std::unique_ptr<GlImageSetInfo> m_images;
    TextureLoader m_loader;
};

}  // namespace cmap
