// Makes one kind of control for the factory registry, known by its type name.
#pragma once

#include <string>

#include "engine/scene/Node.h"

class KvControlFactory {
 public:
  explicit KvControlFactory(std::string typeName) : typeName_(std::move(typeName)) {}
  virtual ~KvControlFactory() = default;
  KvControlFactory(const KvControlFactory&) = delete;
  KvControlFactory& operator=(const KvControlFactory&) = delete;

  // A new control, autoreleased unless the factory says otherwise.
  virtual engine::Node* CreateControl() = 0;
  // Takes the node out of its parent (nothing without one).
  virtual void DestroyControl(engine::Node* node);
  const char* GetTypeName() const { return typeName_.c_str(); }

 private:
  std::string typeName_;
};
