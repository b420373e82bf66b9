// The image set: picture id -> file path through registered static sets (set id = id / 10000),
// and engine sprites registered as dynamic images. Texture handling is the GL renderer's.
#pragma once

#include <map>
#include <string>

#include "framework/orvane/map/iImageSetInfo.h"

namespace cmap {

class ImageSetInfo : public iImageSetInfo {
public:
    bool SetStaticImage(int setId, const char* prefix, const char* extension) override;
    std::string GetStaticImagePath(int imageId) const override;
    bool checkStaticImagePath(int imageId) const override;
    // Textures are not kept here; these do nothing (the GL image set drops cached textures).
    void setStaticImage(int imageId, engine::Texture2D* texture) override;
    engine::Texture2D* getStaticImage(int imageId) override;
    void clearStaticImage(int imageId) override;
    void clearStaticImage() override;
    int AddDynamicImage(engine::Sprite* sprite) override;
    engine::Sprite* GetDynamicImage(int id) override;
    bool RemoveDynamicImage(int id) override;
    void ClearDynamicImage() override;

private:
    struct StaticSet {
        std::string prefix;
        std::string extension;
    };
    std::map<int, StaticSet> m_staticSets;
    std::map<int, engine::Sprite*> m_dynamicImages;  // not retained
    int m_nextDynamicId = 100;
};

}  // namespace cmap
