// The two buttons' operations with the toolkit's real modal dialogs: "Create Set" asks
// for a name, warns when there is none, writes the set and, after the DDS script,
// announces it or warns that the conversion failed; "ZEV Set Widget" starts the set widget.

#include <gtest/gtest.h>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "io/picture_reader.h"
#include "io/png_writer.h"
#include "render/error.h"
#include "render/pipeline.h"
#include "support/fake_pictures.h"
#include "support/stand_in_python.h"
#include "ui/image_preview_generator.h"

namespace zev::ui {
namespace {

using render::Raster;

enum class PromptAnswer { kConfirm, kCancel, kClose };

// Answers each modal dialog as it opens and records it as "title|text", the prompt with
// its starting entry and whether it has a parent, a box with whether the DDS script
// had run by then.
class DialogDriver {
 public:
  DialogDriver(PromptAnswer answer, QString name, std::function<bool()> script_ran)
      : answer_(answer), name_(std::move(name)), script_ran_(std::move(script_ran)) {
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer_dialog(); });
    timer_.start(10);
  }
  const std::vector<std::string>& seen() const { return seen_; }

 private:
  void answer_dialog() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr || modal == last_) {
      return;
    }
    last_ = modal;
    if (auto* prompt = qobject_cast<QInputDialog*>(modal)) {
      seen_.push_back((prompt->windowTitle() + "|" + prompt->labelText() + "|entry '" +
                       prompt->textValue() + "'" + (prompt->parentWidget() ? "|parent" : ""))
                          .toStdString());
      if (answer_ == PromptAnswer::kConfirm) {
        prompt->setTextValue(name_);
        prompt->accept();
      } else if (answer_ == PromptAnswer::kCancel) {
        prompt->reject();
      } else {
        prompt->close();
      }
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      seen_.push_back((box->windowTitle() + "|" + box->text()).toStdString() +
                      (script_ran_() ? "|after the script" : ""));
      box->button(QMessageBox::Ok)->click();
    }
  }

  PromptAnswer answer_;
  QString name_;
  std::function<bool()> script_ran_;
  QTimer timer_;
  QPointer<QWidget> last_;
  std::vector<std::string> seen_;
};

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
const std::string kNotConverted =
    "Set Not Converted|The three PNG files of the set \"Eagle\" were saved, but the conversion "
    "to DDS textures failed, so the set may be missing from the Insignia widget. The "
    "conversion's output names the set that failed.|after the script";

struct PromptCase {
  const char* label;
  PromptAnswer answer;
  QString name;
  std::vector<std::string> dialogs;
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
      ASSERT_EQ(std::filesystem::exists(work_ / file), exported) << file;
      if (exported) {
        EXPECT_TRUE(io::PictureReader().read(file)->pixels ==
                    generator_.create_image_with_effects(columns))
            << file << " differs from the preview";
        std::filesystem::remove(work_ / file);
      }
    }
  }
}

TEST_F(ExportActions, FailedToolsWriteTheirErrorLineAndCreateModWarnsInsteadOfAnnouncing) {
  const struct {
    std::function<void(ImagePreviewGenerator&)> press;
    std::string script;
    std::vector<std::string> dialogs;
  } buttons[] = {
      {[](ImagePreviewGenerator& g) { g.create_mod(); }, "badgepress.py", {kPrompt, kNotConverted}},
      {[](ImagePreviewGenerator& g) { g.run_insignia_script(); }, "badgeboard.py", {}},
  };
  for (const auto& button : buttons) {
    SCOPED_TRACE(button.script);
    const test::TempFolder python_folder("zev-python");
    const test::StandInPython python(python_folder.path(), 1);
    const DialogDriver driver(PromptAnswer::kConfirm, "Eagle", [&] { return python.ran(); });
    testing::internal::CaptureStdout();
    button.press(generator_);
    const std::string output = testing::internal::GetCapturedStdout();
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
  const Raster first = generator_.create_image_with_effects(1);

  const test::TempFolder python_folder("zev-python");
  const test::StandInPython python(python_folder.path(), 0);
  const DialogDriver driver(PromptAnswer::kConfirm, "Eagle", [&] { return python.ran(); });
  testing::internal::CaptureStdout();
  generator_.create_mod();
  testing::internal::GetCapturedStdout();

  const io::PictureReader reader;
  EXPECT_TRUE(reader.read("Eagle_1.png")->pixels == first);
  for (int columns = 2; columns <= 3; ++columns) {
    const std::string file = "Eagle_" + std::to_string(columns) + ".png";
    EXPECT_TRUE(reader.read(file)->pixels ==
                render::create_image_with_effects({generator_.design(), reader}, columns))
        << file << " was not rendered from the Eagle_1.png written before it";
  }
}

TEST_F(ExportActions, WithoutPythonTheSetWidgetThrowsAndWritesNoLine) {
  const test::ScopedEnvironment no_python("PATH", temp_.make("empty").string());
  testing::internal::CaptureStdout();
  EXPECT_THROW(generator_.run_insignia_script(), Error);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

}  // namespace
}  // namespace zev::ui
