// The main area: the page of the current ShellView. Page views are created
// on their first display and kept under their element id for the life of the
// window, so returning to a page shows the same view with its own state.
// Pages whose features come later show their element id and title only.
#pragma once

#include <QStackedWidget>
#include <map>

#include "gpui/core/shell/table_page.hpp"
#include "gpui/core/shell/window_layout.hpp"
#include "gpui/widgets/shell/element_events.hpp"

class QLineEdit;
class QListWidget;
class QLabel;
class QVBoxLayout;

namespace korvell::gpui {

class TablesHome : public QWidget {
 public:
  explicit TablesHome(QWidget* parent = nullptr);
  void apply(const Shell& shell);
  QLineEdit* search() const { return search_; }

 private:
  void fill();
  QLineEdit* search_;
  QListWidget* list_;
  std::vector<TableEntry> tables_;
};

class TablePageWidget : public QWidget {
 public:
  TablePageWidget(ElementEvent on_event, QWidget* parent = nullptr);
  void apply(const TablePageView& view, const Shell& shell);

 private:
  ElementEvent on_event_;
  QVBoxLayout* layout_;
  QWidget* content_ = nullptr;
};

class MainArea : public QStackedWidget {
 public:
  MainArea(ElementEvent on_event, QWidget* parent);
  // True when the tables home was created by this call.
  bool apply(const ShellView& view, const Shell& shell);
  QWidget* page(const std::string& id) const;
  TablesHome* tables_home() const;

 private:
  QWidget* make_page(const MainAreaView& view);
  ElementEvent on_event_;
  std::map<std::string, QWidget*> pages_;
};

}  // namespace korvell::gpui
