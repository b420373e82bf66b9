// Textures by key (the full path of the picture), so each picture is decoded and uploaded once.
// Leans on Image, Texture2D and the file utilities.
#pragma once

#include <map>
#include <string>

#include "engine/base/Object.h"
#include "engine/textures/Texture2D.h"

namespace engine {

class Image;

class TextureCache : public Object {
 public:
  static TextureCache* sharedTextureCache();
  static void purgeSharedTextureCache();

  TextureCache() = default;
  ~TextureCache() override;

  // The cached texture for the picture, loading it through the file utilities the first time; null
  // and a log line when it cannot be read, decoded or uploaded. A picture with a side over what the
  // driver takes is refused from its header, before it is decoded. The cache holds the reference.
  Texture2D* addImage(const std::string& path);
  // A texture for a picture already in memory, cached under the key.
  Texture2D* addImage(Image* image, const std::string& key);
  Texture2D* textureForKey(const std::string& key) const;
  // Reads the picture again into the texture already cached for it (same object, new pixels), so
  // whatever shows it shows the new picture. False, with the old pixels kept, when the picture is
  // not cached or cannot be read or uploaded.
  bool reloadImage(const std::string& path);

  void removeTexture(Texture2D* texture);
  void removeTextureForKey(const std::string& key);
  void removeAllTextures();
  // Drops every texture that only the cache holds.
  void removeUnusedTextures();

 private:
  std::string keyForPath(const std::string& path) const;

  std::map<std::string, Texture2D*> textures_;
};

}  // namespace engine
