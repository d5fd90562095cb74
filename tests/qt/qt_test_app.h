// The one QApplication of a Qt test program, on the offscreen platform.
#pragma once
#include <QApplication>
#include <cstdlib>

namespace qttest {

// Never destroyed: Qt's own globals go before a static object's destructor would run.
inline QApplication& app() {
  static int argc = 1;
  static char name[] = "kv_test_qt";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QApplication* a = new QApplication(argc, argv);
  return *a;
}

}  // namespace qttest
