/*
 * Lets one object receive server messages after they are decoded.
 */
#pragma once

class ActionEventBase;

class KvCommunicationListener {
 public:
  virtual ~KvCommunicationListener() {}
  virtual void handleRecv(ActionEventBase* event) = 0;
};
