/*
 * Draws a picture in grey through a shader program that the sprite builds for itself. create()
 * takes the texture from the shared cache and covers it whole, then initWithTexture() sets up the
 * base sprite before initProgram() compiles, links and installs the program. The three weights add
 * up to 1, so white stays white, while pure red (1, 0, 0) becomes a grey of 0.299.
 */
#include "framework/orvane/ui/KvGraySprite.h"

#include "engine/base/Log.h"
#include "engine/gl/GLStateCache.h"
#include "engine/gl/Shaders.h"
#include "engine/textures/TextureCache.h"

namespace {

// GLSL ES gives fragment shaders no default float precision: without the line the shader does not compile.
const char* const kGreyFragment = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
void main() {
  vec4 texel = texture2D(u_texture, v_texCoord);
  float grey = dot(texel.rgb, vec3(0.299, 0.587, 0.114));
  gl_FragColor = vec4(grey, grey, grey, texel.a);
}
)";

}  // namespace

KvGraySprite* KvGraySprite::create(const char* file) {
  if (!file) {
    engine::log("KvGraySprite: no picture named");
    return nullptr;
  }
  // The texture cache logs a picture it cannot have.
  engine::Texture2D* texture = engine::TextureCache::sharedTextureCache()->addImage(file);
  if (!texture) return nullptr;
  return engine::createInitializedWith<KvGraySprite>([&](KvGraySprite* sprite) {
    return sprite->initWithTexture(texture, engine::Rect(engine::Point(), texture->getContentSize()));
  });
}

KvGraySprite::~KvGraySprite() = default;

bool KvGraySprite::initWithTexture(engine::Texture2D* texture, const engine::Rect& rect) {
  if (!engine::Sprite::initWithTexture(texture, rect, false)) return false;
  return initProgram();
}

bool KvGraySprite::initProgram() {
  auto* program = new engine::GLProgram();
  bool ok = program->initWithVertexShaderByteArray(engine::kShaderPositionTextureColorVert, kGreyFragment);
  if (ok) {
    // Attribute slots take effect at link time, so they are bound before link(). Uniform locations
    // exist only in a linked program, which is why updateUniforms() waits until after it.
    program->addAttribute(engine::GLProgram::kAttributeNamePosition, engine::kVertexAttribPosition);
    program->addAttribute(engine::GLProgram::kAttributeNameColor, engine::kVertexAttribColor);
    program->addAttribute(engine::GLProgram::kAttributeNameTexCoord, engine::kVertexAttribTexCoords);
    ok = program->link();
  }
  if (ok) {
    program->updateUniforms();
    setShaderProgram(program);
  } else {
    engine::log("KvGraySprite: the grey program does not build: %s", program->fragmentShaderLog().c_str());
  }
  // Gives up the reference from new on both paths; after a success the sprite is what keeps the
  // program alive.
  program->release();
  return ok;
}

void KvGraySprite::listenBackToForeground(engine::Object*) {
  // The old program belonged to the lost context, so the sprite lets go of it before a new one is
  // built.
  setShaderProgram(nullptr);
  initProgram();
}

void KvGraySprite::draw() { engine::Sprite::draw(); }
