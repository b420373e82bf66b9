/*
 * Supplies empty default handlers, so a subclass overrides only the gestures it needs.
 */
#include "framework/orvane/game/KvTouchProtocol.h"

KvTouchProtocol::~KvTouchProtocol() = default;

void KvTouchProtocol::singleTouch(const engine::Point&) {}

void KvTouchProtocol::doubleTouch(const engine::Point&) {}

void KvTouchProtocol::longTouch(const engine::Point&) {}
