/*
 * Keeps the position exactly as given, without range check or conversion, and hands it back with
 * the two flags.
 */
#include "framework/orvane/map/KvSpriteMovementEvent.h"

KvSpriteMovementEvent::KvSpriteMovementEvent(int mapX, int mapY) : m_mapX(mapX), m_mapY(mapY) {}

int KvSpriteMovementEvent::getMapX() const { return m_mapX; }

int KvSpriteMovementEvent::getMapY() const { return m_mapY; }

bool KvSpriteMovementEvent::isBeginGo() const { return m_beginGo; }

bool KvSpriteMovementEvent::isBeginStop() const { return m_beginStop; }
