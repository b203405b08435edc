#include "gpui/widgets/platform/platform.hpp"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QProcess>
#include <cstdlib>

#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include "desktop_runtime/update/staged_update_install.hpp"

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

void DesktopPlatform::choose_save_path(QWidget* window, const QString& folder, const QString& suggested_name,
                                       std::function<void(std::optional<QString>)> chosen) {
  auto* dialog = new QFileDialog(window, QString(), QDir(folder).filePath(suggested_name));
  dialog->setObjectName("save-dialog");
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, chosen](int result) {
    const QStringList files = dialog->selectedFiles();
    if (result == QDialog::Accepted && !files.isEmpty()) {
      chosen(files.front());
    } else {
      chosen(std::nullopt);
    }
  });
  dialog->open();
}

void DesktopPlatform::restart_application() {
  // The new image starts once this process has quit and let go of its
  // single-instance lock; started earlier, it would hand over to us and end.
  static std::string program;
  if (program.empty()) {
    program = QCoreApplication::applicationFilePath().toStdString();
    std::atexit([] { desktop_runtime::relaunch_current_exe(program); });
  }
  QCoreApplication::quit();
}

}  // namespace korvell::gpui
