#pragma once

#include <cstdint>

#include "engine/base/Object.h"

class iBinaryReader;
class iBinaryWriter;

// A server message that can decode and encode itself; the base does neither.
class ActionEventBase : public engine::Object {
 public:
  virtual void unpackFromBuffer(iBinaryReader* reader);
  virtual void packToBuffer(iBinaryWriter* writer);

  uint16_t getMessageId() const { return m_messageId; }
  void setMessageId(uint16_t id) { m_messageId = id; }

 private:
  uint16_t m_messageId = 0;
};
