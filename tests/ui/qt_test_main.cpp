// The UI tests' entry point: one QApplication for the whole test program (offscreen
// under CTest), created before any test runs. Test files must not create another.

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
