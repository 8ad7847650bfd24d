// The history of design changes: undo and redo walk through the steps and show each
// design; the changes of one gesture make one step, but never across another change, an
// undo or a redo; a change that ends where it began makes no step.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/design_history.h"

namespace zev::test {
namespace {

using render::DesignSettings;

DesignSettings width(int value) {
  DesignSettings design;
  design.stripe_width.set(value);
  return design;
}

// A history over designs that differ in their stripe width; remembers what it was shown.
struct WidthHistory {
  WidthHistory()
      : history({width(40), {}},
                [this](const DesignSettings& d, const std::optional<std::string>& file) {
                  shown.push_back(d.stripe_width.get());
                  files.push_back(file.value_or("(kept)"));
                }) {}

  void change(int value, const std::string& gesture = {}, const std::string& file = {}) {
    history.record({width(value), file}, gesture);
  }

  // The widths shown while undoing until nothing is left to undo.
  std::vector<int> undo_all() {
    shown.clear();
    while (history.undo()) {
    }
    return shown;
  }

  std::vector<int> shown;
  std::vector<std::string> files;  // the file given with each design shown
  ui::DesignHistory history;
};

TEST(DesignHistory, UndoAndRedoWalkThroughTheSteps) {
  WidthHistory h;
  h.change(41);
  h.change(50);
  DesignSettings two_fields = width(50);
  two_fields.bg_color = "#123456";
  h.history.record({two_fields, {}});

  EXPECT_EQ(h.undo_all(), (std::vector<int>{50, 41, 40}));
  EXPECT_FALSE(h.history.undo());
  h.shown.clear();
  ASSERT_TRUE(h.history.redo());
  ASSERT_TRUE(h.history.redo());
  EXPECT_EQ(h.shown, (std::vector<int>{41, 50}));

  // A new change after undoing drops the steps that could have been redone.
  h.change(7);
  EXPECT_FALSE(h.history.redo());
  EXPECT_EQ(h.undo_all(), (std::vector<int>{50, 41, 40}));
}

TEST(DesignHistory, OneGestureIsOneStep) {
  struct Change {
    int value;
    const char* gesture;
  };
  const struct {
    const char* label;
    std::vector<Change> changes;
    std::vector<int> undo_shows;
  } cases[] = {
      {"one run of keys", {{41, "w keys"}, {42, "w keys"}, {43, "w keys"}}, {40}},
      {"two sliders", {{41, "w keys"}, {42, "w keys"}, {50, "h keys"}}, {42, 40}},
      {"two drags", {{41, "w drag 1"}, {45, "w drag 1"}, {30, "w drag 2"}}, {45, 40}},
      {"a check box between", {{41, "w keys"}, {42, ""}, {43, "w keys"}}, {42, 41, 40}},
      {"check boxes never join", {{41, ""}, {42, ""}}, {41, 40}},
      {"back where it began", {{41, "w keys"}, {40, "w keys"}}, {}},
      {"unchanged design", {{40, ""}, {40, "w keys"}}, {}},
  };
  for (const auto& c : cases) {
    WidthHistory h;
    for (const Change& change : c.changes) {
      h.change(change.value, change.gesture);
    }
    EXPECT_EQ(h.undo_all(), c.undo_shows) << c.label;
  }
}

TEST(DesignHistory, NoStepJoinsAcrossAnUndoOrARedo) {
  WidthHistory h;
  h.change(41, "w keys");
  h.change(42, "w keys");
  h.change(60, "h keys");
  ASSERT_TRUE(h.history.undo());  // back to 42, the top step is the "w keys" run again
  h.change(43, "w keys");
  EXPECT_EQ(h.undo_all(), (std::vector<int>{42, 40}));

  WidthHistory r;
  r.change(41, "w keys");
  ASSERT_TRUE(r.history.undo());
  ASSERT_TRUE(r.history.redo());
  r.change(42, "w keys");
  EXPECT_EQ(r.undo_all(), (std::vector<int>{41, 40}));
}

// A step that changed the design file (an open, a reset) brings back the file with the
// settings; other steps keep the file in use, also one saved under a new name since.
TEST(DesignHistory, StepsThatChangedTheFileBringItBack) {
  WidthHistory h;
  h.change(41);
  h.change(50, {}, "a.json");  // opened
  h.change(51, {}, "a.json");  // a slider
  h.history.saved_as("b.json");
  h.change(52, {}, "b.json");
  h.change(40, {}, "");  // reset
  h.files.clear();
  while (h.history.undo()) {
  }
  EXPECT_EQ(h.files, (std::vector<std::string>{"b.json", "(kept)", "(kept)", "", "(kept)"}));
  h.files.clear();
  while (h.history.redo()) {
  }
  EXPECT_EQ(h.files, (std::vector<std::string>{"(kept)", "a.json", "(kept)", "(kept)", ""}));
}

// The oldest steps go first: after kStepLimit + 5 changes, undoing ends at the fifth.
TEST(DesignHistory, KeepsOnlyTheNewestSteps) {
  WidthHistory h;
  const int changes = ui::DesignHistory::kStepLimit + 5;
  for (int i = 1; i <= changes; ++i) {
    h.change(1000 + i);
  }
  const std::vector<int> shown = h.undo_all();
  ASSERT_EQ(shown.size(), static_cast<std::size_t>(ui::DesignHistory::kStepLimit));
  EXPECT_EQ(shown.front(), 1000 + changes - 1);
  EXPECT_EQ(shown.back(), 1005);
}

}  // namespace
}  // namespace zev::test
