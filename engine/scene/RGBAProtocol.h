#pragma once

#include "engine/base/Types.h"
#include "engine/scene/Node.h"

namespace engine {

// Colour and opacity of a node. Real values are what was set; displayed values are what is drawn:
// real times the parent's displayed values when the parent cascades (parent and child both RGBA).
class RGBAProtocol {
 public:
  virtual ~RGBAProtocol() = default;

  virtual void setColor(const Color3B& color) = 0;
  virtual const Color3B& getColor() const = 0;
  virtual const Color3B& getDisplayedColor() const = 0;
  virtual void setOpacity(unsigned char opacity) = 0;
  virtual unsigned char getOpacity() const = 0;
  virtual unsigned char getDisplayedOpacity() const = 0;
  // Whether drawing multiplies the colour by the opacity (premultiplied alpha).
  virtual void setOpacityModifyRGB(bool value) = 0;
  virtual bool isOpacityModifyRGB() const = 0;
  virtual bool isCascadeColorEnabled() const = 0;
  virtual void setCascadeColorEnabled(bool enabled) = 0;
  virtual bool isCascadeOpacityEnabled() const = 0;
  virtual void setCascadeOpacityEnabled(bool enabled) = 0;
  // Recomputes the displayed value from the parent's and passes it on when cascading.
  virtual void updateDisplayedColor(const Color3B& parentColor) = 0;
  virtual void updateDisplayedOpacity(unsigned char parentOpacity) = 0;
};

// The colour behaviour on top of any node class (NodeRGBA over Node, LayerRGBA over Layer), so both
// hierarchies share one implementation. Subclasses that draw refresh their vertex colours in
// updateColor, which runs whenever a displayed value may have changed.
template <class Base>
class RGBAMixin : public Base, public RGBAProtocol {
 public:
  void setColor(const Color3B& color) override {
    displayedColor_ = realColor_ = color;
    if (cascadeColorEnabled_) {
      RGBAProtocol* parent = cascadingParent(true);
      updateDisplayedColor(parent ? parent->getDisplayedColor() : Color3B());
    } else {
      updateColor();
    }
  }
  const Color3B& getColor() const override { return realColor_; }
  const Color3B& getDisplayedColor() const override { return displayedColor_; }

  void setOpacity(unsigned char opacity) override {
    displayedOpacity_ = realOpacity_ = opacity;
    if (cascadeOpacityEnabled_) {
      RGBAProtocol* parent = cascadingParent(false);
      updateDisplayedOpacity(parent ? parent->getDisplayedOpacity() : 255);
    } else {
      updateColor();
    }
  }
  unsigned char getOpacity() const override { return realOpacity_; }
  unsigned char getDisplayedOpacity() const override { return displayedOpacity_; }

  void setOpacityModifyRGB(bool value) override {
    opacityModifyRGB_ = value;
    updateColor();
  }
  bool isOpacityModifyRGB() const override { return opacityModifyRGB_; }
  bool isCascadeColorEnabled() const override { return cascadeColorEnabled_; }
  void setCascadeColorEnabled(bool enabled) override { cascadeColorEnabled_ = enabled; }
  bool isCascadeOpacityEnabled() const override { return cascadeOpacityEnabled_; }
  void setCascadeOpacityEnabled(bool enabled) override { cascadeOpacityEnabled_ = enabled; }

  void updateDisplayedColor(const Color3B& parentColor) override {
    displayedColor_ = Color3B(scale(realColor_.r, parentColor.r), scale(realColor_.g, parentColor.g),
                              scale(realColor_.b, parentColor.b));
    updateColor();
    if (!cascadeColorEnabled_) return;
    this->forEachChild([this](Node* child) {
      if (auto* rgba = dynamic_cast<RGBAProtocol*>(child)) rgba->updateDisplayedColor(displayedColor_);
    });
  }

  void updateDisplayedOpacity(unsigned char parentOpacity) override {
    displayedOpacity_ = scale(realOpacity_, parentOpacity);
    updateColor();
    if (!cascadeOpacityEnabled_) return;
    this->forEachChild([this](Node* child) {
      if (auto* rgba = dynamic_cast<RGBAProtocol*>(child)) rgba->updateDisplayedOpacity(displayedOpacity_);
    });
  }

  // A child joining a cascading parent takes the parent's displayed values at once rather than at the
  // parent's next colour change.
  using Base::addChild;
  void addChild(Node* child, int zOrder, int tag) override {
    Base::addChild(child, zOrder, tag);
    auto* rgba = dynamic_cast<RGBAProtocol*>(child);
    if (!rgba || !child || child->getParent() != this) return;
    if (cascadeColorEnabled_) rgba->updateDisplayedColor(displayedColor_);
    if (cascadeOpacityEnabled_) rgba->updateDisplayedOpacity(displayedOpacity_);
  }

 protected:
  virtual void updateColor() {}

 private:
  static unsigned char scale(unsigned char value, unsigned char by) {
    return static_cast<unsigned char>(static_cast<unsigned int>(value) * by / 255u);
  }
  // The parent when it passes its colour (or opacity) on to its children, else null.
  RGBAProtocol* cascadingParent(bool color) const {
    auto* parent = dynamic_cast<RGBAProtocol*>(this->getParent());
    if (!parent) return nullptr;
    bool cascades = color ? parent->isCascadeColorEnabled() : parent->isCascadeOpacityEnabled();
    return cascades ? parent : nullptr;
  }

  Color3B realColor_;
  Color3B displayedColor_;
  unsigned char realOpacity_ = 255;
  unsigned char displayedOpacity_ = 255;
  bool opacityModifyRGB_ = false;
  bool cascadeColorEnabled_ = false;
  bool cascadeOpacityEnabled_ = false;
};

}  // namespace engine
