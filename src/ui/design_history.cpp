/*
 * Turns a recorded change into a step on Qt's stack. Undo and redo run that step, which comes back
 * through show(), so recorded_ is brought up to date before the caller's function puts the design
 * on display.
 */
#include "ui/design_history.h"

#include <QUndoCommand>

namespace zev::ui {
namespace {

using render::DesignSettings;

class DesignStep : public QUndoCommand {
 public:
  DesignStep(DesignSettings before, DesignSettings after, std::string gesture, int era,
             std::function<void(const DesignSettings&)> show)
      : before_(std::move(before)),
        after_(std::move(after)),
        gesture_(std::move(gesture)),
        era_(era),
        show_(std::move(show)) {}

  // The change is already made when the step is pushed; only later redos show it.
  void redo() override {
    if (pushed_) {
      show_(after_);
    }
    pushed_ = true;
  }
  void undo() override { show_(before_); }

  // Qt tries mergeWith() only between equal ids other than -1, so a step without a gesture stands
  // alone.
  int id() const override { return gesture_.empty() ? -1 : 1; }

  bool mergeWith(const QUndoCommand* other) override {
    const auto* next = static_cast<const DesignStep*>(other);
    if (next->gesture_ != gesture_ || next->era_ != era_) {
      return false;
    }
    after_ = next->after_;
    // A slider dragged from 10 to 20 and back to 10 ends as it began, and the stack then drops the
    // step.
    setObsolete(after_ == before_);
    return true;
  }

 private:
  DesignSettings before_;
  DesignSettings after_;
  std::string gesture_;
  int era_;
  std::function<void(const DesignSettings&)> show_;
  bool pushed_ = false;
};

}  // namespace

DesignHistory::DesignHistory(const DesignSettings& start, ShowDesign show)
    : show_(std::move(show)), recorded_(start) {}

void DesignHistory::record(const DesignSettings& now, const std::string& gesture) {
  if (now == recorded_) {
    return;
  }
  // push() takes ownership and calls redo() at once, and it deletes the new step after a merge.
  stack_.push(new DesignStep(recorded_, now, gesture, era_,
                             [this](const DesignSettings& design) { show(design); }));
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

void DesignHistory::show(const DesignSettings& design) {
  recorded_ = design;
  show_(design);
}

}  // namespace zev::ui
