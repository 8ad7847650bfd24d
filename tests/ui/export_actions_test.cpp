// The two buttons' operations with the toolkit's real modal dialogs: "Create Set" asks
// for a name, warns when there is none, writes the set and, after the DDS script,
// announces it or warns that the conversion failed; "ZEV Set Widget" starts the set widget.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QInputDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>

#include "base/error.h"
#include "base/in_quotes.h"
#include "io/png_writer.h"
#include "io/set_file_name.h"
#include "platform/platform.h"
#include "render/pipeline.h"
#include "support/fake_pictures.h"
#include "support/picture_reader.h"
#include "support/stand_in_python.h"
#include "ui/image_preview_generator.h"

namespace zev::ui {
namespace {

using render::Raster;

// How the name prompt is left: kConfirm types the next name and accepts, kCancel rejects and
// kClose closes the dialog. The tests expect the last two to end alike, with the warning that no
// name was entered.
enum class PromptAnswer { kConfirm, kCancel, kClose };
// Consulted only for a box without an Ok button. kEnter leaves the choice to the box's default
// button, so a test using it also pins which button that is.
enum class ReplaceAnswer { kEnter, kReplace };

// Answers each modal dialog as it opens and records it as "title|text", the prompt with
// its starting entry and whether it has a parent, a box with whether the DDS script
// had run by then. The prompt is given `names` in turn, and cancelled once they run out;
// a question (before replacing a set, before going on without a picture) is answered
// with Enter or the button that goes on ("Replace", "Create Without It").
class DialogDriver {
 public:
  // Polling starts at once, so a driver has to exist before the call that opens the dialogs. That
  // call blocks in the dialog's own event loop, and the timer fires inside that loop.
  DialogDriver(PromptAnswer answer, std::vector<QString> names, std::function<bool()> script_ran,
               ReplaceAnswer replace = ReplaceAnswer::kEnter)
      : answer_(answer),
        names_(std::move(names)),
        script_ran_(std::move(script_ran)),
        replace_(replace) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer_dialog(); });
    timer_.start(10);
  }
  // With a single name, a second prompt finds `names_` used up and is cancelled, which is how the
  // test of refused names gets out of the repeated prompt.
  DialogDriver(PromptAnswer answer, QString name, std::function<bool()> script_ran)
      : DialogDriver(answer, std::vector<QString>{std::move(name)}, std::move(script_ran)) {}
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  void answer_dialog() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last_) {
      return;
    }
    last_ = modal;
    if (auto* prompt = qobject_cast<QInputDialog*>(modal)) {
      answer_prompt(prompt);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen_.push_back((box->windowTitle() + "|" + box->text()).toStdString() +
                      (script_ran_() ? "|after the script" : ""));
      if (box->button(QMessageBox::Ok) != nullptr) {
        box->button(QMessageBox::Ok)->click();
      } else if (replace_ == ReplaceAnswer::kReplace) {
        for (QAbstractButton* button : box->buttons()) {
          if (box->buttonRole(button) == QMessageBox::DestructiveRole) {
            button->click();
          }
        }
      } else {
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
      }
    }
  }

  void answer_prompt(QInputDialog* prompt) {
    // The entry is read before a name is typed, so it shows what the prompt started with.
    // "|parent" is added only for a prompt that has a parent; the expected texts lack it, so they
    // also require a prompt without one.
    seen_.push_back((prompt->windowTitle() + "|" + prompt->labelText() + "|entry '" +
                     prompt->textValue() + "'" + (prompt->parentWidget() ? "|parent" : ""))
                        .toStdString());
    // Once the names run out, even kConfirm falls through to reject(). Without that, a name that
    // is refused each time would bring the prompt back for ever.
    if (answer_ == PromptAnswer::kConfirm && asked_ < names_.size()) {
      prompt->setTextValue(names_[asked_++]);
      prompt->accept();
    } else if (answer_ == PromptAnswer::kClose) {
      prompt->close();
    } else {
      prompt->reject();
    }
  }

  PromptAnswer answer_;
  std::vector<QString> names_;
  // Index in `names_` of the name for the next prompt; it moves on only when a name is typed.
  std::size_t asked_ = 0;
  std::function<bool()> script_ran_;
  ReplaceAnswer replace_;
  QTimer timer_;
  // A QPointer turns null when its widget is deleted, so a later dialog that happens to get the
  // same address is not taken for the one already answered.
  QPointer<QWidget> last_;
  std::vector<std::string> seen_;
};

// The order of the members matters. The working directory is set before `generator_` is built,
// because building it already creates folders relative to that directory, and `root_` has to exist
// before the generator is given its address. Destruction runs the other way round, so the
// temporary folder goes last.
class ExportActions : public ::testing::Test {
 protected:
  test::TempFolder temp_{"zev-export-ui"};
  std::filesystem::path work_ = temp_.make("work");
  test::ScopedWorkingDirectory cwd_{work_};
  QWidget root_;
  ImagePreviewGenerator generator_{&root_};
};

const std::string kPrompt = "File Name|Enter a Set name:|entry ''";
const std::string kWarning = "No Filename|No filename entered. Exiting...";
const std::string kAnnouncement = "Set Created|Set added to the Insignia widget.|after the script";
// The working folder as the boxes name it: whole, never ".".
std::string working_folder() {
  return "\"" + platform::utf8_of(std::filesystem::current_path()) + "\"";
}

std::string saved_eagle() {
  return "The PNG files of the set \"Eagle\" were saved in the folder " + working_folder() +
         ":\nEagle_1.png\nEagle_2.png\nEagle_3.png\n\n";
}

struct PromptCase {
  const char* label;
  PromptAnswer answer;
  QString name;
  std::vector<std::string> dialogs;
  // The expected standard output. An empty text also stands for "nothing was exported" and
  // switches the file and script checks over.
  std::string output;
};

TEST_F(ExportActions, CreateModAsksForANameAndWarnsWhenThereIsNone) {
  const PromptCase cases[] = {
      {"confirmed",
       PromptAnswer::kConfirm,
       "Eagle",
       {kPrompt, kAnnouncement},
       "Saved Eagle_1.png\nSaved Eagle_2.png\nSaved Eagle_3.png\n"},
      {"confirmed empty", PromptAnswer::kConfirm, "", {kPrompt, kWarning}, ""},
      {"cancelled", PromptAnswer::kCancel, "Eagle", {kPrompt, kWarning}, ""},
      {"closed", PromptAnswer::kClose, "Eagle", {kPrompt, kWarning}, ""},
  };
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.label);
    const test::TempFolder python_folder("zev-python");
    const test::StandInPython python(python_folder.path(), 0);
    const DialogDriver driver(c.answer, c.name, [&] { return python.ran(); });
    testing::internal::CaptureStdout();
    generator_.create_mod();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(driver.seen(), c.dialogs);
    const bool exported = !c.output.empty();
    EXPECT_EQ(python.ran(), exported);
    for (int columns = 1; columns <= 3; ++columns) {
      const std::string file = "Eagle_" + std::to_string(columns) + ".png";
      // An ASSERT, so that a missing file ends the test before the next lines try to read it.
      ASSERT_EQ(std::filesystem::exists(work_ / file), exported) << file;
      if (exported) {
        EXPECT_TRUE(io::PictureReader().read(file)->pixels ==
                    generator_.create_image_with_effects(columns))
            << file << " differs from the preview";
        // Leaves the folder without a set for the next case, which would otherwise find these
        // files in its own existence check.
        std::filesystem::remove(work_ / file);
      }
    }
  }
}

// The DDS script's reason, which it writes on standard error, is shown in the box and still
// reaches the terminal; the set widget's standard error is its own, as before.
TEST_F(ExportActions, FailedToolsWriteTheirErrorLineAndCreateModWarnsInsteadOfAnnouncing) {
  const std::string reason = "badgepress: \"Eagle_2.png\": not a PNG file";
  const std::string not_converted =
      "Set Not Converted|" + saved_eagle() +
      "The conversion to DDS textures failed: the DDS script badgepress.py ended with status 1, "
      "so the set may be missing from the Insignia widget. It said:\n" +
      reason + "|after the script";
  const struct {
    std::function<void(ImagePreviewGenerator&)> press;
    std::string script;
    std::vector<std::string> dialogs;
  } buttons[] = {
      {[](ImagePreviewGenerator& g) { g.create_mod(); }, "badgepress.py", {kPrompt, not_converted}},
      {[](ImagePreviewGenerator& g) { g.run_insignia_script(); }, "badgeboard.py", {}},
  };
  for (const auto& button : buttons) {
    SCOPED_TRACE(button.script);
    const test::TempFolder python_folder("zev-python");
    const test::StandInPython python(python_folder.path(), 1, "echo '" + reason + "' >&2");
    testing::internal::CaptureStderr();
    const DialogDriver driver(PromptAnswer::kConfirm, "Eagle", [&] { return python.ran(); });
    testing::internal::CaptureStdout();
    button.press(generator_);
    const std::string output = testing::internal::GetCapturedStdout();
    // Once, whole, among whatever notes Qt itself writes about its dialogs.
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(reported.find(reason + "\n"), std::string::npos) << reported;
    EXPECT_EQ(reported.find(reason), reported.rfind(reason)) << reported;
    ASSERT_EQ(python.arguments().size(), 1u);
    const std::string script_path = python.arguments()[0];
    EXPECT_EQ(std::filesystem::path(script_path).filename(), button.script);
    const std::string error_line = "Error running " + button.script + ": Command '['python', '" +
                                   script_path + "']' returned non-zero exit status 1.\n";
    ASSERT_GE(output.size(), error_line.size());
    EXPECT_EQ(output.substr(output.size() - error_line.size()), error_line);
    EXPECT_EQ(driver.seen(), button.dialogs);
  }
}

// Each image of an export renders from the files as they are when it renders: a design
// whose stripe picture is the set's own first file shows, in images 2 and 3, the file
// that image 1 has just written, not the picture that the previews were made from.
TEST_F(ExportActions, EachRenderOfAnExportReadsThePicturesAsTheyAreThen) {
  Raster earlier(30, 30, test::kGreen);
  io::write_png(earlier, "Eagle_1.png");
  generator_.design().use_stripe_image.set(true);
  generator_.design().stripe_image_path = "Eagle_1.png";
  generator_.generate_previews();
  // Rendered while the green picture is still on disk. The export overwrites Eagle_1.png, so this
  // image could not be made afterwards.
  const Raster first = generator_.create_image_with_effects(1);

  const test::TempFolder python_folder("zev-python");
  const test::StandInPython python(python_folder.path(), 0);
  // Eagle_1.png exists already, so the export asks before replacing it; kReplace is needed to let
  // it go on.
  const DialogDriver driver(
      PromptAnswer::kConfirm, {"Eagle"}, [&] { return python.ran(); }, ReplaceAnswer::kReplace);
  testing::internal::CaptureStdout();
  generator_.create_mod();
  testing::internal::GetCapturedStdout();

  const io::PictureReader reader;
  EXPECT_TRUE(reader.read("Eagle_1.png")->pixels == first);
  for (int columns = 2; columns <= 3; ++columns) {
    const std::string file = "Eagle_" + std::to_string(columns) + ".png";
    // The design still names Eagle_1.png, which now holds image 1. Rendering here therefore reads
    // the same stripe picture that images 2 and 3 should have read during the export.
    EXPECT_TRUE(reader.read(file)->pixels ==
                render::create_image_with_effects({generator_.design(), reader}, columns))
        << file << " was not rendered from the Eagle_1.png written before it";
  }
}

TEST_F(ExportActions, WithoutPythonTheSetWidgetThrowsAndWritesNoLine) {
  const test::ScopedEnvironment no_python("PATH", temp_.make("empty").string());
  testing::internal::CaptureStdout();
  // A tool that cannot start throws and leaves the report to the caller, whereas one that starts
  // and exits with a non-zero status gets an error line and no exception.
  EXPECT_THROW(generator_.run_insignia_script(), Error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// Every PNG file under `folder`, however deep.
std::vector<std::string> pngs_under(const std::filesystem::path& folder) {
  std::vector<std::string> found;
  // The iterator gives the files in no fixed order. That does not matter here, as the result is
  // only compared with an empty list.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".png") {
      found.push_back(entry.path().string());
    }
  }
  return found;
}

// A refused name writes nothing anywhere: its box says what a name may hold and the
// prompt comes again, holding the refused name (cancelled here).
TEST_F(ExportActions, SetNamesAreCheckedBeforeAnythingIsWritten) {
  // The limit counts UTF-8 bytes, not characters: 50 letters of two bytes make 100 and pass, while
  // 34 signs of three bytes make 102 and are refused. The "delete" name is written as two literals
  // because the "b" would otherwise be read as a further hex digit of \x7f.
  const struct {
    const char* label;
    QString name;
    bool allowed;
  } cases[] = {
      {"plain", "Eagle", true},
      {"inner spaces and dots", "Red Eagle v1.2...", true},
      {"accented letters", "Aigle Été", true},
      {"100 bytes", QString(100, 'a'), true},
      {"100 bytes of two-byte letters", QString(50, QChar(0xE9)), true},
      {"101 bytes", QString(101, 'a'), false},
      {"102 bytes of three-byte signs", QString(34, QChar(0x20AC)), false},
      {"folder part", "sub/dir", false},
      {"outside the working folder", "../escaped", false},
      {"backslash", "sub\\dir", false},
      {"dot", ".", false},
      {"dot dot", "..", false},
      {"less than", "a<b", false},
      {"greater than", "a>b", false},
      {"colon", "a:b", false},
      {"double quote", "a\"b", false},
      {"bar", "a|b", false},
      {"question mark", "a?b", false},
      {"star", "a*b", false},
      {"tab", "a\tb", false},
      {"delete",
       "a\x7f"
       "b",
       false},
      {"leading space", " Eagle", false},
      {"trailing space", "Eagle ", false},
  };
  const std::string rule = io::kSetNameRule;
  // Ties the wording of the rule to the constant, so that changing the limit without the message
  // fails here.
  ASSERT_NE(rule.find(std::to_string(io::kMaxSetNameBytes) + " bytes"), std::string::npos);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const test::TempFolder python_folder("zev-python");
    const test::StandInPython python(python_folder.path(), 0);
    const DialogDriver driver(PromptAnswer::kConfirm, c.name, [&] { return python.ran(); });
    testing::internal::CaptureStdout();
    generator_.create_mod();
    testing::internal::GetCapturedStdout();
    if (c.allowed) {
      EXPECT_EQ(driver.seen(), (std::vector<std::string>{kPrompt, kAnnouncement}));
      for (int columns = 1; columns <= 3; ++columns) {
        const std::string file = io::set_file_name(c.name.toStdString(), columns);
        // remove() returns true only if the file was there, so this checks that it was written and
        // also clears it for the search at the end of the loop.
        EXPECT_TRUE(std::filesystem::remove(work_ / file)) << file;
      }
    } else {
      const std::string name = c.name.toStdString();
      EXPECT_EQ(
          driver.seen(),
          (std::vector<std::string>{
              kPrompt, "Set Name Not Allowed|" + in_quotes(name) + " cannot name a set.\n\n" + rule,
              "File Name|Enter a Set name:|entry '" + name + "'", kWarning}));
      EXPECT_FALSE(python.ran());
    }
    // Searches the parent of the working folder, because "../escaped" would put its files there,
    // outside `work_`.
    EXPECT_EQ(pngs_under(temp_.path()), std::vector<std::string>{});
  }
}

// Enter keeps the files that are there, and nothing is written or converted; the
// "Replace" button replaces them.
TEST_F(ExportActions, AnExistingSetIsReplacedOnlyWhenTheUserSaysSo) {
  std::ofstream(work_ / "Eagle_1.png") << "earlier set";
  const std::string question = "Replace Set?|These files of the set exist already in the folder " +
                               working_folder() +
                               ":\nEagle_1.png\n\nReplace them with the new set, or keep them "
                               "and create nothing?";
  const test::TempFolder python_folder("zev-python");
  const test::StandInPython python(python_folder.path(), 0);
  {
    const DialogDriver driver(
        PromptAnswer::kConfirm, {"Eagle"}, [&] { return python.ran(); }, ReplaceAnswer::kEnter);
    generator_.create_mod();
    EXPECT_EQ(driver.seen(), (std::vector<std::string>{kPrompt, question}));
    EXPECT_EQ(test::read_text(work_ / "Eagle_1.png"), "earlier set");
    EXPECT_FALSE(std::filesystem::exists(work_ / "Eagle_2.png"));
    EXPECT_FALSE(python.ran());
  }
  const DialogDriver driver(
      PromptAnswer::kConfirm, {"Eagle"}, [&] { return python.ran(); }, ReplaceAnswer::kReplace);
  testing::internal::CaptureStdout();
  generator_.create_mod();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Saved Eagle_1.png\nSaved Eagle_2.png\nSaved Eagle_3.png\n");
  EXPECT_EQ(driver.seen(), (std::vector<std::string>{kPrompt, question, kAnnouncement}));
  EXPECT_TRUE(io::PictureReader().read("Eagle_1.png")->pixels ==
              generator_.create_image_with_effects(1));
}

// A picture that the design uses and that is missing: "Create Set" asks first. Enter
// keeps the design and creates nothing; "Create Without It" goes on to the prompt.
TEST_F(ExportActions, CreateSetAsksFirstWhenAPictureInUseIsMissing) {
  const std::string gone = (work_ / "gone.png").string();
  generator_.design().use_bg_image.set(true);
  generator_.design().bg_image_path = gone;
  const std::string question =
      "Create Set Without Picture?|The design uses a picture that is missing:\nBackground Image "
      "\"" +
      gone + "\"\n\nCreate the set without it, or keep the design as it is and create nothing?";
  const test::TempFolder python_folder("zev-python");
  const test::StandInPython python(python_folder.path(), 0);
  {
    const DialogDriver driver(
        PromptAnswer::kConfirm, {"Eagle"}, [&] { return python.ran(); }, ReplaceAnswer::kEnter);
    generator_.create_mod();
    EXPECT_EQ(driver.seen(), std::vector<std::string>{question});
    EXPECT_EQ(pngs_under(temp_.path()), std::vector<std::string>{});
  }
  const DialogDriver driver(
      PromptAnswer::kConfirm, {"Eagle"}, [&] { return python.ran(); }, ReplaceAnswer::kReplace);
  testing::internal::CaptureStdout();
  generator_.create_mod();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Saved Eagle_1.png\nSaved Eagle_2.png\nSaved Eagle_3.png\n");
  EXPECT_EQ(driver.seen(), (std::vector<std::string>{question, kPrompt, kAnnouncement}));
}

// Pressed as a user does, a button whose tool cannot start says so in a warning box as
// well as on standard error, and the window stays usable. "Create Set" has saved the PNG
// files by then: its box says so, and that Python 3 must be installed.
TEST_F(ExportActions, ButtonsWhoseToolCannotStartSayWhyInAWarningBox) {
  const test::ScopedEnvironment no_python("PATH", temp_.make("empty").string());
  const struct {
    const char* button;
    std::vector<std::string> dialogs_before;
    std::string warning;      // how the box begins
    std::string warning_end;  // and how it ends
    std::string reported;
  } cases[] = {
      {"Create Set",
       {kPrompt},
       "Set Not Converted|" + saved_eagle() +
           "They were not converted to DDS textures, so the set is not in the Insignia widget "
           "yet: the DDS script badgepress.py needs Python 3, which was not found. Python 3 must "
           "be installed and on the search path (PATH); then create the set again.",
       "",
       "Converting the set failed: the set \"Eagle\" was saved (\"Eagle_1.png\", "
       "\"Eagle_2.png\", \"Eagle_3.png\" in " +
           working_folder() + ") but not converted: cannot start ['python', '"},
      {"ZEV Set Widget",
       {},
       "Set Widget Not Started|Cannot start ['python', '",
       "Python 3 was not found; it must be installed and on the search path (PATH).",
       "Button \"ZEV Set Widget\" failed: cannot start ['python', '"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    QPushButton* button = nullptr;
    for (QPushButton* candidate : root_.findChildren<QPushButton*>()) {
      button = candidate->text() == c.button ? candidate : button;
    }
    ASSERT_NE(button, nullptr);
    const DialogDriver driver(PromptAnswer::kConfirm, "Eagle", [] { return false; });
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    button->click();
    testing::internal::GetCapturedStdout();
    const std::string reported = testing::internal::GetCapturedStderr();
    ASSERT_EQ(driver.seen().size(), c.dialogs_before.size() + 1);
    EXPECT_EQ(std::vector(driver.seen().begin(), driver.seen().end() - 1), c.dialogs_before);
    EXPECT_EQ(driver.seen().back().substr(0, c.warning.size()), c.warning) << driver.seen().back();
    EXPECT_TRUE(driver.seen().back().ends_with(c.warning_end)) << driver.seen().back();
    EXPECT_NE(reported.find(c.reported), std::string::npos) << reported;
    EXPECT_TRUE(root_.isEnabled());
  }
  for (int columns = 1; columns <= 3; ++columns) {
    std::filesystem::remove(work_ / io::set_file_name("Eagle", columns));
  }
}

// While the set widget runs, the window is disabled under the busy cursor and keeps
// handling its other events; a key and a click given to it meanwhile are dropped, and
// do not reach the slider once the tool has ended.
TEST_F(ExportActions, WhileAToolRunsTheWindowIsDisabledAndInputIsDropped) {
  root_.show();
  auto* width = root_.findChild<QWidget*>("stripe_width")->findChild<QSlider*>();
  ASSERT_NE(width, nullptr);
  const int value = width->value();
  const test::TempFolder python_folder("zev-python");
  const test::StandInPython python(python_folder.path(), 0, "sleep 1");
  // Shows that the callback ran at all; without it, its checks could be skipped unnoticed. If the
  // run handled no events, the timer would fire only in processEvents() below, where the window is
  // enabled again and the first check fails.
  bool seen_while_running = false;
  QTimer during;
  during.setSingleShot(true);
  QObject::connect(&during, &QTimer::timeout, [&] {
    seen_while_running = true;
    EXPECT_FALSE(root_.isEnabled());
    // An ASSERT in a lambda leaves only the lambda; here it keeps the next line from using a null
    // cursor.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    // Posted events wait in the queue and belong to Qt, hence `new`. The End key would take the
    // slider to its maximum, so a key that got through would show in the value.
    QApplication::postEvent(width, new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
    const QPointF at(2, width->height() / 2.0);
    QApplication::postEvent(
        width, new QMouseEvent(QEvent::MouseButtonPress, at, width->mapToGlobal(at), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier));
    QApplication::postEvent(width,
                            new QMouseEvent(QEvent::MouseButtonRelease, at, width->mapToGlobal(at),
                                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  });
  during.start(200);
  generator_.run_insignia_script();
  // Delivers whatever is still queued now that the window is enabled again. Input merely held back
  // during the run would reach the slider here and change the value compared below.
  QApplication::processEvents();
  EXPECT_TRUE(seen_while_running);
  EXPECT_TRUE(root_.isEnabled());
  // Null means that no override is left, so each busy cursor that was set has been taken back.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(width->value(), value);
}

}  // namespace
}  // namespace zev::ui
