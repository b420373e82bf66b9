// A node whose children show only where its stencil node draws (or, inverted, only where it does
// not). The stencil is any node, drawn in this node's space into one bit of the stencil buffer per
// nesting level, so clipping nodes inside clipping nodes show the intersection. With an alpha
// threshold below 1 the stencil's textured nodes (sprites, labels, batch nodes, nine-slice sprites)
// that draw with the default program count only pixels whose alpha is above it; at 1 every pixel
// the stencil draws counts. Needs a stencil buffer (the frame's or a render texture's depth-stencil); where
// there is none, or the nesting runs out of bits, the children draw unclipped and a line is logged.
#pragma once

#include "engine/scene/Node.h"

namespace engine {

class ClippingNode : public Node {
 public:
  static ClippingNode* create();
  // stencil may be null (nothing shows until one is set, everything when inverted).
  static ClippingNode* create(Node* stencil);

  ClippingNode() = default;
  ~ClippingNode() override;
  bool init() override;
  bool init(Node* stencil);

  Node* getStencil() const { return stencil_; }
  // Retained; it enters and leaves the scene with this node.
  void setStencil(Node* stencil);
  float getAlphaThreshold() const { return alphaThreshold_; }
  // Clamped to 0 .. 1.
  void setAlphaThreshold(float threshold);
  bool isInverted() const { return inverted_; }
  void setInverted(bool inverted) { inverted_ = inverted; }

  void onEnter() override;
  void onEnterTransitionDidFinish() override;
  void onExitTransitionDidStart() override;
  void onExit() override;
  void visit() override;

 private:
  void drawStencil();

  Node* stencil_ = nullptr;
  float alphaThreshold_ = 1.f;
  bool inverted_ = false;
  bool warned_ = false;
};

}  // namespace engine
