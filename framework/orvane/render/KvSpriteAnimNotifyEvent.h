// What a character's animation notify handler receives with each movement event of its body: the
// sprite, the action it plays and the event type (kMovementEventStart, ...Complete, ...LoopComplete).
// The sprite's own object, valid until its next notification.
#pragma once

namespace core {
class RenderSprite;
}

class KvSpriteAnimNotifyEvent {
public:
    KvSpriteAnimNotifyEvent() = default;
    KvSpriteAnimNotifyEvent(core::RenderSprite* sprite, int action, int notify)
        : m_sprite(sprite), m_action(action), m_notify(notify) {}

    core::RenderSprite* getSprite() const { return m_sprite; }
    int getCurAction() const { return m_action; }
    int getNotify() const { return m_notify; }

private:
    core::RenderSprite* m_sprite = nullptr;
    int m_action = -1;
    int m_notify = -1;
};
