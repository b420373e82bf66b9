// Turns picture ids into files (static sets) and keeps engine sprites drawn by id (dynamic images).
#pragma once

#include <string>

namespace engine {
class Sprite;
class Texture2D;
}

namespace cmap {

class iImageSetInfo {
public:
    virtual ~iImageSetInfo() = default;
    virtual bool SetStaticImage(int setId, const char* prefix, const char* extension) = 0;
    // Empty when the picture's set is not registered.
    virtual std::string GetStaticImagePath(int imageId) const = 0;
    virtual bool checkStaticImagePath(int imageId) const = 0;
    virtual void setStaticImage(int imageId, engine::Texture2D* texture) = 0;
    virtual engine::Texture2D* getStaticImage(int imageId) = 0;
    virtual void clearStaticImage(int imageId) = 0;
    virtual void clearStaticImage() = 0;
    virtual int AddDynamicImage(engine::Sprite* sprite) = 0;
    virtual engine::Sprite* GetDynamicImage(int id) = 0;
    virtual bool RemoveDynamicImage(int id) = 0;
    virtual void ClearDynamicImage() = 0;
};

}  // namespace cmap
