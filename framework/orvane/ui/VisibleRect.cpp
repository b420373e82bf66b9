/*
 * Turns the director's visible area into reference points, scale factors and node placement. The
 * rectangle, the uniform scale and the two factors behind autoScaleNode are computed once and kept
 * in one shared cache, while KvGetScaleX and KvGetScaleY ask the director each time. After the
 * visible area changes, purgeCache must therefore run, or cached and fresh factors disagree.
 */
#include "framework/orvane/ui/VisibleRect.h"

#include <algorithm>

#include "engine/base/Array.h"
#include "engine/director/Director.h"
#include "engine/scene/Node.h"

namespace {

constexpr float kDesignWidth = 960.0f;
constexpr float kDesignHeight = 640.0f;

// Each flag says whether its value has been computed; a default-made Cache has them all false,
// which is how purgeCache forgets everything.
struct Cache {
  bool rect = false, scale = false, scaleXY = false, autoScale = false;
  engine::Rect visible;
  float uniform = 1.0f;
  engine::Size scaleXYValue;
  float autoScaleValue = 1.0f;
};

Cache& cache() {
  static Cache c;
  return c;
}

engine::Size visibleSize() { return engine::Director::getInstance()->getVisibleSize(); }

// A scale that is not a finite positive number leaves sizes as they are.
float safeRatio(float a, float b) {
  // NaN fails the first comparison below and infinity the second, so both become 1, as does a
  // ratio of 0.
  float r = b != 0 ? a / b : 1.0f;
  return (r > 0 && r < 1e30f) ? r : 1.0f;
}

}  // namespace

void VisibleRect::purgeCache() { cache() = Cache{}; }

engine::Rect VisibleRect::rect() {
  Cache& c = cache();
  if (!c.rect) {
    auto* director = engine::Director::getInstance();
    c.visible = engine::Rect(director->getVisibleOrigin(), director->getVisibleSize());
    c.rect = true;
  }
  return c.visible;
}

engine::Point VisibleRect::center() {
  engine::Rect r = rect();
  return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2};
}
// y grows upwards: with origin (0, 40) and size 960 x 560 this gives (480, 600).
engine::Point VisibleRect::top() {
  engine::Rect r = rect();
  return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height};
}
engine::Point VisibleRect::topRight() {
  engine::Rect r = rect();
  return {r.origin.x + r.size.width, r.origin.y + r.size.height};
}
engine::Point VisibleRect::right() {
  engine::Rect r = rect();
  return {r.origin.x + r.size.width, r.origin.y + r.size.height / 2};
}
engine::Point VisibleRect::bottomRight() {
  engine::Rect r = rect();
  return {r.origin.x + r.size.width, r.origin.y};
}
engine::Point VisibleRect::bottom() {
  engine::Rect r = rect();
  return {r.origin.x + r.size.width / 2, r.origin.y};
}
engine::Point VisibleRect::bottomLeft() { return rect().origin; }
engine::Point VisibleRect::left() {
  engine::Rect r = rect();
  return {r.origin.x, r.origin.y + r.size.height / 2};
}
engine::Point VisibleRect::topLeft() {
  engine::Rect r = rect();
  return {r.origin.x, r.origin.y + r.size.height};
}

float VisibleRect::KvGetScaleX() { return visibleSize().width / kDesignWidth; }
float VisibleRect::KvGetScaleY() { return visibleSize().height / kDesignHeight; }

float VisibleRect::KvGetScale() {
  Cache& c = cache();
  if (!c.scale) {
    // The smaller factor keeps the whole design on screen: 1200 x 640 gives min(1.25, 1) = 1.
    c.uniform = std::min(KvGetScaleX(), KvGetScaleY());
    c.scale = true;
  }
  return c.uniform;
}

// For content that may grow on large screens but must not shrink on small ones.
float VisibleRect::KvGetScaleOverOne() { return std::max(KvGetScale(), 1.0f); }

engine::Size VisibleRect::getScaleXY(const engine::Size& size) {
  Cache& c = cache();
  if (!c.scaleXY) {
    c.scaleXYValue = engine::Size(size.width / kDesignWidth, size.height / kDesignHeight);
    c.scaleXY = true;
  }
  return c.scaleXYValue;
}

engine::Size VisibleRect::getNodeScale(engine::Node* node, const engine::Size& size) {
  if (!node) return {1, 1};
  engine::Rect box = node->boundingBox();
  return {safeRatio(size.width, box.size.width), safeRatio(size.height, box.size.height)};
}

void VisibleRect::autoScaleNode(engine::Node* node, const engine::Point& anchor) {
  if (!node) return;
  Cache& c = cache();
  if (!c.autoScale) {
    // getScaleXY keeps its first result, so a size passed to it earlier also decides the factor
    // used here until purgeCache.
    engine::Size s = getScaleXY(visibleSize());
    c.autoScaleValue = std::min(s.width, s.height);
    c.autoScale = true;
  }
  node->setAnchorPoint(anchor);
  node->setScale(c.autoScaleValue);
}

engine::Size VisibleRect::sizeToFix(const engine::Size& size, float padX, float padY) {
  float s = KvGetScale();
  // When both axes scale alike the padding is left out. Otherwise it is added on both sides before
  // scaling: on 1200 x 640, a size of 100 x 50 with padding 10 and 5 becomes 120 x 60.
  if (KvGetScaleX() == KvGetScaleY()) return {size.width * s, size.height * s};
  return {(size.width + 2 * padX) * s, (size.height + 2 * padY) * s};
}

void VisibleRect::autoSizeNode(engine::Node* node, int type) {
  if (!node) return;
  if (type == eScaleXY) {
    node->setScaleX(KvGetScaleX());
    node->setScaleY(KvGetScaleY());
  } else if (type == eScaleMin) {
    node->setScale(KvGetScale());
  } else {
    // Any other type lands here and takes the larger factor, which fills the screen but may run
    // past it on one axis: 1.25 on 1200 x 640.
    node->setScale(std::max(KvGetScaleX(), KvGetScaleY()));
  }
}

void VisibleRect::autoSizeNodeForSmall(engine::Node* node) {
  engine::Size v = visibleSize();
  // Acts as soon as one side is below the design: 800 x 640 scales the node by 800 / 960, about
  // 0.83. Otherwise the node keeps the scale it has.
  if (v.width >= kDesignWidth && v.height >= kDesignHeight) return;
  autoSizeNode(node, eScaleMin);
}

// The cast cuts the fraction off: size 18 at scale 1.25 is 22.5 and gives 22.
int VisibleRect::autoFontSize(float size) { return static_cast<int>(KvGetScale() * size); }

engine::Size VisibleRect::nodeSize(engine::Node* node) {
  if (!node) return {0, 0};
  engine::Array* children = node->getChildren();
  if (!children) return node->getContentSize();
  // A node with children is measured from them alone, not from its own content size. Starting at 0
  // keeps the node's origin inside the extent: a single 100 x 50 child at (200, 100) with a
  // centred anchor gives 250 x 125, not 100 x 50.
  float right = 0, top = 0, left = 0, bottom = 0;
  for (engine::Object* o : children->data()) {
    auto* child = dynamic_cast<engine::Node*>(o);
    if (!child) continue;
    engine::Size e = nodeSize(child);
    engine::Point p = child->getPosition(), a = child->getAnchorPoint();
    right = std::max(right, p.x + e.width * (1 - a.x));
    top = std::max(top, p.y + e.height * (1 - a.y));
    left = std::min(left, p.x - e.width * a.x);
    bottom = std::min(bottom, p.y - e.height * a.y);
  }
  return {right - left, top - bottom};
}

engine::Size VisibleRect::getScaleSize(const engine::Size& size) {
  return {size.width * KvGetScale(), size.height * KvGetScale()};
}

// Points scale per axis so that positions spread with the screen, while sizes use the uniform
// factor and keep their proportions. On 1200 x 640, point (100, 100) becomes (125, 100) but size
// 100 x 100 stays.
engine::Point VisibleRect::getScalePoint(const engine::Point& point) {
  return {point.x * KvGetScaleX(), point.y * KvGetScaleY()};
}

float VisibleRect::getScaleLength(float length) { return length * KvGetScale(); }

// Works out the position as if node and target shared one space, then converts it when target is
// the parent. An axis that no flag touches keeps its present position, plus the offset.
void VisibleRect::relativePosition(engine::Node* node, engine::Node* target, int flags, const engine::Point& offset,
                                   bool scaled) {
  if (!node || !target) return;
  struct Frame {
    double ax, ay, w, h, lx, ly, cx, cy;
  };
  auto frameOf = [](engine::Node* n) {
    // A node that ignores its anchor is positioned by its bottom-left corner, which equals an
    // anchor of (0, 0).
    engine::Point a = n->isIgnoreAnchorPointForPosition() ? engine::Point(0, 0) : n->getAnchorPoint();
    engine::Size s = n->boundingBox().size;
    Frame f{a.x, a.y, s.width, s.height, 0, 0, 0, 0};
    f.lx = n->getPositionX() - f.w * f.ax;
    f.ly = n->getPositionY() - f.h * f.ay;
    f.cx = f.lx + f.w / 2;
    f.cy = f.ly + f.h / 2;
    return f;
  };
  const Frame N = frameOf(node), T = frameOf(target);
  double px = node->getPositionX(), py = node->getPositionY();
  // Centres both axes first, so a later flag can override just one: 1 | 2 centres across and
  // aligns the tops. In each chain below the first matching flag wins.
  if (flags & 1) {
    px = T.cx + N.w * (N.ax - 0.5);
    py = T.cy + N.h * (N.ay - 0.5);
  }
  if (flags & 2) {
    // The anchor term moves from the wanted edge to the node's position. With the target's top at
    // 300 and a node 40 high anchored at 0.5, this gives 280; placing it above gives 320.
    py = T.ly + T.h + (N.ay - 1) * N.h;
  } else if (flags & 0x20) {
    py = T.ly + T.h + N.ay * N.h;
  } else if (flags & 4) {
    py = T.ly + N.ay * N.h;
  } else if (flags & 0x40) {
    py = T.ly + (N.ay - 1) * N.h;
  } else if (flags & 0x400) {
    py = T.cy + N.h * (N.ay - 0.5);
  }
  if (flags & 8) {
    px = T.lx + N.ax * N.w;
  } else if (flags & 0x80) {
    px = T.lx + (N.ax - 1) * N.w;
  } else if (flags & 0x10) {
    px = T.lx + T.w + (N.ax - 1) * N.w;
  } else if (flags & 0x100) {
    px = T.lx + T.w + N.ax * N.w;
  } else if (flags & 0x200) {
    px = T.cx + N.w * (N.ax - 0.5);
  }
  if (node->getParent() == target) {
    // A zero scale cannot be divided by: that axis stays in the parent's unscaled space.
    auto unscale = [](double v, float scale) { return scale != 0 ? v / scale : v; };
    // Only axes set by a flag are converted, since an untouched one already holds a position in
    // the parent's space. With the parent's left edge at 100 and scale 2, 300 becomes 100.
    if (flags & (1 | 8 | 0x10 | 0x80 | 0x100 | 0x200)) px = unscale(px - T.lx, target->getScaleX());
    if (flags & (1 | 2 | 4 | 0x20 | 0x40 | 0x400)) py = unscale(py - T.ly, target->getScaleY());
  }
  float k = scaled ? KvGetScale() : 1.0f;
  node->setPosition(static_cast<float>(px + offset.x * k), static_cast<float>(py + offset.y * k));
}
