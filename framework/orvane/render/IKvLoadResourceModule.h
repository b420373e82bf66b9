// One queue of small loading jobs that KvResourceLoad runs a few at a time each frame.
#pragma once

#include "engine/base/Object.h"

class IKvLoadResourceModule : public engine::Object {
public:
    // Jobs queued when the module is registered.
    virtual int loadingObjectCount() = 0;
    // Jobs left.
    virtual int loadingRemainderObject() = 0;
    // Does one job; the jobs left, 0 when nothing was left to do or the last job was done.
    virtual int loadObject() = 0;

    // The loader drops a module so marked the first time it finds its queue empty.
    bool isRemoveWhenDrained() const { return m_removeWhenDrained; }
    void setRemoveWhenDrained(bool remove) { m_removeWhenDrained = remove; }

private:
    bool m_removeWhenDrained = false;
};
