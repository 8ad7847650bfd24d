// The habits of desktop programs: every control and preview is named for screen readers
// and the canvas message can be read; files dropped on the window (as QDropEvents, which
// Qt delivers as it does the window system's); the View menu's checkerboard, which
// changes only what is shown; the recent designs in the File menu.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSlider>
#include <QUrl>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "io/design_file.h"
#include "ui/panel_driver.h"
#include "ui/remembered.h"

namespace zev::test {
namespace {

using ui::PreviewCanvas;

QString accessible_name(QWidget* widget) {
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(widget);
  return reader != nullptr ? reader->text(QAccessible::Name) : QString("(no interface)");
}

class DesktopHabits : public EditorFixture {
 protected:
  QWidget* preview_slot(const QString& name) {
    for (QWidget* w : editor_->canvas()->findChildren<QWidget*>()) {
      if (w->accessibleName() == name) {
        return w;
      }
    }
    return nullptr;
  }

  // Drags `paths` over `target` and drops them there; returns whether the window took
  // the drag. What the drop starts runs once events are processed, answering `answers`.
  bool drop_on(QWidget* target, const QStringList& paths, std::deque<Answer> answers = {}) {
    QMimeData data;
    QList<QUrl> urls;
    for (const QString& path : paths) {
      urls << QUrl::fromLocalFile(path);
    }
    data.setUrls(urls);
    // The offscreen screen is smaller than the window: the content scrolls.
    root()->findChild<QScrollArea*>()->ensureWidgetVisible(target, 0, 0);
    const QPointF at = target->mapTo(root(), QRectF(target->rect()).center().toPoint());
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root(), &enter);
    if (!enter.isAccepted()) {
      return false;
    }
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(root(), &drop);
    answering(std::move(answers), [] { QApplication::processEvents(); });
    return drop.isAccepted();
  }

  QString write_picture(const QString& name, QColor colour) {
    QImage picture(8, 8, QImage::Format_RGBA8888);
    picture.fill(colour);
    EXPECT_TRUE(picture.save(file(name)));
    return file(name);
  }
  QString write_design(const QString& name, const char* json) {
    std::ofstream(file(name).toStdString()) << json;
    return file(name);
  }
};

// The menu bar's menus and entries, each with the key that it shows.
TEST_F(DesktopHabits, MenuBarShowsEveryEntryWithItsKey) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
      {"File",
       {"New\tCtrl+N", "Open...\tCtrl+O", "Open Recent", "", "Save\tCtrl+S",
        "Save As...\tCtrl+Shift+S", "", "Quit\tCtrl+Q"}},
      {"Edit", {"Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z"}},
      {"View", {"Checkerboard Behind Previews"}},
      {"Help", {"Keyboard Shortcuts\tF1", "About ZEV creator"}},
  };
  std::vector<std::pair<std::string, std::vector<std::string>>> shown;
  for (QAction* menu : root()->findChild<QMenuBar*>()->actions()) {
    std::vector<std::string> entries;
    for (QAction* entry : menu->menu()->actions()) {
      QString text = QString(entry->text()).remove('&');
      if (!entry->shortcut().isEmpty()) {
        text += "\t" + entry->shortcut().toString(QKeySequence::NativeText);
      }
      entries.push_back(text.toStdString());
    }
    shown.emplace_back(QString(menu->text()).remove('&').toStdString(), entries);
  }
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(menu_entry("Redo")->shortcuts(),
            (QList<QKeySequence>{QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")}));

  // Undo and Redo are offered when there is something to undo or redo.
  EXPECT_FALSE(menu_entry("Undo")->isEnabled());
  press_key(slider("stripe_width")->slider(), Qt::Key_Left);
  EXPECT_TRUE(menu_entry("Undo")->isEnabled());
  EXPECT_FALSE(menu_entry("Redo")->isEnabled());
  press("Ctrl+Z");
  EXPECT_FALSE(menu_entry("Undo")->isEnabled());
  EXPECT_TRUE(menu_entry("Redo")->isEnabled());
}

TEST_F(DesktopHabits, EveryControlAndPreviewHasAnAccessibleName) {
  const struct {
    const char* field;  // a slider's field, or empty
    const char* name;
  } sliders[] = {
      {"stripe_height", "Stripe Height"},           {"stripe_width", "Stripe Width"},
      {"stripe_border_size", "Stripe Border Size"}, {"shape_size", "Shape Size"},
      {"shape_border_size", "Shape Border Size"},   {"dirt_intensity", "Dirt Intensity"},
      {"wear_intensity", "Wear Intensity"},
  };
  for (const auto& s : sliders) {
    EXPECT_EQ(accessible_name(slider(s.field)->slider()), s.name) << s.field;
  }
  // On Linux Qt's menu gives its current entry as its name and its label as a relation,
  // which the name set here stands in for.
  EXPECT_EQ(root()->findChild<QComboBox*>("shape_type")->accessibleName(), "Shape");
  // Every control that takes the focus has a name; buttons and check boxes their text.
  for (QWidget* w : content()->findChildren<QWidget*>()) {
    if (w->focusPolicy() == Qt::NoFocus) {
      continue;
    }
    EXPECT_FALSE(accessible_name(w).isEmpty()) << w->metaObject()->className();
    if (qobject_cast<QComboBox*>(w) != nullptr) {
      continue;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      EXPECT_EQ(accessible_name(b), b->text());
    }
  }
  for (const char* name :
       {"Preview with 1 stripe", "Preview with 2 stripes", "Preview with 3 stripes"}) {
    QWidget* slot = preview_slot(name);
    ASSERT_NE(slot, nullptr) << name;
    EXPECT_EQ(accessible_name(slot), name);
    EXPECT_TRUE(slot->isVisible());
  }
}

// The canvas tells a screen reader what it shows: the previews, or the message in their
// place, and no preview while there is none.
TEST_F(DesktopHabits, CanvasMessageIsReadable) {
  QWidget* canvas = editor_->canvas();
  EXPECT_EQ(accessible_name(canvas), "Previews");
  std::ofstream(file("broken.png").toStdString()) << "no picture";
  design().bg_image_path = file("broken.png").toStdString();
  design().use_bg_image.set(true);
  EXPECT_THROW(editor_->generate_previews(), std::exception);
  QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(canvas);
  EXPECT_TRUE(reader->text(QAccessible::Name).startsWith("The previews cannot be drawn. "))
      << reader->text(QAccessible::Name).toStdString();
  EXPECT_TRUE(reader->text(QAccessible::Description).contains("broken.png"));
  EXPECT_FALSE(preview_slot("Preview with 1 stripe")->isVisible());

  design().use_bg_image.set(false);
  editor_->generate_previews();
  EXPECT_EQ(accessible_name(canvas), "Previews");
  EXPECT_EQ(reader->text(QAccessible::Description), "");
  EXPECT_TRUE(preview_slot("Preview with 1 stripe")->isVisible());
}

TEST_F(DesktopHabits, DroppedFilesGoWhereTheyAreDropped) {
  const QString picture = write_picture("dropped.png", QColor(0, 90, 200));
  const QString design_file = write_design("dropped.json", R"({"stripe_width": 11})");
  QWidget* canvas = editor_->canvas();

  // A picture on a picture button goes to its picker, one step of the history.
  EXPECT_TRUE(drop_on(button("Background Image"), {picture}));
  EXPECT_EQ(design().bg_image_path, picture.toStdString());
  press("Ctrl+Z");
  EXPECT_EQ(design().bg_image_path, "");
  // Refused: a picture elsewhere, on another button, or two files at once.
  EXPECT_FALSE(drop_on(canvas, {picture}));
  EXPECT_FALSE(drop_on(button("Create Set"), {picture}));
  EXPECT_FALSE(drop_on(button("Shape Image"), {picture, picture}));
  EXPECT_EQ(design().shape_image_path, "");

  // A design file anywhere opens; with unsaved changes it asks first.
  EXPECT_TRUE(drop_on(canvas, {design_file}));
  EXPECT_EQ(design().stripe_width.get(), 11);
  EXPECT_EQ(editor_->design_file(), design_file.toStdString());
  press_key(slider("stripe_width")->slider(), Qt::Key_Left);
  const QString other = write_design("other.json", R"({"stripe_width": 22})");
  EXPECT_TRUE(drop_on(button("Stripe Image"), {other}, {answer_box(QMessageBox::Cancel)}));
  EXPECT_EQ(design().stripe_width.get(), 10);
  EXPECT_TRUE(drop_on(canvas, {other}, {answer_box(QMessageBox::Discard)}));
  EXPECT_EQ(design().stripe_width.get(), 22);
}

// Ticked, the slots show a light checkerboard under the previews and a frame of one
// pixel around each; the previews themselves stay the renders. Remembered for the next run.
TEST_F(DesktopHabits, CheckerboardShowsTransparencyAndChangesNoImage) {
  design().use_transparent_bg.set(true);
  editor_->generate_previews();
  QAction* checkerboard = menu_entry("Checkerboard Behind Previews");
  ASSERT_NE(checkerboard, nullptr);
  EXPECT_FALSE(checkerboard->isChecked());
  const QColor background = canvas().palette().color(canvas().backgroundRole());
  const auto shown = [&] { return editor_->canvas()->grab().toImage(); };
  const QPoint area = PreviewCanvas::drawing_area().topLeft();
  // (x, y) in slot 1: transparent at (0, 0) and (8, 0), a stripe at (42, 128).
  EXPECT_EQ(QColor(shown().pixel(area + QPoint(0, 0))), background);
  EXPECT_EQ(QColor(shown().pixel(area + QPoint(-1, 0))), background);

  checkerboard->trigger();
  const QImage with = shown();
  EXPECT_EQ(with.pixel(area + QPoint(0, 0)), PreviewCanvas::kCheckerLight);
  EXPECT_EQ(with.pixel(area + QPoint(8, 0)), PreviewCanvas::kCheckerDark);
  EXPECT_EQ(with.pixel(area + QPoint(8, 8)), PreviewCanvas::kCheckerLight);
  EXPECT_EQ(QColor(with.pixel(area + QPoint(42, 128))), QColor(255, 0, 0));
  for (const int left : PreviewCanvas::kSlotLeft) {
    for (const QPoint frame : {QPoint(left - 1, -1), QPoint(left + 256, 100),
                               QPoint(left + 100, 256), QPoint(left - 1, 256)}) {
      EXPECT_EQ(with.pixel(area + frame), PreviewCanvas::kFrame) << frame.x() << ", " << frame.y();
    }
    EXPECT_EQ(QColor(with.pixel(area + QPoint(left + 258, 100))), background) << "gap";
  }
  for (int columns = 1; columns <= 3; ++columns) {
    const render::Raster render = editor_->create_image_with_effects(columns);
    const QImage& held = canvas().images()[static_cast<std::size_t>(columns - 1)];
    EXPECT_EQ(held, ui::to_displayable(render)) << "the preview image itself is unchanged";
  }
  EXPECT_TRUE(ui::remembered::checkerboard());

  QWidget next_window;
  ui::ImagePreviewGenerator next(&next_window);
  EXPECT_TRUE(next.canvas()->checkerboard());
  checkerboard->trigger();
  EXPECT_EQ(QColor(shown().pixel(area + QPoint(0, 0))), background);
  EXPECT_FALSE(ui::remembered::checkerboard());
}

// The window never gets smaller than its content needs or the screen allows; the content
// keeps its natural size and scrolls instead (the offscreen screen is narrower than the
// window).
TEST_F(DesktopHabits, ShrinkingTheWindowScrollsTheContentInsteadOfSqueezingIt) {
  const QSize natural = content()->sizeHint();
  const QSize screen = root()->screen()->availableSize();
  ASSERT_GT(natural.width(), screen.width());
  ASSERT_LT(natural.height(), screen.height() - 100);
  EXPECT_EQ(root()->minimumSize().boundedTo(screen), root()->minimumSize());
  root()->resize(200, 150);
  QApplication::processEvents();
  EXPECT_EQ(root()->size(), root()->minimumSize());
  EXPECT_EQ(content()->size(), natural);
  auto* area = root()->findChild<QScrollArea*>();
  EXPECT_TRUE(area->horizontalScrollBar()->isVisible());
  // The screen is tall enough: the window keeps the content's whole height.
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
  // Grown as far as the content, it needs no scrolling.
  root()->resize(natural + QSize(0, root()->findChild<QMenuBar*>()->height()));
  QApplication::processEvents();
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
}

// Opened and saved designs, newest first and at most eight; one that is gone leaves the
// list once it was tried.
TEST_F(DesktopHabits, RecentDesignsListTheNewestEight) {
  QMenu* recent = nullptr;
  for (QMenu* menu : root()->findChildren<QMenu*>()) {
    if (QString(menu->title()).remove('&') == "Open Recent") {
      recent = menu;
    }
  }
  ASSERT_NE(recent, nullptr);
  EXPECT_FALSE(recent->isEnabled());
  const auto listed = [&] {
    Q_EMIT recent->aboutToShow();
    std::vector<std::string> texts;
    for (QAction* entry : recent->actions()) {
      texts.push_back(entry->text().toStdString());
    }
    return texts;
  };
  press("Ctrl+S", {choose_file(file("saved.json"))});
  for (int i = 1; i <= 8; ++i) {
    const QString name = QString("d%1.json").arg(i);
    write_design(name, "{}");
    press("Ctrl+O", {choose_file(file(name))});
  }
  std::vector<std::string> expected;
  for (int i = 8; i >= 1; --i) {
    expected.push_back(
        QString("&%1 %2").arg(9 - i).arg(file(QString("d%1.json").arg(i))).toStdString());
  }
  EXPECT_EQ(listed(), expected) << "saved.json, the oldest, has gone";
  EXPECT_TRUE(recent->isEnabled());

  ASSERT_TRUE(QFile::remove(file("d5.json")));
  QString warning;
  answering({read_box(QMessageBox::Warning, warning)}, [&] { recent->actions()[3]->trigger(); });
  EXPECT_TRUE(warning.contains("d5.json")) << warning.toStdString();
  EXPECT_EQ(listed().size(), 7u);
  recent->actions()[1]->trigger();  // d7.json
  EXPECT_EQ(editor_->design_file(), file("d7.json").toStdString());
  EXPECT_EQ(listed().front(), "&1 " + file("d7.json").toStdString());
}

}  // namespace
}  // namespace zev::test
