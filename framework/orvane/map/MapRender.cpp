/*
 * Swaps and disposes of the show manager that a renderer owns.
 */
#include "framework/orvane/map/MapRender.h"

#include "framework/orvane/map/iShowManager.h"

namespace cmap {

MapRender::~MapRender() { SetShowManager(nullptr); }

void MapRender::SetShowManager(iShowManager* manager) {
    // Without this, setting the same manager again would delete it and keep the dead pointer.
    if (manager == m_showManager) return;
    if (m_showManager != nullptr) {
        m_showManager->Clear();
        delete m_showManager;
    }
    m_showManager = manager;
}

}  // namespace cmap
