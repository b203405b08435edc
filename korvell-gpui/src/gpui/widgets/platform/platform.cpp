#include "gpui/widgets/platform/platform.hpp"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

namespace korvell::gpui {

void DesktopPlatform::prompt(QWidget* window, PromptLevel level, const QString& message, const QString& detail,
                             const QStringList& buttons, std::function<void(int)> answered) {
  auto* box = new QMessageBox(window);
  box->setObjectName("prompt");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setIcon(level == PromptLevel::Info      ? QMessageBox::Information
               : level == PromptLevel::Warning ? QMessageBox::Warning
                                               : QMessageBox::Critical);
  box->setText(message);
  box->setInformativeText(detail);
  QList<QAbstractButton*> added;
  for (const auto& label : buttons) added.push_back(box->addButton(label, QMessageBox::AcceptRole));
  QObject::connect(box, &QMessageBox::finished, box, [box, added, answered](int) {
    if (!answered) return;
    answered(static_cast<int>(added.indexOf(box->clickedButton())));
  });
  box->open();  // window-modal without a nested event loop
}

bool DesktopPlatform::open_url(const QString& url) { return QDesktopServices::openUrl(QUrl(url)); }

bool DesktopPlatform::open_file(const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }

void DesktopPlatform::reveal_file(const QString& path) {
  QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

}  // namespace korvell::gpui
