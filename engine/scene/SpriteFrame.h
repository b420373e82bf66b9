// One picture inside a texture: its rectangle, whether the sheet stores it turned a quarter clockwise,
// and the trimming (offset of the trimmed rectangle's centre from the untrimmed centre, untrimmed
// size). The texture is held, or loaded by file name when first asked for.
#pragma once

#include <string>

#include "engine/base/Object.h"
#include "engine/math/Geometry.h"

namespace engine {

class Texture2D;

class SpriteFrame : public Object {
 public:
  // Null and a log line without a texture or file name.
  static SpriteFrame* create(const std::string& filename, const Rect& rect);
  static SpriteFrame* create(const std::string& filename, const Rect& rect, bool rotated, const Point& offset,
                             const Size& originalSize);
  static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect);
  static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Point& offset,
                                        const Size& originalSize);

  SpriteFrame() = default;
  ~SpriteFrame() override;
  bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated, const Point& offset,
                       const Size& originalSize);
  bool initWithTextureFilename(const std::string& filename, const Rect& rect, bool rotated, const Point& offset,
                               const Size& originalSize);

  // The rectangle as the picture is seen (width and height unturned); a rotated frame covers
  // height x width texels of the texture from the rectangle's origin.
  const Rect& getRect() const { return rect_; }
  void setRect(const Rect& rect) { rect_ = rect; }
  bool isRotated() const { return rotated_; }
  void setRotated(bool rotated) { rotated_ = rotated; }
  const Point& getOffset() const { return offset_; }
  void setOffset(const Point& offset) { offset_ = offset; }
  const Size& getOriginalSize() const { return originalSize_; }
  void setOriginalSize(const Size& size) { originalSize_ = size; }
  const std::string& getTextureFilename() const { return textureFilename_; }

  // Loads the texture through the texture cache the first time when only a file name was given;
  // null and a log line when it cannot be loaded.
  Texture2D* getTexture();
  void setTexture(Texture2D* texture);

 private:
  Texture2D* texture_ = nullptr;
  std::string textureFilename_;
  Rect rect_;
  bool rotated_ = false;
  Point offset_;
  Size originalSize_;
};

}  // namespace engine
