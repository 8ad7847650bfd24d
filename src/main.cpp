// ZEV creator: the insignia decal editor.

#include <QApplication>
#include <QWidget>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

#include "export/support_files.h"
#include "ui/image_preview_generator.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  try {
    // The packaged program unpacks its scripts and pictures for this run; they go at exit.
    std::optional<zev::set_export::UnpackedSupportFiles> support_files;
    if (zev::set_export::runs_packaged()) {
      support_files.emplace(zev::set_export::kPackagedSupportPrefix);
    }
    QWidget root;
    auto generator = std::make_unique<zev::ui::ImagePreviewGenerator>(&root);
    root.show();
    return app.exec();
  } catch (const std::exception& error) {
    std::cerr << "zev-creator: start-up failed: " << error.what() << std::endl;
    return 1;
  }
}
