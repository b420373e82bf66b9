/*
 * Forwards fire to the stored handler's engine, giving 0 without one.
 */
#include "tests/script/TestWidget.h"

#include "engine/script/LuaEngine.h"

int TestWidget::liveCount = 0;

int TestWidget::fire(int v) {
  engine::LuaEngine* lua = handler_.engine();
  return lua ? lua->executeControlEvent(handler_.get(), v) : 0;
}
