#include "engine/scene/ClippingNode.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <vector>

#include "engine/base/Array.h"
#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/gl/GLPrimitives.h"
#include "engine/gl/ShaderCache.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"

namespace engine {

namespace {

// Stencil bits taken by the clipping nodes being visited, innermost last.
int g_layer = -1;

// The stencil state a clipping node changes, saved so nested and outside users get theirs back.
struct StencilState {
  GLboolean enabled, depthWrite;
  GLint writeMask, func, ref, valueMask, fail, depthFail, pass;

  void save() {
    enabled = glIsEnabled(GL_STENCIL_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrite);
    glGetIntegerv(GL_STENCIL_WRITEMASK, &writeMask);
    glGetIntegerv(GL_STENCIL_FUNC, &func);
    glGetIntegerv(GL_STENCIL_REF, &ref);
    glGetIntegerv(GL_STENCIL_VALUE_MASK, &valueMask);
    glGetIntegerv(GL_STENCIL_FAIL, &fail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &depthFail);
    glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &pass);
  }
  void restore() const {
    glStencilFunc(static_cast<GLenum>(func), ref, static_cast<GLuint>(valueMask));
    glStencilOp(static_cast<GLenum>(fail), static_cast<GLenum>(depthFail), static_cast<GLenum>(pass));
    glStencilMask(static_cast<GLuint>(writeMask));
    glDepthMask(depthWrite);
    if (!enabled) glDisable(GL_STENCIL_TEST);
  }
};

// The nodes of a stencil subtree that draw a texture with the default program, which the alpha
// test replaces: sprites (labels and render textures draw through one) and batch nodes, which draw
// their sprites (and a nine-slice sprite's parts) themselves.
void collectTextured(Node* node, std::vector<Node*>* out) {
  const bool textured = dynamic_cast<Sprite*>(node) || dynamic_cast<SpriteBatchNode*>(node);
  if (textured && !node->getShaderProgram()) out->push_back(node);
  if (Array* children = node->getChildren())
    for (Object* child : children->data()) collectTextured(static_cast<Node*>(child), out);
}

}  // namespace

ClippingNode* ClippingNode::create() { return createInitialized<ClippingNode>(); }

ClippingNode* ClippingNode::create(Node* stencil) {
  return createInitializedWith<ClippingNode>([stencil](ClippingNode* node) { return node->init(stencil); });
}

ClippingNode::~ClippingNode() {
  if (stencil_) stencil_->release();
}

bool ClippingNode::init() { return init(nullptr); }

bool ClippingNode::init(Node* stencil) {
  if (!Node::init()) return false;
  setStencil(stencil);
  alphaThreshold_ = 1.f;
  inverted_ = false;
  return true;
}

void ClippingNode::setStencil(Node* stencil) {
  if (stencil == stencil_) return;
  if (stencil) stencil->retain();
  if (stencil_) {
    if (running_) {
      stencil_->onExitTransitionDidStart();
      stencil_->onExit();
    }
    stencil_->release();
  }
  stencil_ = stencil;
  if (stencil_ && running_) {
    stencil_->onEnter();
    stencil_->onEnterTransitionDidFinish();
  }
}

void ClippingNode::setAlphaThreshold(float threshold) {
  // NaN becomes 1 (no alpha test): the comparisons below are false for it.
  alphaThreshold_ = threshold >= 0.f ? std::min(threshold, 1.f) : (threshold < 0.f ? 0.f : 1.f);
}

void ClippingNode::onEnter() {
  Node::onEnter();
  if (stencil_) stencil_->onEnter();
}

void ClippingNode::onEnterTransitionDidFinish() {
  Node::onEnterTransitionDidFinish();
  if (stencil_) stencil_->onEnterTransitionDidFinish();
}

void ClippingNode::onExitTransitionDidStart() {
  if (stencil_) stencil_->onExitTransitionDidStart();
  Node::onExitTransitionDidStart();
}

void ClippingNode::onExit() {
  if (stencil_) stencil_->onExit();
  Node::onExit();
}

void ClippingNode::drawStencil() {
  GLProgram* alphaTest = nullptr;
  std::vector<Node*> textured;
  if (alphaThreshold_ < 1.f) {
    alphaTest = ShaderCache::sharedShaderCache()->programForKey(kShaderPositionTextureColorAlphaTest);
    if (alphaTest) {
      alphaTest->use();
      alphaTest->setUniformLocationWith1f(alphaTest->getUniformLocationForName("u_alpha_value"), alphaThreshold_);
      collectTextured(stencil_, &textured);
      for (Node* n : textured) n->setShaderProgram(alphaTest);
    }
  }
  MatrixStack& modelView = Director::getInstance()->getModelViewStack();
  modelView.push();
  transform();
  stencil_->visit();
  modelView.pop();
  for (Node* n : textured) n->setShaderProgram(nullptr);
}

void ClippingNode::visit() {
  if (!visible_) return;
  Director* director = Director::getInstance();
  if (!director->isContextReady()) return Node::visit();
  if (!stencil_ || !stencil_->isVisible()) {
    // Nothing marks the stencil: the children show everywhere when inverted, nowhere otherwise.
    if (inverted_) Node::visit();
    return;
  }
  GLint bits = 0;
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  if (g_layer + 1 >= bits) {
    if (!warned_) log("ClippingNode: no stencil bit left (%d bits, %d in use); drawing unclipped", bits, g_layer + 1);
    warned_ = true;
    return Node::visit();
  }
  ++g_layer;
  const GLuint layerBit = 1u << g_layer;
  const GLuint layerAndBelow = layerBit | (layerBit - 1);
  StencilState saved;
  saved.save();

  glEnable(GL_STENCIL_TEST);
  glStencilMask(layerBit);
  glDepthMask(GL_FALSE);
  // Every pixel starts outside (inside when inverted); GL_NEVER keeps the colour untouched.
  glStencilFunc(GL_NEVER, layerBit, layerBit);
  glStencilOp(inverted_ ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
  static const float kScreen[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
  static const float kColours[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  drawSolidQuad(Mat4(), kScreen, kColours);
  // What the stencil draws flips its pixels.
  glStencilOp(inverted_ ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
  drawStencil();

  // The children draw where this bit and every outer clipping node's bit are set.
  glDepthMask(saved.depthWrite);
  glStencilFunc(GL_EQUAL, static_cast<GLint>(layerAndBelow), layerAndBelow);
  glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
  Node::visit();

  saved.restore();
  --g_layer;
}

}  // namespace engine
