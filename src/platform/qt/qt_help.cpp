/*
 * Shows help pages built into the program in one window that is made on the first successful
 * request and reused afterwards. show_topic turns a context number into an address such as
 * "4097.html"; the browser then asks loadResource for it, which reads the number back out of the
 * name and fetches the page from ui::help_page. Links followed inside a page take the same route.
 */
#include "platform/qt/qt_help.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace kv::qtb {
namespace {

// Pages and their links come from the resources ("4097.html"), never from the disk.
class HelpBrowser : public QTextBrowser {
 public:
  QVariant loadResource(int type, const QUrl& name) override {
    if (type == QTextDocument::HtmlResource) {
      bool ok = false;
      // "4097.html" is cut at its first dot to "4097" and gives 4097; a name such as "style.html"
      // fails the conversion and yields an empty result.
      const int context = name.fileName().section('.', 0, 0).toInt(&ok);
      if (ok) {
        const std::string_view page = ui::help_page(context);
        if (!page.empty()) return QString::fromUtf8(page.data(), qsizetype(page.size()));
      }
    }
    return QVariant();
  }
};

}  // namespace

struct QtHelp::Window {
  QWidget top;
  HelpBrowser* browser = nullptr;
};

QtHelp::QtHelp() = default;
// Defined here because the unique_ptr needs the complete Window type to delete it.
QtHelp::~QtHelp() = default;

bool QtHelp::show_topic(int context) {
  // An unknown context is refused before the window is made or touched, so a page already open
  // stays as it was.
  if (ui::help_page(context).empty()) return false;
  if (!w_) {
    w_ = std::make_unique<Window>();
    w_->top.setWindowTitle(QStringLiteral("Aide de Kestrelvane"));
    w_->top.resize(560, 480);
    auto* v = new QVBoxLayout(&w_->top);
    auto* row = new QHBoxLayout;
    auto* back = new QPushButton(QString::fromUtf8("&Précédent"));
    auto* index = new QPushButton(QStringLiteral("&Index"));
    row->addWidget(back);
    row->addWidget(index);
    row->addStretch();
    v->addLayout(row);
    w_->browser = new HelpBrowser;
    w_->browser->setOpenLinks(true);
    w_->browser->setOpenExternalLinks(false);
    v->addWidget(w_->browser);
    QObject::connect(back, &QPushButton::clicked, w_->browser, &QTextBrowser::backward);
    HelpBrowser* b = w_->browser;
    QObject::connect(index, &QPushButton::clicked, b, [b] { b->setSource(QUrl(QStringLiteral("4096.html"))); });
  }
  w_->browser->setSource(QUrl(QString::number(context) + QStringLiteral(".html")));
  w_->top.show();
  w_->top.raise();
  w_->top.activateWindow();
  return true;
}

}  // namespace kv::qtb
