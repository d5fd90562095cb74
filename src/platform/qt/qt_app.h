// Creates the Qt application and backend for the program's run.
#pragma once
#include <memory>

#include "platform/ui.h"

namespace kv::qtb {

// The QApplication and the backend; nullptr when no display can be opened.
struct QtApp;
struct QtAppDeleter {
  void operator()(QtApp* a) const;
};
using QtAppPtr = std::unique_ptr<QtApp, QtAppDeleter>;
QtAppPtr make_qt_app(int& argc, char** argv, ui::Backend*& backend);
void destroy_qt_app(QtAppPtr& app);

}  // namespace kv::qtb
