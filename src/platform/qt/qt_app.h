// Creates the Qt application and backend for the program's run.
#pragma once
#include <memory>

#include "platform/ui.h"

namespace kv::qtb {

// The QApplication and the backend; nullptr when no display can be opened.
struct QtApp;
std::unique_ptr<QtApp> make_qt_app(int& argc, char** argv, ui::Backend*& backend);
void destroy_qt_app(std::unique_ptr<QtApp>& app);

}  // namespace kv::qtb
