/*
 * Builds an autoreleased fade whose percent is 1 - t: a quarter through, the tint weighs 0.75.
 */
#include "engine-additions/ShaderColorFadeOut.h"

ShaderColorFadeOut* ShaderColorFadeOut::create(float duration, const engine::Color3B& colour) {
    auto* action = new ShaderColorFadeOut();
    action->initWithDuration(duration, colour);
    action->autorelease();
    return action;
}
