// The menu bar: File, Edit, View and Help, each entry with its key shown beside it. The
// keys work from anywhere in the window, as the entries' own shortcuts; the F1 box lists
// them too. Every entry runs through guarded_with_warning(), as a button does.

#include <QAction>
#include <QKeySequence>
#include <QLayout>
#include <QList>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QUndoStack>
#include <functional>

#include "platform/platform.h"
#include "ui/handler_guard.h"
#include "ui/image_preview_generator.h"
#include "ui/preview_canvas.h"
#include "ui/remembered.h"

namespace zev::ui {
namespace {

const char* const kAbout =
    "<p><b>ZEV creator</b></p><p>Designs insignia decals for a vehicle game's mods: sets "
    "of three 256 &times; 256 pictures with one, two and three stripes, each with a shape "
    "on a colour, transparent or picture background.</p>";

}  // namespace

// Needs canvas_ to exist, as the remembered checkerboard setting is applied to it here, and must
// run before the scroll area is made, which takes the finished menu bar to work out the room left
// on the screen.
void ImagePreviewGenerator::build_menu_bar(QLayout* window_layout) {
  auto* bar = new QMenuBar(root_);
  window_layout->setMenuBar(bar);
  // `what` is kept as a bare pointer for as long as the action lives, so pass string literals.
  // With root_ as the connection's context, no handler runs after the window is gone.
  const auto entry = [this](QMenu* menu, const QString& text, const QList<QKeySequence>& keys,
                            const char* what, std::function<void()> act) {
    QAction* action = menu->addAction(text);
    action->setShortcuts(keys);
    QObject::connect(action, &QAction::triggered, root_, [this, what, act = std::move(act)] {
      guarded_with_warning(what, root_, act);
    });
    return action;
  };

  QMenu* file = bar->addMenu("&File");
  entry(file, "&New", {QKeySequence("Ctrl+N")}, "Resetting the design", [this] { reset_design(); });
  entry(file, "&Open...", {QKeySequence("Ctrl+O")}, "Opening a design", [this] { open_design(); });
  QMenu* recent = file->addMenu("Open &Recent");
  // Filled anew at each opening, so that designs opened or saved since then show up.
  QObject::connect(recent, &QMenu::aboutToShow, root_,
                   [this, recent] { fill_recent_menu(recent); });
  fill_recent_menu(recent);
  file->addSeparator();
  entry(file, "&Save", {QKeySequence("Ctrl+S")}, "Saving the design", [this] { save_design(); });
  entry(file, "Save &As...", {QKeySequence("Ctrl+Shift+S")}, "Saving the design",
        [this] { save_design_as(); });
  file->addSeparator();
  entry(file, "&Quit", {QKeySequence("Ctrl+Q")}, "Quitting", [this] { quit(); });

  QMenu* edit = bar->addMenu("&Edit");
  QAction* undo_entry =
      entry(edit, "&Undo", {QKeySequence("Ctrl+Z")}, "Undoing", [this] { undo(); });
  QAction* redo_entry = entry(edit, "&Redo", {QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")},
                              "Redoing", [this] { redo(); });
  // The stack signals only changes, so the state at the start is set by hand.
  undo_entry->setEnabled(history_.can_undo());
  redo_entry->setEnabled(history_.can_redo());
  QObject::connect(&history_.stack(), &QUndoStack::canUndoChanged, undo_entry,
                   &QAction::setEnabled);
  QObject::connect(&history_.stack(), &QUndoStack::canRedoChanged, redo_entry,
                   &QAction::setEnabled);

  QMenu* view = bar->addMenu("&View");
  QAction* checkerboard = view->addAction("&Checkerboard Behind Previews");
  checkerboard->setCheckable(true);
  // Set before toggled is connected: restoring the remembered state would otherwise run the
  // handler and store the same value again. The canvas is therefore told directly.
  checkerboard->setChecked(remembered::checkerboard());
  canvas_->show_checkerboard(checkerboard->isChecked());
  QObject::connect(checkerboard, &QAction::toggled, root_, [this](bool shown) {
    guarded_with_warning("Showing the checkerboard", root_, [&] { show_checkerboard(shown); });
  });

  QMenu* help = bar->addMenu("&Help");
  entry(help, "&Keyboard Shortcuts", {QKeySequence("F1")}, "Showing the keys",
        [this] { show_keys_help(); });
  entry(help, "&About ZEV creator", {}, "Showing the program's description",
        [this] { QMessageBox::about(root_, "About ZEV creator", kAbout); });
}

// The recent designs, newest first, numbered for the keyboard.
void ImagePreviewGenerator::fill_recent_menu(QMenu* menu) {
  // Also deletes the old entries, which the menu owns, and their connections with them.
  menu->clear();
  const std::vector<std::string> designs = remembered::recent_designs();
  int number = 0;
  for (const std::string& path : designs) {
    // A single & in a menu text marks the next letter as its key and is not shown: "R&D" must
    // become "R&&D" to read as the path does.
    const QString shown = QString::fromStdString(path).replace("&", "&&");
    // The path goes in last, so a "%1" within it is not taken for a place to fill. The first entry
    // reads "&1 " and its path, and the key 1 picks it.
    QAction* action = menu->addAction(QString("&%1 %2").arg(++number).arg(shown));
    // The path is captured by value, because the list it comes from ends with this function.
    QObject::connect(action, &QAction::triggered, root_, [this, path] {
      guarded_with_warning("Opening a design", root_, [&] { open_recent_design(path); });
    });
  }
  menu->setEnabled(!designs.empty());
}

// A recent design that is gone leaves the list once it was tried.
void ImagePreviewGenerator::open_recent_design(const std::string& path) {
  // False means that the user kept the current design; neither it nor the list is touched then.
  if (!let_design_go("before opening another design")) {
    return;
  }
  open_design_file(path);
  // Reached after a failed opening too, since that is reported in a box and not thrown. The test
  // is whether the path still names something, so a file that exists but cannot be read keeps its
  // entry.
  if (!platform::names_something(path)) {
    remembered::forget_recent_design(path);
  }
}

void ImagePreviewGenerator::show_checkerboard(bool shown) {
  // The canvas changes first, so the choice shows in this run even if storing it fails.
  canvas_->show_checkerboard(shown);
  remembered::set_checkerboard(shown);
}

}  // namespace zev::ui
