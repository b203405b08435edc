#include "gpui/widgets/shell/main_area.hpp"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QTableWidget>

#include "gpui/core/shell/tables_home.hpp"
#include "gpui/widgets/shell/shell_regions.hpp"

namespace korvell::gpui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QString page_title(MainBody body) {
  switch (body) {
    case MainBody::EnrichmentsPage:
      return "Enrichments";
    case MainBody::IntegrationsPage:
      return "Integrations";
    case MainBody::InterfacesHub:
    case MainBody::InterfaceDashboard:
      return "Interfaces";
    case MainBody::VersionControlPage:
      return "Version control";
    case MainBody::SettingsPage:
      return "Settings";
    default:
      return "";
  }
}

QWidget* placeholder_page(const MainAreaView& view) {
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->setContentsMargins(32, 28, 32, 28);
  auto* title = new QLabel(page_title(view.body));
  title->setObjectName("page-title");
  title->setStyleSheet("font-size: 20px; font-weight: 600;");
  col->addWidget(title);
  col->addStretch(1);
  return page;
}

QWidget* no_tables_page(const ElementEvent& on_event) {
  auto* page = new QWidget;
  auto* col = new QVBoxLayout(page);
  col->addStretch(1);
  auto* icon = new QLabel("\u25A6");
  icon->setObjectName("no-tables-icon");
  icon->setAlignment(Qt::AlignCenter);
  icon->setStyleSheet("font-size: 32px;");
  col->addWidget(icon);
  auto* heading = new QLabel("No tables yet");
  heading->setAlignment(Qt::AlignCenter);
  heading->setStyleSheet("font-size: 18px; font-weight: 600;");
  col->addWidget(heading);
  auto* text = new QLabel("Create your first table to start importing leads, enriching data, and running agents.");
  text->setProperty("muted", true);
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  col->addWidget(text);
  auto* button = static_cast<QPushButton*>(element_button("create-first-table", "Create your first table", on_event));
  button->setProperty("primary", true);
  // The create-table menu; its entries arrive with table creation.
  auto* menu = new QMenu(button);
  menu->setObjectName("create-table-menu");
  for (auto [id, label] :
       {std::pair{"create-blank-table", "Blank table"}, std::pair{"create-csv-table", "From a CSV file"},
        std::pair{"create-webhook-table", "Webhook table"}}) {
    auto* action = menu->addAction(label);
    action->setObjectName(id);
    action->setEnabled(false);
  }
  button->setMenu(menu);
  col->addWidget(button, 0, Qt::AlignCenter);
  col->addStretch(2);
  return page;
}

QFrame* notice_banner(const NoticeView& n, const ElementEvent& on_event) {
  auto* banner = new QFrame;
  banner->setObjectName(q(n.id));
  banner->setProperty("banner", true);
  auto* row = new QHBoxLayout(banner);
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(q(n.title));
  title->setStyleSheet("font-weight: 600;");
  texts->addWidget(title);
  auto* text = new QLabel(q(n.text));
  text->setWordWrap(true);
  texts->addWidget(text);
  row->addLayout(texts, 1);
  auto* dismiss = element_button(q(n.dismiss_id), "\u2715", on_event);
  dismiss->setAccessibleName("Dismiss");
  row->addWidget(dismiss, 0, Qt::AlignTop);
  return banner;
}

}  // namespace

TablesHome::TablesHome(QWidget* parent) : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(32, 24, 32, 24);
  auto* title = new QLabel("Tables");
  title->setStyleSheet("font-size: 20px; font-weight: 600;");
  col->addWidget(title);
  search_ = new QLineEdit;
  search_->setObjectName("tables-search");
  search_->setPlaceholderText(q(std::string(kTablesSearchPlaceholder)));
  col->addWidget(search_);
  list_ = new QListWidget;
  list_->setObjectName("tables-list");
  col->addWidget(list_, 1);
  connect(search_, &QLineEdit::textChanged, this, [this] { fill(); });
}

void TablesHome::apply(const Shell& shell) {
  if (shell.workspace.tables == tables_) return;
  tables_ = shell.workspace.tables;
  fill();
}

void TablesHome::fill() {
  list_->clear();
  const QString needle = search_->text().trimmed();
  for (const auto& t : tables_) {
    const QString name = q(t.name);
    if (!needle.isEmpty() && !name.contains(needle, Qt::CaseInsensitive)) continue;
    QString text = name;
    if (t.updated_at_utc_ms > 0) {
      text += "   \u00b7 updated " + QDateTime::fromMSecsSinceEpoch(t.updated_at_utc_ms).toString("yyyy-MM-dd hh:mm");
    }
    auto* item = new QListWidgetItem(text);
    item->setData(Qt::UserRole, q(t.id));
    list_->addItem(item);
  }
}

TablePageWidget::TablePageWidget(ElementEvent on_event, QWidget* parent)
    : QWidget(parent), on_event_(std::move(on_event)) {
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
}

void TablePageWidget::apply(const TablePageView& view, const Shell& shell) {
  if (content_ != nullptr) {
    layout_->removeWidget(content_);
    delete content_;
  }
  content_ = new QWidget;
  auto* col = new QVBoxLayout(content_);
  col->setContentsMargins(0, 0, 0, 0);
  if (view.preview) {
    auto* banner = new QFrame;
    banner->setObjectName("version-banner");
    banner->setFixedHeight(48);
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new QLabel("\U0001F441"));
    row->addWidget(new QLabel(q(view.preview->banner_text)), 1);
    row->addWidget(element_button("version-restore", "Restore", on_event_));
    row->addWidget(element_button("version-fork", "Fork", on_event_));
    row->addWidget(element_button("version-back", "Back to current", on_event_));
    col->addWidget(banner);
    const auto& p = *shell.version_preview;
    auto* table = new QTableWidget(static_cast<int>(p.rows.size()), static_cast<int>(p.column_names.size()));
    table->setObjectName("version-preview");
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (std::size_t c = 0; c < p.column_names.size(); ++c) {
      table->setHorizontalHeaderItem(static_cast<int>(c), new QTableWidgetItem(q(p.column_names[c])));
      if (c < view.preview->column_widths.size()) table->setColumnWidth(int(c), view.preview->column_widths[c]);
    }
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
      for (std::size_t c = 0; c < p.rows[r].size() && c < p.column_names.size(); ++c) {
        table->setItem(int(r), int(c), new QTableWidgetItem(q(p.rows[r][c])));
      }
    }
    table->verticalHeader()->setFixedWidth(64);
    col->addWidget(table, 1);
    layout_->addWidget(content_);
    return;
  }
  auto* toolbar = new QWidget;
  toolbar->setObjectName("table-toolbar");
  auto* bar = new QHBoxLayout(toolbar);
  bar->setContentsMargins(16, 8, 16, 8);
  const TableEntry* active = shell.active_table_entry();
  auto* name = new QLabel(active ? q(active->name) : (shell.workspace.is_open() ? "" : "No workspace open"));
  name->setStyleSheet("font-size: 16px; font-weight: 600;");
  bar->addWidget(name);
  bar->addStretch(1);
  col->addWidget(toolbar);
  for (const auto& n : view.notices) col->addWidget(notice_banner(n, on_event_));
  if (view.selection_bar) {
    auto* sel = new QFrame;
    sel->setObjectName("selection-bar");
    auto* row = new QHBoxLayout(sel);
    auto* count = new QLabel(q(view.selection_bar->text));
    count->setObjectName("selection-count");
    count->setStyleSheet("font-weight: 500;");
    row->addWidget(count, 1);
    row->addWidget(element_button("delete-rows", "Delete", on_event_));
    row->addWidget(element_button("clear-rows", "Clear", on_event_));
    col->addWidget(sel);
  }
  auto* body = new QHBoxLayout;
  auto* grid_column = new QVBoxLayout;
  auto* grid = new QWidget;
  if (view.has_grid) {
    grid->setObjectName("grid");
    grid->setProperty("korvellKeyContext", "DataTable");
    grid->setFocusPolicy(Qt::StrongFocus);
  }
  grid_column->addWidget(grid, 1);
  auto* add_row = element_button("add-row", "+ New row", on_event_);
  grid_column->addWidget(add_row, 0, Qt::AlignLeft);
  body->addLayout(grid_column, 1);
  if (view.record_view) {
    auto* record = new QFrame;
    record->setObjectName("record-view");
    record->setFixedWidth(320);
    auto* rc = new QVBoxLayout(record);
    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel("Record"), 1);
    auto* close = element_button("record-view-close", "\u2715", on_event_);
    close->setToolTip("Close");
    header->addWidget(close);
    rc->addLayout(header);
    auto* fields = new QLabel(q(view.record_view->message));
    fields->setObjectName("record-view-fields");
    fields->setProperty("muted", true);
    rc->addWidget(fields);
    rc->addStretch(1);
    body->addWidget(record);
  }
  col->addLayout(body, 1);
  if (view.export_toast) col->addWidget(make_toast(*view.export_toast, on_event_), 0, Qt::AlignRight);
  layout_->addWidget(content_);
}

MainArea::MainArea(ElementEvent on_event, QWidget* parent) : QStackedWidget(parent), on_event_(std::move(on_event)) {
  setObjectName("main-area");
}

QWidget* MainArea::make_page(const MainAreaView& view) {
  switch (view.body) {
    case MainBody::TablePage:
      return new TablePageWidget(on_event_);
    case MainBody::NoTables:
      return no_tables_page(on_event_);
    case MainBody::TablesHome:
      return new TablesHome;
    default:
      return placeholder_page(view);
  }
}

bool MainArea::apply(const ShellView& view, const Shell& shell) {
  bool created_home = false;
  auto it = pages_.find(view.main.element_id);
  if (it == pages_.end()) {
    QWidget* page = make_page(view.main);
    page->setObjectName(q(view.main.element_id));
    addWidget(page);
    it = pages_.emplace(view.main.element_id, page).first;
    created_home = view.main.body == MainBody::TablesHome;
  }
  if (auto* table_page = dynamic_cast<TablePageWidget*>(it->second)) {
    table_page->apply(render_table_page(shell), shell);
  } else if (auto* home = dynamic_cast<TablesHome*>(it->second)) {
    home->apply(shell);
  }
  setCurrentWidget(it->second);
  return created_home;
}

QWidget* MainArea::page(const std::string& id) const {
  auto it = pages_.find(id);
  return it == pages_.end() ? nullptr : it->second;
}

TablesHome* MainArea::tables_home() const { return dynamic_cast<TablesHome*>(page("tables-home")); }

}  // namespace korvell::gpui
