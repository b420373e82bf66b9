/*
 * Builds an autoreleased fade whose percent equals t: a quarter through, the tint weighs 0.25.
 */
#include "engine-additions/ShaderColorFadeIn.h"

ShaderColorFadeIn* ShaderColorFadeIn::create(float duration, const engine::Color3B& colour) {
    auto* action = new ShaderColorFadeIn();
    action->initWithDuration(duration, colour);
    action->autorelease();
    return action;
}
