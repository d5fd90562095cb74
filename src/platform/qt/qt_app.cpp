/*
 * Builds the Qt application, its backend and the help and printing services, and takes them down
 * in reverse order. The two services are also registered globally, while the backend goes to the
 * caller as a plain pointer, valid only as long as the returned handle lives.
 */
#include "platform/qt/qt_app.h"

#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPixmap>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_help.h"
#include "platform/qt/qt_printing.h"
#include "platform/qt/qt_pictures.h"

#ifndef KV_APP_ID
#define KV_APP_ID "org.kestrelvane.Kestrelvane"
#endif

namespace kv::qtb {

struct QtApp {
  std::unique_ptr<QApplication> app;
  std::unique_ptr<QtBackend> backend;
  std::unique_ptr<QtHelp> help;
  std::unique_ptr<QtPrinting> printing;
};

void QtAppDeleter::operator()(QtApp* a) const {
  if (!a) return;
  // Unregistered before it is freed, so no dangling pointer stays behind, and only if still
  // current, so a service registered later is kept.
  if (ui::help_service() == a->help.get()) ui::set_help_service(nullptr);
  a->help.reset();
  if (ui::print_service() == a->printing.get()) ui::set_print_service(nullptr);
  a->printing.reset();
  a->backend.reset();
  // Goes last, since widgets must not outlive the QApplication.
  a->app.reset();
  delete a;
}

QtAppPtr make_qt_app(int& argc, char** argv, ui::Backend*& backend) {
  QtAppPtr a(new QtApp);
  // Qt keeps the reference to argc, so the caller's variable must live as long as the application.
  a->app = std::make_unique<QApplication>(argc, argv);
  QApplication::setApplicationName("Kestrelvane");
  // The name of the installed menu entry, by which the desktop finds our icon and name.
  QGuiApplication::setDesktopFileName(KV_APP_ID);
  if (const QImage* icon = picture_image("iconmini"))
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(*icon)));
  QFont f("DejaVu Sans", 9);
  QApplication::setFont(f);
  a->backend = std::make_unique<QtBackend>();
  backend = a->backend.get();
  a->help = std::make_unique<QtHelp>();
  ui::set_help_service(a->help.get());
  a->printing = std::make_unique<QtPrinting>();
  ui::set_print_service(a->printing.get());
  return a;
}

void destroy_qt_app(QtAppPtr& app) { app.reset(); }

}  // namespace kv::qtb
