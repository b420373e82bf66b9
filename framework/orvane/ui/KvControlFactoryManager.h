// The registry that makes controls by type name for scripts: the standard factories, registered on
// first use, and any a caller adds. It owns its factories.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Object.h"
#include "framework/orvane/ui/KvControlFactory.h"

class KvControlFactoryManager : public engine::Object {
 public:
  // Made (with the standard factories) on first use.
  static KvControlFactoryManager* shareControlFactoryMgr();
  KvControlFactoryManager() = default;
  // Deletes the factories; the singleton is forgotten, so the next use makes a fresh one.
  ~KvControlFactoryManager() override;

  // "Label", "Sprite", "TabView", "TableView", "ScrollView", "Scale9Sprite", "RichLabel", "EditBox",
  // "CheckButton", in that order. The "TableView" control comes with one reference for the caller
  // on top of the autoreleased one (callers release it); "TableView" and "EditBox" controls are not
  // initialised and still safe to show and touch.
  void LoadAllFacotry();
  // Takes the factory when the name is free and answers true; otherwise the registration stays and
  // the factory is deleted (unless it is one this registry already owns), with a log line.
  bool AddFactory(const char* name, KvControlFactory* factory);
  // Deletes the factory of that name; nothing for an unknown name.
  void RemoveFactory(const char* name);
  KvControlFactory* getFactory(const char* name) const;
  // The registered names, in the order they were added.
  std::vector<std::string> getTypeNames() const { return order_; }

 private:
  bool owns(const KvControlFactory* factory) const;

  std::map<std::string, std::unique_ptr<KvControlFactory>> factories_;
  std::vector<std::string> order_;
};
