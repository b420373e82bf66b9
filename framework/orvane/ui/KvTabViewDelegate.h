// What a tab view's owner hears when a tab becomes selected (native only; not owned by the view).
#pragma once

class KvTabView;

class KvTabViewDelegate {
 public:
  virtual ~KvTabViewDelegate() = default;
  virtual void didSelControl(KvTabView* tabView, int index) = 0;
};
