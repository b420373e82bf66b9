#pragma once

#include <cstddef>

#include "framework/orvane/stream/MemoryStream.h"

// The stream a reader or writer works on, who owns it, and the mapped window. It holds no checks:
// the reader and the writer check their own preconditions and log them as theirs.
struct StreamLink {
  StreamLink() = default;
  ~StreamLink() {
    if (open) Detach();
    if (ownsStream) delete stream;
  }
  StreamLink(const StreamLink&) = delete;
  StreamLink& operator=(const StreamLink&) = delete;

  void Replace(iStream* next, bool takeOwnership) {
    if (next != stream) {
      // The window points into the old stream's block.
      if (open) Detach();
      if (ownsStream) delete stream;
    }
    stream = next;
    ownsStream = takeOwnership;
  }
  // The stream is open now; wasOpen tells whether it already was, so Detach leaves it so.
  void Attach(bool wasOpen) {
    attached = wasOpen;
    open = true;
    mapped = mappingEnabled && stream->CanBeMapped();
    cursor = mapped ? static_cast<unsigned char*>(stream->Map()) : nullptr;
    end = cursor ? cursor + stream->GetSize() : nullptr;
    memory = mapped ? nullptr : dynamic_cast<MemoryStream*>(stream);
  }
  void Detach() {
    if (!attached && stream && stream->IsOpen()) stream->Close();
    open = false;
    mapped = false;
    cursor = nullptr;
    end = nullptr;
    memory = nullptr;
  }
  size_t Left() const { return static_cast<size_t>(end - cursor); }

  iStream* stream = nullptr;
  bool ownsStream = true;
  bool open = false;
  bool attached = false;
  bool mappingEnabled = false;
  bool mapped = false;
  unsigned char* cursor = nullptr;
  unsigned char* end = nullptr;
  MemoryStream* memory = nullptr;  // unmapped on a memory stream: fixed-size values take its inline path
};
