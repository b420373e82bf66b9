#pragma once

#include <semaphore.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class StateBlock;

// The process-wide pool of free blocks in five size classes, guarded by one semaphore so the engine's
// thread and the socket worker can both take and give back blocks. Callers that hold a queue's
// semaphore may take this one inside it, never the other way round: nothing here calls out while it
// is held.
class StateBlockManager {
 public:
  static const uint32_t m_blockGroupsLimit[5];

  // Creates the pool (once) and registers its destruction with the engine's shutdown hooks.
  static void Init();
  // Destroys the pool and every pooled block; blocks in flight are freed on release.
  static void End();
  static StateBlockManager* Instance();

  StateBlock* GetFreeBlock(uint32_t size);
  void ReleaseBlock(StateBlock* block);
  // Free blocks waiting in the class of that limit (0 for a size that is no class limit).
  size_t GetFreeCount(uint32_t limit);

 private:
  StateBlockManager();
  ~StateBlockManager();

  void Lock();
  void Unlock();

  sem_t m_semaphore;
  std::vector<StateBlock*> m_freeBlocks[5];
  unsigned m_shutdownHook = 0;
};
