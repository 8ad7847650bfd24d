#pragma once
// The editor's history of design changes, on Qt's undo stack. A step holds the whole
// design before and after it: 25 small values, so one kind of step serves every control,
// an opened file and a reset alike. A step that changed the design file in use (an open,
// a reset) holds the file names too, and undoing or redoing it brings back the file name
// with the settings; other steps leave the file in use as it is. Changes that carry the
// same non-empty gesture (one slider drag, or a run of key presses on one slider) form
// one step, as long as no other change, undo or redo came in between. A change that
// leaves the design as it was makes no step. The history keeps the last kStepLimit
// steps, so a long session stays small.

#include <QUndoStack>
#include <functional>
#include <optional>
#include <string>

#include "render/design_settings.h"

namespace zev::ui {

// The settings and the design file that they came from or were last saved to (empty for
// a design never saved).
struct DesignState {
  render::DesignSettings settings;
  std::string file;

  bool operator==(const DesignState&) const = default;
};

class DesignHistory {
 public:
  // Puts a design into the settings and the controls when a step is undone or redone
  // (without refreshing); `file` is given when the step changed the design file.
  using ShowDesign =
      std::function<void(const render::DesignSettings&, const std::optional<std::string>& file)>;
  static constexpr int kStepLimit = 1000;

  // `start` is the design now shown.
  DesignHistory(const DesignState& start, ShowDesign show);

  // Records that the design is now `now`; the step starts from the design last recorded.
  void record(const DesignState& now, const std::string& gesture = {});
  // The design was saved under the name `file`: no step, but the steps to come start
  // from that file.
  void saved_as(const std::string& file) { recorded_.file = file; }

  // Each shows the design of the step before or after and returns true, or returns
  // false when there is nothing to undo or redo.
  bool undo();
  bool redo();

  bool can_undo() const { return stack_.canUndo(); }
  bool can_redo() const { return stack_.canRedo(); }
  // Signals canUndoChanged and canRedoChanged, for the Edit menu.
  const QUndoStack& stack() const { return stack_; }

 private:
  void show(const render::DesignSettings& settings, const std::optional<std::string>& file);

  QUndoStack stack_;
  ShowDesign show_;
  DesignState recorded_;
  int era_ = 0;  // grows at every undo and redo, so no step merges across one
};

}  // namespace zev::ui
