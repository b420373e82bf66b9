// A sprite showing its text as one texture made by the text rasteriser; the texture is made again
// when the text, font, size, box or alignment changes. Empty text shows nothing. Leans on Sprite,
// Image::initWithString and Texture2D.
#pragma once

#include <string>

#include "engine/scene/Sprite.h"
#include "engine/text/TextRasteriser.h"

namespace engine {

enum TextAlignment { kTextAlignmentLeft = 0, kTextAlignmentCenter = 1, kTextAlignmentRight = 2 };
enum VerticalTextAlignment { kVerticalTextAlignmentTop = 0, kVerticalTextAlignmentCenter = 1, kVerticalTextAlignmentBottom = 2 };

class LabelTTF : public Sprite {
 public:
  // A zero box fits the text. Null and a log line when the label cannot be made.
  static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize);
  static LabelTTF* create(const std::string& text, const std::string& fontName, float fontSize,
                          const Size& dimensions, TextAlignment hAlignment,
                          VerticalTextAlignment vAlignment = kVerticalTextAlignmentTop);

  bool initWithString(const std::string& text, const std::string& fontName, float fontSize, const Size& dimensions,
                      TextAlignment hAlignment, VerticalTextAlignment vAlignment);

  void setString(const std::string& text);
  const std::string& getString() const { return text_; }
  void setFontName(const std::string& fontName);
  const std::string& getFontName() const { return fontName_; }
  void setFontSize(float fontSize);
  float getFontSize() const { return fontSize_; }
  void setDimensions(const Size& dimensions);
  const Size& getDimensions() const { return dimensions_; }
  void setHorizontalAlignment(TextAlignment alignment);
  TextAlignment getHorizontalAlignment() const { return hAlignment_; }
  void setVerticalAlignment(VerticalTextAlignment alignment);
  VerticalTextAlignment getVerticalAlignment() const { return vAlignment_; }

 private:
  // False (the old picture kept) when the rasteriser refuses the text, size or font.
  bool updateTexture();

  std::string text_;
  std::string fontName_;
  float fontSize_ = 0;
  Size dimensions_;
  TextAlignment hAlignment_ = kTextAlignmentCenter;
  VerticalTextAlignment vAlignment_ = kVerticalTextAlignmentTop;
};

}  // namespace engine
