// ZEV creator: the insignia decal editor.

#include <QApplication>
#include <QWidget>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "export/support_files.h"
#include "platform/platform.h"
#include "ui/child_wait.h"
#include "ui/image_preview_generator.h"
#include "ui/start_up_failure.h"

int main(int argc, char* argv[]) {
  zev::platform::connect_standard_streams();
  // Qt aborts when it finds no display; say so plainly and end with status 1 instead.
  if (const std::string missing = zev::platform::missing_display(); !missing.empty()) {
    std::cerr << "zev-creator: start-up failed: " << missing << std::endl;
    return 1;
  }
  QApplication app(argc, argv);
  try {
    // The packaged program unpacks its scripts and pictures for this run; they go at exit.
    std::optional<zev::sibling_tools::UnpackedSupportFiles> support_files;
    if (zev::sibling_tools::runs_packaged()) {
      support_files.emplace(zev::sibling_tools::kPackagedSupportPrefix);
    }
    QWidget root;
    // A request to end, such as logging out, ends a sibling tool that runs, closes the
    // window as the user does and removes the unpacked support files at once: on Windows
    // the program may be stopped as soon as the request has been answered.
    const zev::platform::EndRequests ending([&root, &support_files] {
      zev::ui::end_waited_tool();
      root.close();
      support_files.reset();
      QCoreApplication::exit(0);
    });
    auto generator = std::make_unique<zev::ui::ImagePreviewGenerator>(&root);
    root.show();
    return app.exec();
  } catch (const std::exception& error) {
    std::cerr << "zev-creator: start-up failed: " << error.what() << std::endl;
    zev::ui::tell_start_up_failure(error.what());
    return 1;
  }
}
