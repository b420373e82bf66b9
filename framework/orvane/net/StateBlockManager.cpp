/*
 * Recycles blocks through five free lists, one per size class, to save repeated allocation.
 * GetFreeBlock picks a class and reuses a block or allocates one; ReleaseBlock finds the class
 * again from the block's capacity alone. A mutex covers creating and ending the pool, while the
 * semaphore covers the lists.
 */
#include "framework/orvane/net/StateBlockManager.h"

#include <cerrno>
#include <mutex>

#include "engine/base/Log.h"
#include "engine/base/ShutdownHooks.h"
#include "framework/orvane/net/StateBlock.h"

const uint32_t StateBlockManager::m_blockGroupsLimit[5] = {512, 8192, 16384, 32768, 65536};

namespace {

// Guards creation and destruction of the pool itself, not its lists.
std::mutex& instanceMutex() {
  static std::mutex m;
  return m;
}

StateBlockManager*& instance() {
  static StateBlockManager* manager = nullptr;
  return manager;
}

int groupOfLimit(uint32_t capacity) {
  for (int i = 0; i < 5; ++i)
    if (StateBlockManager::m_blockGroupsLimit[i] == capacity) return i;
  return -1;
}

}  // namespace

// An initial count of 1 makes the semaphore work as a mutex.
StateBlockManager::StateBlockManager() { sem_init(&m_semaphore, 0, 1); }

StateBlockManager::~StateBlockManager() {
  for (auto& list : m_freeBlocks)
    for (StateBlock* b : list) delete b;
  sem_destroy(&m_semaphore);
}

void StateBlockManager::Init() {
  std::lock_guard<std::mutex> lock(instanceMutex());
  if (instance()) return;
  instance() = new StateBlockManager;
  instance()->m_shutdownHook = engine::addShutdownHook("StateBlockManager", [] { StateBlockManager::End(); });
}

void StateBlockManager::End() {
  StateBlockManager* manager;
  {
    std::lock_guard<std::mutex> lock(instanceMutex());
    manager = instance();
    // Detached under the mutex, then destroyed outside it. A second End finds null and returns, so
    // both the shutdown hook and an explicit call may end the pool.
    instance() = nullptr;
  }
  if (!manager) return;
  engine::removeShutdownHook(manager->m_shutdownHook);
  delete manager;
}

StateBlockManager* StateBlockManager::Instance() { return instance(); }

void StateBlockManager::Lock() {
  // A signal can interrupt the wait; without the retry the caller would go on without holding the
  // semaphore.
  while (sem_wait(&m_semaphore) != 0 && errno == EINTR) {
  }
}

void StateBlockManager::Unlock() { sem_post(&m_semaphore); }

StateBlock* StateBlockManager::GetFreeBlock(uint32_t size) {
  if (size == 0) size = 1;
  int group = -1;
  for (int i = 0; i < 5; ++i) {
    // The limit must exceed the size: 511 bytes fit the 512 class, but 512 bytes take an 8192
    // block. From 65536 up no class fits and the block is allocated at its exact size.
    if (m_blockGroupsLimit[i] > size) {
      group = i;
      break;
    }
  }
  StateBlock* block = nullptr;
  if (group >= 0) {
    Lock();
    std::vector<StateBlock*>& list = m_freeBlocks[group];
    if (!list.empty()) {
      block = list.back();
      list.pop_back();
    }
    Unlock();
  }
  // Allocation and clearing happen outside the lock: the block is ours alone by then.
  if (block) {
    block->start = block->end = block->buffer;
    block->ZeroBuf();
    return block;
  }
  block = new StateBlock;
  if (!block->Init(group >= 0 ? m_blockGroupsLimit[group] : size)) {
    delete block;
    return nullptr;
  }
  return block;
}

void StateBlockManager::ReleaseBlock(StateBlock* block) {
  if (!block || block->capacity == 0) return;
  // Only an exact class limit is pooled. A block allocated for 65536 bytes matches the last limit
  // and joins that list, while one of 70000 is deleted.
  int group = block->ownsBuffer ? groupOfLimit(block->capacity) : -1;
  if (group >= 0) {
    block->start = block->end = block->buffer;
    block->kind = 0;
    block->code = 0;
    Lock();
    m_freeBlocks[group].push_back(block);
    Unlock();
    return;
  }
  delete block;
}

size_t StateBlockManager::GetFreeCount(uint32_t limit) {
  int group = groupOfLimit(limit);
  if (group < 0) return 0;
  Lock();
  size_t n = m_freeBlocks[group].size();
  Unlock();
  return n;
}
