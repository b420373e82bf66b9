/*
 * Abstract base for writers bound to an iStream: set the stream, open, write through a derived
 * interface, close.
 */
#pragma once

#include "framework/orvane/stream/iStream.h"

class iStreamWriter {
 public:
  virtual ~iStreamWriter() {}
  virtual void SetStream(iStream* stream, bool takeOwnership) = 0;
  virtual iStream* GetStream() const = 0;
  virtual bool HasStream() const = 0;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};
