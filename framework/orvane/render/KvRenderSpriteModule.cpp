/*
 * Queues nodes in a map keyed by pointer, holding one reference per entry, and hands out one node
 * per loadObject call. Each way out of the queue, by loading, removal or clearing, takes the entry
 * off the map first and then autoreleases the node, so the node outlives the current call.
 */
#include "framework/orvane/render/KvRenderSpriteModule.h"

#include <utility>

#include "engine/scene/Node.h"
#include "engine/script/LuaEngine.h"

namespace {

KvRenderSpriteModule::Placer& placer() {
    static KvRenderSpriteModule::Placer p;
    return p;
}

}  // namespace

KvRenderSpriteModule* KvRenderSpriteModule::create() {
    auto* module = new KvRenderSpriteModule();
    module->autorelease();
    return module;
}

KvRenderSpriteModule::~KvRenderSpriteModule() { clearAllObject(); }

void KvRenderSpriteModule::setPlacer(Placer p) { placer() = std::move(p); }

void KvRenderSpriteModule::addLoadObject(engine::Node* node, engine::ScriptHandler handler) {
    if (!node) return;
    auto it = m_entries.find(node);
    if (it != m_entries.end()) {
        // No second retain here: an entry stands for exactly one reference, which a single
        // autorelease gives back later.
        it->second = std::move(handler);
        return;
    }
    node->retain();
    m_entries[node] = std::move(handler);
}

void KvRenderSpriteModule::removeLoadObject(engine::Node* node) {
    auto it = m_entries.find(node);
    if (it == m_entries.end()) return;
    m_entries.erase(it);
    node->autorelease();
}

void KvRenderSpriteModule::clearAllObject() {
    std::map<engine::Node*, engine::ScriptHandler> entries;
    entries.swap(m_entries);
    for (auto& entry : entries) entry.first->autorelease();
}

int KvRenderSpriteModule::loadObject() {
    if (m_entries.empty()) return 0;
    auto first = m_entries.begin();
    engine::Node* node = first->first;
    const engine::ScriptHandler handler = std::move(first->second);
    // Erased before the call, so the callback can queue the same node again; the count returned at
    // the end then includes it.
    m_entries.erase(first);
    // Balances the queue's retain; the pool keeps the node alive for the call below.
    node->autorelease();
    if (handler) {
        handler.engine()->getLuaStack()->callHandler(handler.get(), [node](engine::LuaStack& s) {
            s.pushObject(node, "Node");
            s.pushInt(node->getTag());
            return 2;
        });
    } else if (placer()) {
        placer()(node, node->getTag());
    }
    return loadingRemainderObject();
}
