#include "platform/qt/qt_app.h"

#include <QApplication>
#include <QFont>

#include "platform/qt/qt_backend.h"

namespace kv::qtb {

struct QtApp {
  std::unique_ptr<QApplication> app;
  std::unique_ptr<QtBackend> backend;
};

void QtAppDeleter::operator()(QtApp* a) const {
  if (!a) return;
  a->backend.reset();
  a->app.reset();
  delete a;
}

QtAppPtr make_qt_app(int& argc, char** argv, ui::Backend*& backend) {
  QtAppPtr a(new QtApp);
  a->app = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName("Kestrelvane");
  QFont f("DejaVu Sans", 9);
  QApplication::setFont(f);
  a->backend = std::make_unique<QtBackend>();
  backend = a->backend.get();
  return a;
}

void destroy_qt_app(QtAppPtr& app) { app.reset(); }

}  // namespace kv::qtb
