// A control holding one KvLabelTex, its lower-left corner on the control's, whose content size
// follows the text's (or the label's box when it has one).
#pragma once

#include "framework/orvane/ui/KvBaseControl.h"

class KvLabelTex;

enum KvVerticalTextAlignment {
  kKvVerticalTextAlignmentTop = 0,
  kKvVerticalTextAlignmentCenter = 1,
  kKvVerticalTextAlignmentBottom = 2,
};

class KvLabel : public KvBaseControl {
 public:
  // Size VisibleRect::autoFontSize(24), black, no box.
  static KvLabel* create(const char* text, const char* fontName);
  static KvLabel* create(const char* text, const char* fontName, float fontSize, const engine::Color3B& color,
                         const engine::Size& dimensions);
  ~KvLabel() override;

  bool init(const char* text, const char* fontName, float fontSize, const engine::Color3B& color,
            const engine::Size& dimensions);

  void setString(const char* text);
  const char* getString() const;
  void setFontName(const char* fontName);
  const char* getFontName() const;
  void setFontSize(int fontSize);
  int getFontSize() const;
  void setDimensions(const engine::Size& dimensions);
  engine::Size getDimensions() const;
  void setVerticalTextAlignment(int alignment);
  int getVerticalTextAlignment() const;

  KvLabelTex* getLabelTex() const { return label_; }

 private:
  void place();
  void followText();

  KvLabelTex* label_ = nullptr;
};
