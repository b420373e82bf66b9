// Sprites whose placing is spread over frames, one per job, in the order of the nodes' identity.
// A node queued with a script handler goes to that handler (the node as typed user data and its
// tag); without one, to the placer the map facade installs (the tag names the layer); with neither,
// it is only released.
#pragma once

#include <functional>
#include <map>

#include "engine/script/ScriptHandler.h"

#include "framework/orvane/render/IKvLoadResourceModule.h"

namespace engine {
class Node;
}

class KvRenderSpriteModule : public IKvLoadResourceModule {
public:
    using Placer = std::function<void(engine::Node* node, int layer)>;

    static KvRenderSpriteModule* create();
    ~KvRenderSpriteModule() override;

    // Installed by the map facade for nodes queued without a handler; empty to remove it.
    static void setPlacer(Placer placer);

    // Retains the node; a node queued again keeps one entry with the new handler (the old is freed).
    void addLoadObject(engine::Node* node, engine::ScriptHandler handler = engine::ScriptHandler());
    // Lets go of the node and frees its handler; nothing happens for it any more.
    void removeLoadObject(engine::Node* node);
    // Whether the node is still waiting here.
    bool hasLoadObject(engine::Node* node) const { return m_entries.count(node) != 0; }
    void clearAllObject();

    int loadingObjectCount() override { return loadingRemainderObject(); }
    int loadingRemainderObject() override { return static_cast<int>(m_entries.size()); }
    int loadObject() override;

private:
    std::map<engine::Node*, engine::ScriptHandler> m_entries;
};
