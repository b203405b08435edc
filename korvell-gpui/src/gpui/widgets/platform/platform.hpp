// What the window asks of the desktop: prompts, opening addresses and files,
// revealing a file, choosing where to save. One interface, so tests answer
// it; the real one uses Qt's dialogs (opened without a nested event loop)
// and the desktop's URL handlers.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QWidget;

namespace korvell::gpui {

enum class PromptLevel { Info = 0, Warning = 1, Critical = 2 };

class Platform {
 public:
  virtual ~Platform() = default;
  // The chosen button's index arrives later through `answered` (may be empty).
  virtual void prompt(QWidget* window, PromptLevel level, const QString& message, const QString& detail,
                      const QStringList& buttons, std::function<void(int)> answered) = 0;
  virtual bool open_url(const QString& url) = 0;
  virtual bool open_file(const QString& path) = 0;
  virtual void reveal_file(const QString& path) = 0;
  // The save dialog, opened without a nested event loop; none when cancelled.
  virtual void choose_save_path(QWidget* window, const QString& folder, const QString& suggested_name,
                                std::function<void(std::optional<QString>)> chosen) = 0;
  // Quits and starts the program again.
  virtual void restart_application() = 0;
};

class DesktopPlatform : public Platform {
 public:
  void prompt(QWidget* window, PromptLevel level, const QString& message, const QString& detail,
              const QStringList& buttons, std::function<void(int)> answered) override;
  bool open_url(const QString& url) override;
  bool open_file(const QString& path) override;
  void reveal_file(const QString& path) override;
  void choose_save_path(QWidget* window, const QString& folder, const QString& suggested_name,
                        std::function<void(std::optional<QString>)> chosen) override;
  void restart_application() override;
};

}  // namespace korvell::gpui
