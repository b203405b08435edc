// The command palette dialog ("command-palette-dialog"): draws the Palette
// of the core and feeds it keys. The search input's keys (Escape, Up, Down,
// Tab, Shift+Tab, Enter) are taken by an event filter before the input sees
// them. Rows of the list carry their element id ("index-path(g,r,0)",
// headings "palette-heading-n") in Qt::UserRole; a chosen row closes the
// dialog and reaches the window on the next turn of the event loop.
#pragma once

#include <QFrame>
#include <functional>
#include <memory>

#include "gpui/core/palette/palette.hpp"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace korvell::gpui {

// Model roles of the rows list.
inline constexpr int kPaletteIdRole = Qt::UserRole;          // element id
inline constexpr int kPaletteVisualRole = Qt::UserRole + 1;  // "palette-icon-k", "palette-logo-k", ...
inline constexpr int kPaletteIconRole = Qt::UserRole + 2;    // "icons/....svg"
inline constexpr int kPaletteRightRole = Qt::UserRole + 3;   // detail, or key caps
inline constexpr int kPaletteRowRole = Qt::UserRole + 4;     // flat row index, -1 for headings

class CommandPaletteDialog : public QFrame {
  Q_OBJECT
 public:
  using Choose = std::function<void(PaletteEntry entry)>;
  CommandPaletteDialog(std::vector<PaletteEntry> entries, Choose choose, std::function<void()> close);

  Palette& model() { return palette_; }
  QLineEdit* input() const { return input_; }
  QListWidget* rows() const { return rows_; }
  // Rows that arrived from a background load.
  void append_loaded(std::vector<PaletteEntry> rows);
  void replace_integrations(std::vector<PaletteEntry> rows);
  void activate_row(std::size_t k);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void sync_query();
  void render_rows();
  void render_scopes();
  void render_selection();
  void scroll(const PaletteScroll& to);

  Palette palette_;
  Choose choose_;
  std::function<void()> close_;
  QLineEdit* input_;
  QListWidget* rows_;
  std::vector<QPushButton*> scope_chips_;
};

}  // namespace korvell::gpui
