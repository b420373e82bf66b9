#include "tests/script/TestWidget.h"

#include "engine/script/LuaEngine.h"

int TestWidget::liveCount = 0;

int TestWidget::fire(int v) {
  return engine::LuaEngine::defaultEngine()->executeControlEvent(handler_, v);
}
