/*
 * Lets differently typed event handlers be called and compared through one interface.
 */
#pragma once

#include "framework/orvane/net/EventArgs.h"

class SlotFunctorBase {
 public:
  virtual ~SlotFunctorBase() {}
  virtual bool operator()(const EventArgs& args) = 0;
  virtual bool operator==(const SlotFunctorBase& other) const = 0;
};
