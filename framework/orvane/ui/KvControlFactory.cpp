/*
 * Disposes of a control by detaching it from its parent with cleanup.
 */
#include "framework/orvane/ui/KvControlFactory.h"

void KvControlFactory::DestroyControl(engine::Node* node) {
  if (node && node->getParent()) node->removeFromParentAndCleanup(true);
}
