/*
 * Owns a mixed list of background and sprite shows and draws them from the lowest order number up,
 * so higher numbers land on top. Creation goes through insert, which takes ownership and sorts at
 * once, so Render needs no sorting. Callers get raw pointers that stay valid until the show is
 * destroyed or the manager is cleared.
 */
#include "framework/orvane/map/ShowManager.h"

#include <algorithm>

#include "engine/base/Log.h"
#include "framework/orvane/map/BackgroundShow.h"
#include "framework/orvane/map/SpriteShow.h"

namespace cmap {

ShowManager::~ShowManager() { Clear(); }

void ShowManager::SetViewSize(int, int) {}

iBackgroundShow* ShowManager::CreateBackgroundImp() { return new BackgroundShow(); }

iBackgroundShow* ShowManager::CreateBackground(int order) {
    iBackgroundShow* show = CreateBackgroundImp();
    insert(order, kBackground, show);
    return show;
}

iSpriteShow* ShowManager::CreateSprite(int order) {
    auto* show = new SpriteShow();
    insert(order, kSprite, show);
    return show;
}

// Re-sorts on each insertion. Adding orders 5, 1, 5 gives 1, first 5, second 5, so the later of
// two equals is drawn over the earlier.
void ShowManager::insert(int order, Kind kind, iShow* show) {
    m_entries.push_back({order, kind, std::unique_ptr<iShow>(show)});
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return a.order < b.order; });
}

void ShowManager::DestroyBackground(iBackgroundShow* show) { destroy(show, kBackground); }

void ShowManager::DestroySprite(iSpriteShow* show) { destroy(show, kSprite); }

void ShowManager::destroy(iShow* show, Kind kind) {
    if (show == nullptr) return;
    // Only addresses and kinds are compared; the show itself is not touched until the erase
    // deletes it.
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.show.get() == show && e.kind == kind; });
    if (it == m_entries.end()) {
        engine::log("ShowManager: a %s show it does not hold was not destroyed",
                    kind == kBackground ? "background" : "sprite");
        return;
    }
    m_entries.erase(it);
}

iShow* ShowManager::find(int order, Kind kind) const {
    for (const Entry& e : m_entries) {
        // A background and a sprite show may share a number, so the kind has to match too.
        if (e.order == order && e.kind == kind) return e.show.get();
    }
    return nullptr;
}

// The downcast relies on insert being given the kind that matches the show's type.
iBackgroundShow* ShowManager::GetBackground(int order) { return static_cast<iBackgroundShow*>(find(order, kBackground)); }

iSpriteShow* ShowManager::GetSprite(int order) { return static_cast<iSpriteShow*>(find(order, kSprite)); }

void ShowManager::Render() {
    for (Entry& e : m_entries) e.show->Render();
}

void ShowManager::Clear() {
    for (Entry& e : m_entries) e.show->Clear();
    m_entries.clear();
}

}  // namespace cmap
