// Pooled byte blocks: the unit in which packets and connection notices cross between the engine's
// thread and the socket worker. Leans on POSIX semaphores and the engine's log and shutdown hooks.
#pragma once

#include <cstdint>

class StateBlock {
 public:
  // A cleared block of at least size bytes (0 counts as 1), from the pool. start == end == buffer.
  static StateBlock* GetFreeBlock(uint32_t size);
  // A block around existing bytes: adopted (they must come from std::malloc; the block frees them)
  // or copied. Size 0 gives no block.
  static StateBlock* GetBlock(void* data, uint32_t size, bool adopt);

  StateBlock() = default;
  ~StateBlock();
  StateBlock(const StateBlock&) = delete;
  StateBlock& operator=(const StateBlock&) = delete;

  // Back to the pool (or freed when it is not of a pooled size or the pool is gone).
  void Release();

  // Each of these resets start and end to the buffer's start; false when the allocation failed.
  bool Init(uint32_t size);  // cleared storage
  bool Alloc(uint32_t size);
  bool InitEx(void* data, uint32_t size, bool adopt);
  bool Realloc(uint32_t size);  // keeps min(capacity, size) bytes
  void ZeroBuf();
  // An unpooled copy of the whole capacity, with the same content range, kind and code.
  StateBlock* Duplicate() const;

  uint32_t GetContentSize() const { return static_cast<uint32_t>(end - start); }

  unsigned char* buffer = nullptr;
  uint32_t capacity = 0;
  unsigned char* start = nullptr;
  unsigned char* end = nullptr;
  int32_t kind = 0;
  int32_t code = 0;
  bool ownsBuffer = true;

 private:
  void FreeBuffer();
};
