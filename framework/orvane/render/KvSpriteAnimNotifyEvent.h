// What a character's animation notify handler receives with each movement event of its body: the
// sprite (held while the notification lives), the action it plays and the event type
// (kMovementEventStart, kMovementEventComplete, kMovementEventLoopComplete).
#pragma once

#include "engine/base/Object.h"

namespace core {
class RenderSprite;
}

class KvSpriteAnimNotifyEvent : public engine::Object {
public:
    KvSpriteAnimNotifyEvent() = default;
    KvSpriteAnimNotifyEvent(core::RenderSprite* sprite, int action, int notify);
    ~KvSpriteAnimNotifyEvent() override;

    core::RenderSprite* getSprite() const { return m_sprite; }
    int getCurAction() const { return m_action; }
    int getNotify() const { return m_notify; }

private:
    core::RenderSprite* m_sprite = nullptr;  // retained
    int m_action = -1;
    int m_notify = -1;
};
