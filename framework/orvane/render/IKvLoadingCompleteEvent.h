// Told once when every queue of KvResourceLoad is empty (the map waiting for its pictures).
#pragma once

class IKvLoadingCompleteEvent {
public:
    virtual ~IKvLoadingCompleteEvent() = default;
    virtual void onLoadCompleted() = 0;
};
