// The UI tests' entry point: one QApplication for the whole test program (offscreen
// under CTest), created before any test runs. Test files must not create another.

#include <gtest/gtest.h>
#include <QApplication>

int main(int argc, char** argv) {
  // Also when CTest lists the tests, which it does without the tests' environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
