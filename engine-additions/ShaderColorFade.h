// Tints its target with the colour-mix program "ShaderPositionTextureMixColor" for its duration: an
// overlay blend of the picture with a colour, weighted by a percent that moves with the action. The
// colour and percent are the target's own uniform values, so nodes tinted at once keep their colours.
// ShaderColorFadeIn and ShaderColorFadeOut pick the direction; at the end the target draws with
// "ShaderPositionTextureColor".
#pragma once

#include "engine/actions/ActionInterval.h"
#include "engine/base/Types.h"

namespace engine {
class GLProgram;
}

constexpr const char* kShaderPositionTextureMixColor = "ShaderPositionTextureMixColor";

// Registers the colour-mix program with the shader cache (built and rebuilt with the built-ins);
// later calls do nothing.
void registerColorMixProgram();

class ShaderColorFade : public engine::ActionInterval {
public:
    ~ShaderColorFade() override;
    bool initWithDuration(float duration, const engine::Color3B& colour);
    void startWithTarget(engine::Node* target) override;
    void update(float t) override;
    void stop() override;

protected:
    explicit ShaderColorFade(float startPercent) : m_startPercent(startPercent) {}
    // The weight of the tint at t (0 .. 1 of the duration).
    virtual float percentAt(float t) const = 0;

private:
    void setUniforms(float percent);

    engine::Color3B m_colour{255, 255, 255};
    engine::GLProgram* m_program = nullptr;
    float m_startPercent;
};
