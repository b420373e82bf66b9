#pragma once

#include <string>
#include <vector>

class Network;

// Keeps the game server connections, ticks them every frame and destroys removed ones at the end of
// the next tick, so a connection can be removed from inside its own event handler. Engine thread only.
class NetSystem {
 public:
  NetSystem() = default;
  virtual ~NetSystem();
  NetSystem(const NetSystem&) = delete;
  NetSystem& operator=(const NetSystem&) = delete;

  // Owned by the system; first ticked on the tick after the one that adds it.
  virtual Network* CreateNetwork();
  virtual void RemoveNetwork(Network* network);
  virtual bool Tick();
  // Creates the block pool.
  virtual bool Run();
  // Destroys the block pool.
  virtual bool Close();
  virtual std::string GetAddressByName(const char* name);

 private:
  std::vector<Network*> m_active;
  std::vector<Network*> m_added;
  std::vector<Network*> m_removed;
};
