// Plain text drawn from the glyph atlas: a textureless sprite whose children are the batch nodes
// the text is laid out into (one per atlas page). Its content size is the laid-out text's box.
#pragma once

#include <string>

#include "engine/base/Types.h"
#include "engine/scene/Sprite.h"

namespace engine {
class Array;
}

class KvLabelTex : public engine::Sprite {
 public:
  static KvLabelTex* create();
  static KvLabelTex* create(const char* text, const char* fontName, float fontSize,
                            const engine::Size& dimensions = engine::Size(), int hAlignment = 0, int vAlignment = 0);
  KvLabelTex();
  ~KvLabelTex() override;

  bool init() override;
  bool initWithString(const char* text, const char* fontName, float fontSize,
                      const engine::Size& dimensions = engine::Size(), int hAlignment = 0, int vAlignment = 0);

  void setString(const char* text);
  const char* getString() const { return text_.c_str(); }
  void setFontName(const char* fontName);
  const char* getFontName() const { return fontName_.c_str(); }
  void setFontSize(float fontSize);
  float getFontSize() const { return fontSize_; }
  // Changing the box lays the text out again and keeps the measured box as the dimensions.
  void setDimensions(const engine::Size& dimensions);
  const engine::Size& getDimensions() const { return dimensions_; }
  // Stored and returned; the layout does not use them.
  void setHorizontalAlignment(int alignment);
  int getHorizontalAlignment() const { return hAlignment_; }
  void setVerticalAlignment(int alignment) { vAlignment_ = alignment; }
  int getVerticalAlignment() const { return vAlignment_; }
  void setColor(const engine::Color3B& color) override;
  void setFontFillColor(const engine::Color3B& color, bool update);
  const engine::Color3B& getFontFillColor() const { return fontFillColor_; }

  void updateShowNode();
  bool hasDimension() const { return dimensions_.width != 0 && dimensions_.height != 0; }
  const engine::Size& getShowingDimension() const { return dimensions_; }

 private:
  std::string text_;
  std::string fontName_ = "Arial";
  float fontSize_ = 12;
  engine::Size dimensions_;
  int hAlignment_ = 0;
  int vAlignment_ = 0;
  engine::Color3B fontFillColor_{255, 255, 255};
  engine::Array* batchNodes_ = nullptr;
};
