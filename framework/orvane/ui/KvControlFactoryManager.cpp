/*
 * Maps type names to factories that create controls, and fills the map with a standard set when
 * the shared instance is first requested. Each standard entry is a lambda wrapped in a
 * MakerFactory. The map owns the factories while a separate list remembers the order of
 * registration; adding and removing update both, so they hold the same names.
 */
#include "framework/orvane/ui/KvControlFactoryManager.h"

#include <algorithm>
#include <functional>

#include "engine/base/Log.h"
#include "engine/extensions/EditBox.h"
#include "engine/extensions/Scale9Sprite.h"
#include "engine/scene/Sprite.h"
#include "framework/orvane/ui/KvCheckBox.h"
#include "framework/orvane/ui/KvLabel.h"
#include "framework/orvane/ui/KvRichBox.h"
#include "framework/orvane/ui/KvScrollView.h"
#include "framework/orvane/ui/KvTabView.h"
#include "framework/orvane/ui/KvTableView.h"
#include "framework/orvane/ui/VisibleRect.h"

namespace {

KvControlFactoryManager* g_manager = nullptr;

// Adapts a function to the factory interface, so that a standard type needs a lambda and not a
// class of its own.
class MakerFactory : public KvControlFactory {
 public:
  MakerFactory(const char* name, std::function<engine::Node*()> make) : KvControlFactory(name), make_(std::move(make)) {}
  engine::Node* CreateControl() override { return make_(); }

 private:
  std::function<engine::Node*()> make_;
};

// Runs the default constructor and no init. The node's reference belongs to the autorelease pool,
// so a caller must retain it or give it a parent to keep it.
template <typename T>
engine::Node* autoreleasedUninitialised() {
  auto* node = new T();
  node->autorelease();
  return node;
}

}  // namespace

KvControlFactoryManager* KvControlFactoryManager::shareControlFactoryMgr() {
  if (!g_manager) {
    g_manager = new KvControlFactoryManager();
    g_manager->LoadAllFacotry();
  }
  return g_manager;
}

KvControlFactoryManager::~KvControlFactoryManager() {
  // The constructor is public, so other instances can exist; destroying one of them must not
  // forget the shared one.
  if (g_manager == this) g_manager = nullptr;
}

void KvControlFactoryManager::LoadAllFacotry() {
  const std::pair<const char*, std::function<engine::Node*()>> standard[] = {
      {"Label",
       [] {
         return KvLabel::create("", "Arial", static_cast<float>(VisibleRect::autoFontSize(24)),
                                engine::Color3B{0, 0, 0}, engine::Size());
       }},
      {"Sprite", [] { return engine::Sprite::create(); }},
      {"TabView", [] { return KvTabView::create(nullptr, 0, tab_horizontal); }},
      {"TableView",
       [] {
         engine::Node* table = autoreleasedUninitialised<KvTableView>();
         table->retain();  // the caller's reference, which callers of this factory have always released
         return table;
       }},
      {"ScrollView", [] { return KvScrollView::create(); }},
      {"Scale9Sprite", [] { return engine::Scale9Sprite::create(); }},
      {"RichLabel", [] { return KvRichBox::create(); }},
      {"EditBox", [] { return autoreleasedUninitialised<engine::EditBox>(); }},
      {"CheckButton", [] { return KvCheckBox::create(); }},
  };
  // Calling this again is harmless to names already present: AddFactory deletes each new duplicate
  // and keeps the first.
  for (const auto& [name, make] : standard) AddFactory(name, new MakerFactory(name, make));
}

// Compares pointers across the whole map, since the same factory could be offered under a
// different name.
bool KvControlFactoryManager::owns(const KvControlFactory* factory) const {
  return std::any_of(factories_.begin(), factories_.end(), [&](const auto& e) { return e.second.get() == factory; });
}

bool KvControlFactoryManager::AddFactory(const char* name, KvControlFactory* factory) {
  if (!name || !factory) {
    engine::log("KvControlFactoryManager: AddFactory needs a name and a factory");
    return false;
  }
  // Must come before the duplicate-name check, which deletes its argument. Adding the registered
  // "Label" factory as "Label" again would otherwise free an object the map still owns.
  if (owns(factory)) {
    engine::log("KvControlFactoryManager: the factory is already registered; '%s' not added", name);
    return false;
  }
  if (factories_.count(name)) {
    engine::log("KvControlFactoryManager: '%s' is already registered; the new factory is dropped", name);
    delete factory;
    return false;
  }
  factories_[name].reset(factory);
  order_.push_back(name);
  return true;
}

void KvControlFactoryManager::RemoveFactory(const char* name) {
  if (!name || !factories_.erase(name)) return;
  order_.erase(std::remove(order_.begin(), order_.end(), name), order_.end());
}

// The result is borrowed: it stays valid until the factory is removed or the registry is
// destroyed.
KvControlFactory* KvControlFactoryManager::getFactory(const char* name) const {
  if (!name) return nullptr;
  auto found = factories_.find(name);
  return found == factories_.end() ? nullptr : found->second.get();
}
