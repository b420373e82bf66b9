// Decoded pictures as RGBA8 rows, top row first: PNG decoding and encoding through libpng, and the
// texture layer's flag for PVR images with premultiplied alpha. Leans on libpng and engine/platform
// for reading and for atomic writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "engine/base/Object.h"
#include "engine/text/TextRasteriser.h"

namespace engine {

class Image : public Object {
 public:
  // Larger pictures are refused rather than allocated.
  static constexpr int kMaxSide = 16384;

  // Set at start-up; read when a PVR texture is made.
  static void setPVRImagesHavePremultipliedAlpha(bool haveAlphaPremultiplied);
  static bool getPVRImagesHavePremultipliedAlpha();

  Image() = default;

  // A PNG file's bytes; any PNG colour type and depth comes out as RGBA8 with straight alpha. A picture
  // with a side over maxSide (at most kMaxSide) is refused from its header, before it is decoded.
  bool initWithImageData(const unsigned char* data, size_t length, int maxSide = kMaxSide);
  // Reads through the file utilities (search paths, the registered file loader).
  bool initWithImageFile(const std::string& path, int maxSide = kMaxSide);
  // width * height * 4 bytes of RGBA8, top row first.
  bool initWithRawData(const unsigned char* rgba, size_t length, int width, int height);
  // The text drawn by the text rasteriser: white, its coverage as alpha (engine/text/TextRasteriser.h);
  // width and height 0 fit the picture to the text. False for empty text, a size of 0 or less or
  // no usable font.
  bool initWithString(const char* text, int width, int height, TextAlign alignment, const char* fontName, float size);

  const unsigned char* getData() const { return data_.data(); }
  size_t getDataLen() const { return data_.size(); }
  int getWidth() const { return width_; }
  int getHeight() const { return height_; }
  // The source had an alpha channel or a transparent colour.
  bool hasAlpha() const { return hasAlpha_; }

  // RGBA8 PNG of the picture.
  bool encodePNG(std::vector<unsigned char>& out) const;
  // Writes the PNG to a temporary name and renames it into place.
  bool saveToFile(const std::string& path) const;

 private:
  std::vector<unsigned char> data_;
  int width_ = 0;
  int height_ = 0;
  bool hasAlpha_ = false;
};

}  // namespace engine
