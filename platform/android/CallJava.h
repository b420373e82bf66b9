// Calls into the publisher SDK's Java class; each passes the texts and numbers the SDK expects and does
// nothing when the SDK lacks the method.
#pragma once

class CallJava {
 public:
  static void initCall();
  static void loginCall();
  static void changeUser();
  static void setRoleInfoCall(const char* text);
  static void payCall(const char* text);
  static void closeCall();
};
