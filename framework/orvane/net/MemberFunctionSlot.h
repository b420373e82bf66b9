#pragma once

#include "framework/orvane/net/SlotFunctorBase.h"

// Calls a member function on an object. Equal to another slot for the same function and object.
template <typename T>
class MemberFunctionSlot : public SlotFunctorBase {
 public:
  typedef bool (T::*MemberFunctionType)(const EventArgs&);

  MemberFunctionSlot(MemberFunctionType function, T* object) : d_function(function), d_object(object) {}

  bool operator()(const EventArgs& args) override { return (d_object->*d_function)(args); }

  bool operator==(const SlotFunctorBase& other) const override {
    const MemberFunctionSlot* slot = dynamic_cast<const MemberFunctionSlot*>(&other);
    return slot && slot->d_function == d_function && slot->d_object == d_object;
  }

 private:
  MemberFunctionType d_function;
  T* d_object;
};
