// ZEV creator: the insignia decal editor.

#include <QApplication>
#include <QWidget>
#include <exception>
#include <iostream>
#include <memory>

#include "ui/image_preview_generator.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  try {
    QWidget root;
    auto generator = std::make_unique<zev::ui::ImagePreviewGenerator>(&root);
    root.show();
    return app.exec();
  } catch (const std::exception& error) {
    std::cerr << "zev-creator: start-up failed: " << error.what() << std::endl;
    return 1;
  }
}
