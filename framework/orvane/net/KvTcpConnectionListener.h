/*
 * Abstract callbacks that hand an implementer the connection's opening and closing events.
 */
#pragma once

class MFNetCloseEvent;
class MFNetConnectEvent;

class KvTcpConnectionListener {
 public:
  virtual ~KvTcpConnectionListener() {}
  virtual void handleConnected(MFNetConnectEvent* event) = 0;
  virtual void handleDisconnected(MFNetCloseEvent* event) = 0;
};
