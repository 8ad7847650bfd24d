// The UI tests' entry point: one QApplication for the whole test program (offscreen
// under CTest), created before any test runs. Test files must not create another.

#include <gtest/gtest.h>

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  // Also when CTest lists the tests, which it does without the tests' environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The dialogs are Qt's own widgets, which the tests can answer. A platform theme named
  // in the environment (QT_QPA_PLATFORMTHEME) could give a file chooser of its own, such
  // as the desktop portal's, which never shows offscreen and keeps exec() waiting.
  qunsetenv("QT_QPA_PLATFORMTHEME");
  QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  // What the editor remembers (and Qt's file dialog keeps) goes to a folder of this run,
  // never to the user's own settings; EditorFixture empties it before each test.
  const QTemporaryDir settings_home;
  if (!settings_home.isValid()) {
    return 1;
  }
  for (const auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    QSettings::setPath(format, QSettings::UserScope, settings_home.path());
  }
  qputenv("XDG_CONFIG_HOME", settings_home.path().toLocal8Bit());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
