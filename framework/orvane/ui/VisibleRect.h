// Layout against the design size of 960 x 640 points on screens of any size: the visible
// rectangle and its reference points, scale factors, scaled fonts and sizes, and relativePosition,
// which places a node against another by alignment flags. Reads the director's visible area;
// engine thread only.
#pragma once

#include "engine/math/Geometry.h"

namespace engine {
class Node;
}

// relativePosition's flags, as scripts name them.
enum {
  LAYOUT_CENTER = 1,
  LAYOUT_TOP_INSIDE = 2,
  LAYOUT_BOTTOM_INSIDE = 4,
  LAYOUT_LEFT_INSIDE = 8,
  LAYOUT_RIGHT_INSIDE = 16,
  LAYOUT_TOP_OUTSIDE = 32,
  LAYOUT_BOTTOM_OUTSIDE = 64,
  LAYOUT_LEFT_OUTSIDE = 128,
  LAYOUT_RIGHT_OUTSIDE = 256,
  LAYOUT_CENTER_X = 512,
  LAYOUT_CENTER_Y = 1024,
};

class VisibleRect {
 public:
  enum ScaleType { eScaleXY = 0, eScaleMin = 1, eScaleMax = 2 };

  static engine::Rect rect();
  static engine::Point center();
  static engine::Point top();
  static engine::Point topRight();
  static engine::Point right();
  static engine::Point bottomRight();
  static engine::Point bottom();
  static engine::Point bottomLeft();
  static engine::Point left();
  static engine::Point topLeft();

  // Kept from the first call, whatever later calls pass.
  static engine::Size getScaleXY(const engine::Size& size);
  // The size over the node's bounding box per axis; 1 on an axis where the box is empty.
  static engine::Size getNodeScale(engine::Node* node, const engine::Size& size);
  static void autoScaleNode(engine::Node* node, const engine::Point& anchor);
  static float KvGetScaleX();
  static float KvGetScaleY();
  static float KvGetScale();
  static float KvGetScaleOverOne();
  static engine::Size sizeToFix(const engine::Size& size, float padX, float padY);
  static void autoSizeNode(engine::Node* node, int type);
  static void autoSizeNodeForSmall(engine::Node* node);
  static int autoFontSize(float size);
  // Flags (LAYOUT_*): 1 centre on centre; Y: 2 top inside, 0x20 above, 4 bottom inside, 0x40 below,
  // 0x400 centre; X: 8 left inside, 0x80 left of, 0x10 right inside, 0x100 right of, 0x200 centre. When
  // target is node's parent the result is in the parent's space, otherwise both are siblings.
  static void relativePosition(engine::Node* node, engine::Node* target, int flags = 1,
                               const engine::Point& offset = engine::Point(0, 0), bool scaled = true);
  // Extent of a node and its children (scales not applied).
  static engine::Size nodeSize(engine::Node* node);
  static engine::Size getScaleSize(const engine::Size& size);
  static engine::Point getScalePoint(const engine::Point& point);
  static float getScaleLength(float length);

  // Forgets the cached values (after the visible area changes, between tests).
  static void purgeCache();
};
