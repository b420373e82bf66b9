// Tints the target from the picture to the tint over the duration.
#pragma once

#include "engine-additions/ShaderColorFade.h"

class ShaderColorFadeIn : public ShaderColorFade {
public:
    static ShaderColorFadeIn* create(float duration, const engine::Color3B& colour);
    ShaderColorFadeIn() : ShaderColorFade(0.f) {}

protected:
    float percentAt(float t) const override { return t; }
};
