/*
 * Turns recorded designs into commands on Qt's undo stack and plays them back through a callback.
 * record() pushes a step from recorded_ to the new design; undo() and redo() run a step, which
 * comes back through DesignHistory::show(). Both paths move recorded_ along, because the next step
 * starts from it.
 */
#include "ui/design_history.h"

#include <QUndoCommand>

namespace zev::ui {
namespace {

class DesignStep : public QUndoCommand {
 public:
  DesignStep(DesignState before, DesignState after, std::string gesture, int era,
             DesignHistory::ShowDesign show)
      : before_(std::move(before)),
        after_(std::move(after)),
        gesture_(std::move(gesture)),
        era_(era),
        show_(std::move(show)) {}

  // The change is already made when the step is pushed; only later redos show it.
  void redo() override {
    if (pushed_) {
      show(after_);
    }
    pushed_ = true;
  }
  void undo() override { show(before_); }

  // Qt merges only commands with equal ids other than -1, so a step without a gesture stays
  // separate.
  int id() const override { return gesture_.empty() ? -1 : 1; }

  bool mergeWith(const QUndoCommand* other) override {
    const auto* next = static_cast<const DesignStep*>(other);
    // The file test keeps a drag apart from one continued after a save under a new name.
    if (next->gesture_ != gesture_ || next->era_ != era_ || next->after_.file != after_.file) {
      return false;
    }
    after_ = next->after_;
    // A drag from 10 to 14 and back to 10 changes nothing, so Qt drops the step.
    setObsolete(after_ == before_);
    return true;
  }

 private:
  void show(const DesignState& state) const {
    const bool file_changed = before_.file != after_.file;
    show_(state.settings, file_changed ? std::optional(state.file) : std::nullopt);
  }

  DesignState before_;
  DesignState after_;
  std::string gesture_;
  int era_;
  DesignHistory::ShowDesign show_;
  // Set by the redo() call that QUndoStack::push() makes itself.
  bool pushed_ = false;
};

}  // namespace

DesignHistory::DesignHistory(const DesignState& start, ShowDesign show)
    : show_(std::move(show)), recorded_(start) {
  // Qt accepts a limit only while the stack is empty.
  stack_.setUndoLimit(kStepLimit);
}

void DesignHistory::record(const DesignState& now, const std::string& gesture) {
  if (now == recorded_) {
    return;
  }
  stack_.push(
      new DesignStep(recorded_, now, gesture, era_,
                     [this](const render::DesignSettings& settings,
                            const std::optional<std::string>& file) { show(settings, file); }));
  recorded_ = now;
}

bool DesignHistory::undo() {
  if (!stack_.canUndo()) {
    return false;
  }
  ++era_;
  stack_.undo();
  return true;
}

bool DesignHistory::redo() {
  if (!stack_.canRedo()) {
    return false;
  }
  ++era_;
  stack_.redo();
  return true;
}

void DesignHistory::show(const render::DesignSettings& settings,
                         const std::optional<std::string>& file) {
  // Without this, the next record() would compare with, and start from, the design before the
  // undo.
  recorded_.settings = settings;
  if (file) {
    recorded_.file = *file;
  }
  show_(settings, file);
}

}  // namespace zev::ui
