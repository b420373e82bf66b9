// The render scene's layers: sprites batched per texture on the plain layers, children drawn by y on
// the character layer.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/Array.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/textures/Image.h"
#include "engine/textures/Texture2D.h"
#include "framework/orvane/render/RenderSceneLayer.h"
#include "framework/orvane/render/RenderSceneLayerBase.h"
#include "tests/support/GLContext.h"

namespace {

class LayerTest : public kvtest::GLTest {
protected:
    void TearDown() override {
        for (engine::Texture2D* t : textures_) t->release();
    }
    engine::Texture2D* texture() {
        // Four opaque red pixels. The picture does not matter, but each call makes a new texture,
        // which is what separates one batch from another. The fixture keeps the reference from new
        // and gives it back in TearDown.
        const unsigned char rgba[16] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
        engine::Image image;
        EXPECT_TRUE(image.initWithRawData(rgba, sizeof rgba, 2, 2));
        auto* t = new engine::Texture2D();
        EXPECT_TRUE(t->initWithImage(&image));
        textures_.push_back(t);
        return t;
    }

private:
    std::vector<engine::Texture2D*> textures_;
};

TEST_F(LayerTest, SpritesOfOneTextureShareABatchThatGoesWithTheLast) {
    auto* layer = core::RenderSceneLayerBase::create();
    engine::Texture2D* shared = texture();
    engine::Sprite* a = engine::Sprite::createWithTexture(shared);
    engine::Sprite* b = engine::Sprite::createWithTexture(shared);
    engine::Sprite* other = engine::Sprite::createWithTexture(texture());
    layer->addChild(a, 5, 7);
    layer->addChild(b, 3, 8);
    layer->addChild(other, 1, 9);

    engine::SpriteBatchNode* batch = layer->getBatch(shared);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(a->getBatchNode(), batch);
    EXPECT_EQ(b->getBatchNode(), batch);
    EXPECT_EQ(batch->getParent(), layer);
    EXPECT_EQ(batch->getZOrder(), 3);  // the latest sprite decides z and tag
    EXPECT_EQ(batch->getTag(), 8);
    EXPECT_EQ(b->getTag(), 8);
    EXPECT_EQ(layer->getChildrenCount(), 2u);  // two batches, no loose sprites

    // The batch stays while b is in it and leaves with b, after which the batch of the other
    // texture is the one child left.
    layer->removeChild(a);
    EXPECT_EQ(layer->getBatch(shared), batch);
    layer->removeChild(b);
    EXPECT_EQ(layer->getBatch(shared), nullptr);
    EXPECT_EQ(layer->getChildrenCount(), 1u);

    layer->removeAllChildren();
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    // Emptying the layer must also clear its record of batches by texture; a stale entry would
    // send this sprite into a batch outside the layer.
    layer->addChild(a, 0, 1);  // a batch made anew after the old ones were forgotten
    ASSERT_NE(layer->getBatch(shared), nullptr);
    EXPECT_EQ(layer->getBatch(shared)->getParent(), layer);
}

TEST_F(LayerTest, SpritesWithoutTextureAndOtherNodesArePlainChildren) {
    auto* layer = core::RenderSceneLayerBase::create();
    // No texture means no key to choose a batch by, so the sprite hangs directly on the layer like
    // the plain node.
    engine::Sprite* bare = engine::Sprite::create();
    engine::Node* node = engine::Node::create();
    layer->addChild(bare, 2, 4);
    layer->addChild(node, 1, 5);
    EXPECT_EQ(bare->getParent(), layer);
    EXPECT_EQ(bare->getTag(), 4);
    EXPECT_EQ(node->getParent(), layer);
    layer->removeChild(bare);
    layer->removeChild(node);
    EXPECT_EQ(layer->getChildrenCount(), 0u);
}

TEST_F(LayerTest, ABatchTakenOutOfTheLayerIsNotUsedAgain) {
    auto* layer = core::RenderSceneLayerBase::create();
    engine::Texture2D* shared = texture();
    engine::Sprite* first = engine::Sprite::createWithTexture(shared);
    layer->addChild(first, 0, 1);
    // The lambdas below capture this variable by reference, so each takes out the batch found in
    // its own pass of the loop.
    engine::SpriteBatchNode* gone = layer->getBatch(shared);
    const struct {
        const char* how;
        std::function<void()> takeOut;
    } ways[] = {
        {"removeChild", [&] { layer->removeChild(gone); }},
        {"removeFromParent", [&] { gone->removeFromParentAndCleanup(true); }},
    };
    // The second pass takes out the batch that the first pass made for its new sprite. The second
    // way starts from the batch and not from the layer, so the layer's record has to be right in
    // that case too.
    for (const auto& way : ways) {
        gone = layer->getBatch(shared);
        ASSERT_NE(gone, nullptr) << way.how;
        // It also keeps the address in use: a new batch placed at the same address would make the
        // comparison below fail for no reason.
        gone->retain();  // to look at it afterwards
        way.takeOut();
        engine::Sprite* next = engine::Sprite::createWithTexture(shared);
        layer->addChild(next, 0, 1);
        EXPECT_NE(next->getBatchNode(), gone) << way.how;
        EXPECT_EQ(next->getBatchNode()->getParent(), layer) << way.how;
        gone->release();
    }
}

// Reads the child array front to back and writes y, cut to a whole number, and tag: a node at 300
// added first gives "300:0".
std::vector<std::string> namesInOrder(engine::Node* layer) {
    std::vector<std::string> names;
    for (engine::Object* child : layer->getChildren()->data())
        names.push_back(std::to_string(static_cast<int>(static_cast<engine::Node*>(child)->getPositionY())) + ":" +
                        std::to_string(static_cast<engine::Node*>(child)->getTag()));
    return names;
}

TEST(CharacterLayer, SortsChildrenByYKeepingTheOrderOfEqualOnes) {
    struct Case {
        std::vector<float> ys;
        std::vector<std::string> order;  // "y:tag", the tag being the order of adding
    };
    // In the second case the node at 10 moves to the front, while 0, 1 and 3, equal at 50, keep
    // their order; an unstable sort could swap them.
    const Case cases[] = {
        {{300, 100, 200}, {"100:1", "200:2", "300:0"}},
        {{50, 50, 10, 50}, {"10:2", "50:0", "50:1", "50:3"}},
        {{1, 2, 3}, {"1:0", "2:1", "3:2"}},
    };
    for (const Case& c : cases) {
        auto* layer = core::RenderSceneLayer::create();
        layer->setLayerDirty(true);
        for (size_t i = 0; i < c.ys.size(); ++i) {
            engine::Node* node = engine::Node::create();
            node->setPosition(engine::Point(0, c.ys[i]));
            // The same z for each child leaves y alone to decide, and the index as tag tells the
            // order of adding.
            layer->addChild(node, 0, static_cast<int>(i));
        }
        layer->sort();
        EXPECT_EQ(namesInOrder(layer), c.order);
        EXPECT_FALSE(layer->isLayerDirty());
    }
}

}  // namespace
