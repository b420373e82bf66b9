// The control factory registry: the standard factories in their order, what each makes, first
// registration wins (the refused factory is freed), removal, and a fresh registry after deletion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/extensions/EditBox.h"
#include "framework/orvane/ui/KvControlFactoryManager.h"
#include "framework/orvane/ui/KvLabel.h"
#include "framework/orvane/ui/KvTabView.h"
#include "tests/extensions/StageFixture.h"

namespace {

// Exercises a shared registry that finds control factories by type name, and checks who owns a
// factory once it has been offered. Counted raises an outside counter while it lives, so a test
// can see the moment the registry frees one. The registry is shared between tests, so the fixture
// deletes it after each one, and the next call for it starts again from the standard set,
// untouched by earlier additions and removals.
class Counted : public KvControlFactory {
 public:
  explicit Counted(int* alive) : KvControlFactory("Label"), alive_(alive) { ++*alive_; }
  ~Counted() override { --*alive_; }
  engine::Node* CreateControl() override { return engine::Node::create(); }

 private:
  int* alive_;
};

class Factories : public kvtest::StageTest {
 protected:
  void TearDown() override {
    delete KvControlFactoryManager::shareControlFactoryMgr();
    kvtest::StageTest::TearDown();
  }
};

TEST_F(Factories, StandardFactoriesInOrder) {
  KvControlFactoryManager* mgr = KvControlFactoryManager::shareControlFactoryMgr();
  const std::vector<std::string> expected = {"Label",        "Sprite",    "TabView", "TableView",  "ScrollView",
                                             "Scale9Sprite", "RichLabel", "EditBox", "CheckButton"};
  EXPECT_EQ(mgr->getTypeNames(), expected);
  for (const std::string& name : expected) {
    KvControlFactory* factory = mgr->getFactory(name.c_str());
    ASSERT_NE(factory, nullptr) << name;
    EXPECT_EQ(factory->GetTypeName(), name);
    engine::Node* node = factory->CreateControl();
    ASSERT_NE(node, nullptr) << name;
    // This reference keeps the node readable after DestroyControl has taken it off the stage;
    // without it the getParent check could read a freed node.
    node->retain();
    // Each can be shown and touched as made, initialised or not.
    stage()->addChild(node);
    frame();
    touch(engine::TouchPhase::Began, 1, 1);
    touch(engine::TouchPhase::Ended, 1, 1);
    factory->DestroyControl(node);
    EXPECT_EQ(node->getParent(), nullptr) << name;
    factory->DestroyControl(node);  // no parent: nothing
    // The table view's factory hands its node over with a reference the caller must drop, so this
    // type needs one release more than the others.
    if (name == "TableView") node->release();  // the caller's extra reference
    node->release();
  }
  EXPECT_EQ(mgr->getFactory("Nope"), nullptr);
  EXPECT_EQ(mgr->getFactory(nullptr), nullptr);
  auto* label = dynamic_cast<KvLabel*>(mgr->getFactory("Label")->CreateControl());
  ASSERT_NE(label, nullptr);
  EXPECT_STREQ(label->getFontName(), "Arial");
  EXPECT_NE(dynamic_cast<KvTabView*>(mgr->getFactory("TabView")->CreateControl()), nullptr);
}

TEST_F(Factories, FirstRegistrationWinsAndTheRefusedOneIsFreed) {
  KvControlFactoryManager* mgr = KvControlFactoryManager::shareControlFactoryMgr();
  KvControlFactory* first = mgr->getFactory("Label");
  int alive = 0;
  // The registry takes the factory over even when it refuses it: the counter goes to 1 in the
  // constructor and is back at 0 before AddFactory returns.
  EXPECT_FALSE(mgr->AddFactory("Label", new Counted(&alive)));
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(mgr->getFactory("Label"), first);
  // A registered factory offered under a second name is neither taken nor freed.
  EXPECT_FALSE(mgr->AddFactory("Other", first));
  EXPECT_EQ(mgr->getFactory("Label"), first);
  EXPECT_EQ(mgr->getFactory("Other"), nullptr);
  EXPECT_TRUE(mgr->AddFactory("Mine", new Counted(&alive)));
  EXPECT_EQ(alive, 1);
  mgr->RemoveFactory("Mine");
  EXPECT_EQ(alive, 0);
  mgr->RemoveFactory("Mine");  // unknown: nothing
  EXPECT_FALSE(mgr->AddFactory(nullptr, nullptr));
}

TEST_F(Factories, DeletingTheRegistryForgetsIt) {
  KvControlFactoryManager* mgr = KvControlFactoryManager::shareControlFactoryMgr();
  // Label is removed first so that the lookup below can tell a new registry from the old one,
  // which would answer null.
  mgr->RemoveFactory("Label");
  delete mgr;
  EXPECT_NE(KvControlFactoryManager::shareControlFactoryMgr()->getFactory("Label"), nullptr);
}

}  // namespace
