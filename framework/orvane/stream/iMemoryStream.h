#pragma once

#include "framework/orvane/stream/iStream.h"

// A stream whose bytes live in one block in memory.
class iMemoryStream : public iStream {
 public:
  virtual void* GetRawPointer() = 0;
  // Adopts block (allocated with std::malloc) as the whole content; the stream frees it.
  virtual void InitRawPointer(void* block, int count) = 0;
};
