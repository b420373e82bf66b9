/*
 * Moves each connection through three lists: added, active and removed. A new one waits in m_added
 * until the next Tick, and a removed one stays allocated until the end of a tick.
 */
#include "framework/orvane/net/NetSystem.h"

#include <algorithm>

#include "framework/orvane/net/Network.h"
#include "framework/orvane/net/StateBlockManager.h"

namespace {

bool take(std::vector<Network*>& networks, Network* network) {
  auto found = std::find(networks.begin(), networks.end(), network);
  if (found == networks.end()) return false;
  networks.erase(found);
  return true;
}

}  // namespace

NetSystem::~NetSystem() {
  // A network sits in one list at a time, so each is deleted once; the pool is ended after them.
  for (auto* list : {&m_active, &m_added, &m_removed}) {
    for (Network* network : *list) delete network;
    list->clear();
  }
  Close();
}

Network* NetSystem::CreateNetwork() {
  Network* network = new Network();
  m_added.push_back(network);
  return network;
}

void NetSystem::RemoveNetwork(Network* network) {
  bool known = take(m_active, network);
  if (take(m_added, network)) known = true;
  // Unknown or already removed pointers are ignored, which prevents a double delete.
  if (known) m_removed.push_back(network);
}

bool NetSystem::Tick() {
  m_active.insert(m_active.end(), m_added.begin(), m_added.end());
  m_added.clear();
  // Over a copy: handlers may create and remove networks while this runs; removed ones stop here.
  const std::vector<Network*> ticking = m_active;
  for (Network* network : ticking) {
    // Checked again for each network, because an earlier handler in this loop may have removed it.
    if (std::find(m_removed.begin(), m_removed.end(), network) == m_removed.end()) network->Tick();
  }
  for (Network* network : m_removed) delete network;
  m_removed.clear();
  return true;
}

bool NetSystem::Run() {
  StateBlockManager::Init();
  return true;
}

bool NetSystem::Close() {
  StateBlockManager::End();
  return true;
}

std::string NetSystem::GetAddressByName(const char*) { return std::string(); }
