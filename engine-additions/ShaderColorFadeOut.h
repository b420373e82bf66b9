// Tints the target from the tint back to the picture over the duration.
#pragma once

#include "engine-additions/ShaderColorFade.h"

class ShaderColorFadeOut : public ShaderColorFade {
public:
    static ShaderColorFadeOut* create(float duration, const engine::Color3B& colour);
    ShaderColorFadeOut() : ShaderColorFade(1.f) {}

protected:
    float percentAt(float t) const override { return 1.f - t; }
};
