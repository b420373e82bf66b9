/*
 * Ties a tag to one owned handler, so that a subscription can be called and later found again by
 * comparison.
 */
#pragma once

#include "framework/orvane/net/SlotFunctorBase.h"

// One subscription: a tag and the functor, which the slot owns.
class SubscriberSlot {
 public:
  explicit SubscriberSlot(SlotFunctorBase* functor, int tag = 0) : m_tag(tag), m_functor(functor) {}
  ~SubscriberSlot() { cleanup(); }
  SubscriberSlot(const SubscriberSlot&) = delete;
  SubscriberSlot& operator=(const SubscriberSlot&) = delete;

  void cleanup() {
    delete m_functor;
    // Cleared so the destructor can run cleanup again after an early call.
    m_functor = nullptr;
  }
  int getTag() const { return m_tag; }
  SlotFunctorBase* getFunctor() const { return m_functor; }
  // An emptied slot reports true without calling anything.
  bool call(const EventArgs& args) const { return m_functor ? (*m_functor)(args) : true; }
  // Same tag and equal functors.
  bool matches(const SubscriberSlot& other) const {
    // A slot without a functor matches nothing, not even itself.
    return m_tag == other.m_tag && m_functor && other.m_functor && *m_functor == *other.m_functor;
  }

 private:
  int m_tag;
  SlotFunctorBase* m_functor;
};
