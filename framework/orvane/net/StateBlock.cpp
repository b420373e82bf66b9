/*
 * Manages the storage and life of one byte block. The buffer spans capacity bytes, while start and
 * end mark the content inside it. Blocks come from the pool when there is one and go back through
 * Release; without a pool they are plain heap objects.
 */
#include "framework/orvane/net/StateBlock.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/Log.h"
#include "framework/orvane/net/StateBlockManager.h"

StateBlock* StateBlock::GetFreeBlock(uint32_t size) {
  StateBlockManager* manager = StateBlockManager::Instance();
  if (KV_CHECK(manager != nullptr)) return manager->GetFreeBlock(size);
  // Without a pool the block gets exactly the requested size, not a class size.
  StateBlock* block = new StateBlock;
  if (!block->Init(size ? size : 1)) {
    delete block;
    return nullptr;
  }
  return block;
}

StateBlock* StateBlock::GetBlock(void* data, uint32_t size, bool adopt) {
  if (size == 0 || !KV_CHECK(data != nullptr)) return nullptr;
  StateBlock* block = new StateBlock;
  if (!block->InitEx(data, size, adopt)) {
    delete block;
    return nullptr;
  }
  return block;
}

StateBlock::~StateBlock() { FreeBuffer(); }

void StateBlock::Release() {
  // What counts is whether a pool exists now, not where the block came from.
  StateBlockManager* manager = StateBlockManager::Instance();
  if (manager) {
    manager->ReleaseBlock(this);
  } else if (capacity != 0) {
    delete this;
  }
}

void StateBlock::FreeBuffer() {
  if (ownsBuffer) std::free(buffer);
  buffer = start = end = nullptr;
  capacity = 0;
  // Back to the default, so that storage set next, by malloc or by adoption, is freed with the
  // block.
  ownsBuffer = true;
}

bool StateBlock::Init(uint32_t size) {
  if (!Alloc(size)) return false;
  ZeroBuf();
  return true;
}

bool StateBlock::Alloc(uint32_t size) {
  // The new storage is obtained before the old is freed, so a failed allocation leaves the block
  // as it was. Size 0 still asks for one byte, because malloc(0) may return null.
  unsigned char* storage = static_cast<unsigned char*>(std::malloc(size ? size : 1));
  if (!KV_CHECK(storage != nullptr)) return false;
  FreeBuffer();
  buffer = start = end = storage;
  capacity = size;
  return true;
}

bool StateBlock::InitEx(void* data, uint32_t size, bool adopt) {
  if (adopt) {
    FreeBuffer();
    buffer = start = static_cast<unsigned char*>(data);
    end = buffer + size;
    capacity = size;
    return true;
  }
  if (!Alloc(size)) return false;
  if (size > 0) std::memcpy(buffer, data, size);
  end = buffer + size;
  return true;
}

bool StateBlock::Realloc(uint32_t size) {
  unsigned char* storage = static_cast<unsigned char*>(std::malloc(size ? size : 1));
  if (!KV_CHECK(storage != nullptr)) return false;
  // Growing from 512 to 8192 keeps 512 bytes, shrinking from 512 to 100 keeps 100. Bytes gained by
  // growing are not cleared.
  uint32_t kept = size < capacity ? size : capacity;
  if (kept > 0) std::memcpy(storage, buffer, kept);
  FreeBuffer();
  buffer = start = end = storage;
  capacity = size;
  return true;
}

void StateBlock::ZeroBuf() {
  if (buffer && capacity) std::memset(buffer, 0, capacity);
}

StateBlock* StateBlock::Duplicate() const {
  StateBlock* copy = new StateBlock;
  if (!copy->Alloc(capacity)) {
    delete copy;
    return nullptr;
  }
  if (capacity > 0) std::memcpy(copy->buffer, buffer, capacity);
  // The content range is carried over as offsets, since the copy has its own buffer.
  copy->start = copy->buffer + (start - buffer);
  copy->end = copy->buffer + (end - buffer);
  copy->kind = kind;
  copy->code = code;
  return copy;
}
