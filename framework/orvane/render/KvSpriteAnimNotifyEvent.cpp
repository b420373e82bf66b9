/*
 * Keeps the sprite alive by pairing a retain in the constructor with a release in the destructor;
 * null is accepted.
 */
#include "framework/orvane/render/KvSpriteAnimNotifyEvent.h"

#include "framework/orvane/render/RenderSprite.h"

KvSpriteAnimNotifyEvent::KvSpriteAnimNotifyEvent(core::RenderSprite* sprite, int action, int notify)
    : m_sprite(sprite), m_action(action), m_notify(notify) {
    if (m_sprite) m_sprite->retain();
}

KvSpriteAnimNotifyEvent::~KvSpriteAnimNotifyEvent() {
    if (m_sprite) m_sprite->release();
}
