#pragma once
// The editor's history of design changes, on Qt's undo stack. A step holds the whole
// design before and after it: 25 small values, so one kind of step serves every control,
// an opened file and a reset alike. Changes that carry the same non-empty gesture (one
// slider drag, or a run of key presses on one slider) form one step, as long as no other
// change, undo or redo came in between. A change that leaves the design as it was makes
// no step.

#include <QUndoStack>
#include <functional>
#include <string>

#include "render/design_settings.h"

namespace zev::ui {

class DesignHistory {
 public:
  using ShowDesign = std::function<void(const render::DesignSettings&)>;

  // `start` is the design now shown; `show` puts a design into the settings and the
  // controls when a step is undone or redone (without refreshing).
  DesignHistory(const render::DesignSettings& start, ShowDesign show);

  // Records that the design is now `now`; the step starts from the design last recorded.
  void record(const render::DesignSettings& now, const std::string& gesture = {});

  // Each shows the design of the step before or after and returns true, or returns
  // false when there is nothing to undo or redo.
  bool undo();
  bool redo();

  bool can_undo() const { return stack_.canUndo(); }
  bool can_redo() const { return stack_.canRedo(); }

 private:
  void show(const render::DesignSettings& design);

  QUndoStack stack_;
  ShowDesign show_;
  render::DesignSettings recorded_;
  int era_ = 0;  // grows at every undo and redo, so no step merges across one
};

}  // namespace zev::ui
