/*
 * Draws its target with an overlay tint by way of per-node uniforms. Starting fetches the shared
 * program, keeps a reference to it and puts it on the target; each update asks the subclass for a
 * percent and writes it along with the colour; stopping clears the uniforms and puts the target on
 * the plain position-texture-colour program. m_program also tells whether a program was obtained,
 * so updates do nothing while it is null.
 */
#include "engine-additions/ShaderColorFade.h"

#include "engine/base/Log.h"
#include "engine/gl/GLProgram.h"
#include "engine/gl/ShaderCache.h"
#include "engine/gl/Shaders.h"
#include "engine/scene/Node.h"

namespace {

// The overlay works on straight colour (the texture is premultiplied), so translucent edges are not
// darkened twice; the result is premultiplied again.
const char* const kMixColorFrag = R"(
precision mediump float;
varying vec4 v_fragmentColor;
varying vec2 v_texCoord;
uniform sampler2D u_texture;
uniform vec3 u_mixColor;
uniform float u_percent;
uniform float u_originalAlpha;
void main() {
  vec4 s = texture2D(u_texture, v_texCoord);
  float a = s.a;
  vec3 c = a > 0.0 ? s.rgb / a : vec3(0.0);
  vec3 high = 1.0 - (1.0 - c) * (1.0 - u_mixColor) / 0.5;
  vec3 low = c * u_mixColor / 0.5;
  vec3 mixed = mix(low, high, step(0.5000001, c));
  gl_FragColor = u_originalAlpha * a * vec4(mix(c, mixed, u_percent), 1.0);
}
)";

}  // namespace

void registerColorMixProgram() {
    // The function-local static registers once, on the first call, so startWithTarget() can call
    // this each time.
    static const bool registered = engine::ShaderCache::registerProgram(
        kShaderPositionTextureMixColor, engine::kShaderPositionTextureColorVert, kMixColorFrag);
    (void)registered;
}

ShaderColorFade::~ShaderColorFade() {
    // A reference is still held when the action is dropped without stop(), as when it is removed
    // from its manager.
    if (m_program) m_program->release();
}

bool ShaderColorFade::initWithDuration(float duration, const engine::Color3B& colour) {
    const bool ok = ActionInterval::initWithDuration(duration);
    m_colour = colour;
    return ok;
}

void ShaderColorFade::startWithTarget(engine::Node* target) {
    ActionInterval::startWithTarget(target);
    if (!target) return;
    registerColorMixProgram();
    engine::GLProgram* program = engine::ShaderCache::sharedShaderCache()->programForKey(kShaderPositionTextureMixColor);
    if (!program) {
        engine::log("ShaderColorFade: no program %s", kShaderPositionTextureMixColor);
        return;
    }
    // Retained before the old one is released, because on a restart both may be the same program.
    program->retain();
    if (m_program) m_program->release();
    m_program = program;
    target->setShaderProgram(program);
    const float opaque = 1.f;
    target->setShaderUniform("u_originalAlpha", &opaque, 1);
    // Sets percent and colour at once, so a draw before the first update already has them.
    setUniforms(m_startPercent);
}

void ShaderColorFade::update(float t) {
    if (m_program) setUniforms(percentAt(t));
}

void ShaderColorFade::stop() {
    if (engine::Node* target = getTarget()) {
        if (m_program) m_program->release();
        m_program = nullptr;
        target->removeShaderUniforms();
        target->setShaderProgram(
            engine::ShaderCache::sharedShaderCache()->programForKey(engine::kShaderPositionTextureColor));
    }
    // Comes last because it clears target_, which the clean-up above reads.
    ActionInterval::stop();
}

void ShaderColorFade::setUniforms(float percent) {
    engine::Node* target = getTarget();
    if (!target) return;
    // The shader takes 0..1 floats: a channel of 51 becomes 0.2.
    const float colour[3] = {m_colour.r / 255.f, m_colour.g / 255.f, m_colour.b / 255.f};
    target->setShaderUniform("u_percent", &percent, 1);
    target->setShaderUniform("u_mixColor", colour, 3);
}
