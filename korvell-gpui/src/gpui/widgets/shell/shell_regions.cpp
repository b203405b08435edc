#include "gpui/widgets/shell/shell_regions.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvell::gpui {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QLabel* muted_label(const QString& text, const QString& id = {}) {
  auto* label = new QLabel(text);
  if (!id.isEmpty()) label->setObjectName(id);
  label->setProperty("muted", true);
  label->setWordWrap(true);
  return label;
}

// The handle on the agent panel's left edge; dragging reports the pointer x
// in the window.
class ResizeHandle : public QWidget {
 public:
  explicit ResizeHandle(ElementEvent on_event) : on_event_(std::move(on_event)) {
    setObjectName("agent-resize");
    setAccessibleName("Resize agent panel");
    setCursor(Qt::SplitHCursor);
    setFixedWidth(5);
  }

 protected:
  void mouseMoveEvent(QMouseEvent* e) override {
    if (!(e->buttons() & Qt::LeftButton) || window() == nullptr) return;
    const QPoint in_window = mapTo(window(), e->position().toPoint());
    on_event_("agent-resize", QString::number(in_window.x()));
  }

 private:
  ElementEvent on_event_;
};

}  // namespace

TitleBar::TitleBar(ElementEvent on_event, QWidget* parent) : QFrame(parent) {
  setObjectName("title-bar");
  setFixedHeight(40);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 8, 0);
  auto* sidebar = element_button("sidebar-toggle", "\u2630", on_event);
  sidebar->setAccessibleName("Toggle sidebar");
  row->addWidget(sidebar);
  auto* name = new QLabel("Korvell");
  name->setStyleSheet("font-weight: 600;");
  row->addWidget(name);
  row->addStretch(1);
  row->addWidget(element_button("version-control-entry", "Version control", on_event));
  row->addWidget(element_button("settings-entry", "Settings", on_event));
  agent_toggle_ = static_cast<QPushButton*>(element_button("agent-toggle", "Show agent panel", on_event));
  row->addWidget(agent_toggle_);
}

void TitleBar::apply(const ShellView& view) {
  agent_toggle_->setText(view.agent.open ? "Hide agent panel" : "Show agent panel");
}

Sidebar::Sidebar(ElementEvent on_event, QWidget* parent) : QFrame(parent), on_event_(std::move(on_event)) {
  setObjectName("sidebar");
  setFixedWidth(240);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(10, 10, 10, 10);
  error_banner_ = new QFrame;
  error_banner_->setObjectName("sidebar-error");
  error_banner_->setProperty("banner", true);
  auto* banner = new QVBoxLayout(error_banner_);
  auto* title_row = new QHBoxLayout;
  auto* title = new QLabel("Something went wrong");
  title->setStyleSheet("font-weight: 600;");
  title_row->addWidget(title, 1);
  auto* dismiss = element_button("sidebar-error-dismiss", "\u2715", on_event_);
  dismiss->setAccessibleName("Dismiss");
  title_row->addWidget(dismiss);
  banner->addLayout(title_row);
  error_text_ = new QLabel;
  error_text_->setWordWrap(true);
  banner->addWidget(error_text_);
  col->addWidget(error_banner_);
  workspace_ = new QLabel;
  workspace_->setObjectName("sidebar-workspace");
  workspace_->setStyleSheet("font-weight: 600;");
  col->addWidget(workspace_);
  tables_ = new QListWidget;
  tables_->setObjectName("table-sidebar");
  col->addWidget(tables_, 1);
  connect(tables_, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { on_event_("table-sidebar", item->data(Qt::UserRole).toString()); });
}

void Sidebar::apply(const ShellView& view, const Shell& shell) {
  error_banner_->setVisible(view.sidebar_error.has_value());
  if (view.sidebar_error) error_text_->setText(q(*view.sidebar_error));
  workspace_->setText(view.workspace_name.empty() ? (shell.workspace_loading ? "Opening workspace\u2026" : "")
                                                  : q(view.workspace_name));
  std::vector<std::string> ids;
  for (const auto& t : shell.workspace.tables) ids.push_back(t.id + "\n" + t.name);
  if (ids != shown_ids_) {
    tables_->clear();
    for (const auto& t : shell.workspace.tables) {
      auto* item = new QListWidgetItem(q(t.name));
      item->setData(Qt::UserRole, q(t.id));
      tables_->addItem(item);
    }
    shown_ids_ = std::move(ids);
  }
}

TabStrip::TabStrip(ElementEvent on_event, QWidget* parent) : QFrame(parent), on_event_(std::move(on_event)) {
  setObjectName("tab-strip");
  setFixedHeight(36);
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  tabs_ = new QWidget;
  tabs_->setObjectName("tabs");
  row_ = new QHBoxLayout(tabs_);
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  row_->addStretch(1);
  outer->addWidget(tabs_, 1);
}

void TabStrip::apply(const ShellView& view) {
  if (view.tabs == shown_) return;
  shown_ = view.tabs;
  while (row_->count() > 1) {
    auto* item = row_->takeAt(0);
    delete item->widget();
    delete item;
  }
  int index = 0;
  for (const auto& tab : view.tabs) {
    auto* frame = new QFrame;
    frame->setObjectName("tab");
    frame->setProperty("active", tab.active);
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(12, 0, 6, 0);
    QString key = std::holds_alternative<TableTab>(tab.tab)
                      ? "table:" + q(std::get<TableTab>(tab.tab).table_id)
                      : "page:" + QString::number(static_cast<int>(std::get<PageTab>(tab.tab).page));
    auto* label = static_cast<QPushButton*>(
        element_button("tab-label", (tab.icon.empty() ? "" : "\u25A6 ") + q(tab.label), on_event_, key));
    label->setFlat(true);
    row->addWidget(label);
    auto* close = static_cast<QPushButton*>(element_button("tab-close", "\u2715", on_event_, key));
    close->setFlat(true);
    close->setAccessibleName(q(tab.close_label));
    // Drawn at 70 % on the active tab and not at all on the others.
    close->setStyleSheet(tab.close_opacity > 0 ? "color: rgba(128, 128, 128, 178);" : "color: transparent;");
    row->addWidget(close);
    row_->insertWidget(index++, frame);
  }
}

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
  setObjectName("status-bar");
  setFixedHeight(28);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 0, 12, 0);
  workspace_ = new QLabel;
  workspace_->setObjectName("status-workspace");
  row->addWidget(workspace_);
  row->addStretch(1);
  commit_ = new QLabel;
  commit_->setObjectName("status-commit");
  row->addWidget(commit_);
}

void StatusBar::apply(const ShellView& view, const Shell& shell) {
  QString text = q(view.workspace_name);
  if (!view.workspace_name.empty()) {
    const auto n = shell.workspace.tables.size();
    text += QString(" \u00b7 %1 %2").arg(n).arg(n == 1 ? "table" : "tables");
  }
  workspace_->setText(text);
  commit_->setVisible(shell.commit_status.has_value());
  if (shell.commit_status) commit_->setText(q(*shell.commit_status));
}

AgentPanel::AgentPanel(ElementEvent on_event, QWidget* parent) : QFrame(parent), on_event_(std::move(on_event)) {
  setObjectName("agent-panel");
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  outer->addWidget(new ResizeHandle(on_event_));
  auto* column = new QWidget;
  layout_ = new QVBoxLayout(column);
  layout_->setContentsMargins(12, 8, 12, 12);
  auto* header = new QWidget;
  header->setObjectName("agent-tabs");
  auto* header_row = new QHBoxLayout(header);
  header_row->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel("Agents");
  title->setStyleSheet("font-weight: 600;");
  header_row->addWidget(title);
  header_row->addStretch(1);
  layout_->addWidget(header);
  outer->addWidget(column, 1);
}

void AgentPanel::apply(const AgentPanelView& view) {
  setFixedWidth(view.width);
  if (shown_ && *shown_ == view) return;
  shown_ = view;
  if (body_ != nullptr) {
    layout_->removeWidget(body_);
    delete body_;
  }
  body_ = new QWidget;
  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(0, 0, 0, 0);
  col->addStretch(1);
  switch (view.body) {
    case AgentBody::NoWorkspace:
    case AgentBody::Loading:
    case AgentBody::NoChatSelected: {
      auto* label = muted_label(q(view.message), "agent-empty");
      label->setAlignment(Qt::AlignCenter);
      col->addWidget(label);
      break;
    }
    case AgentBody::ListError: {
      auto* banner = new QFrame;
      banner->setObjectName("agent-list-error");
      banner->setProperty("banner", true);
      auto* b = new QVBoxLayout(banner);
      auto* title = new QLabel("Couldn't load chats");
      title->setStyleSheet("font-weight: 600;");
      b->addWidget(title);
      b->addWidget(new QLabel(q(view.message)));
      col->addWidget(banner);
      col->addWidget(element_button("agent-list-retry", "Try again", on_event_));
      break;
    }
    case AgentBody::ProvidersOff: {
      auto* label = muted_label(q(view.message), "agent-providers-off");
      label->setAlignment(Qt::AlignCenter);
      col->addWidget(label);
      col->addWidget(element_button("agent-enable-provider", "Open agent settings", on_event_), 0, Qt::AlignCenter);
      break;
    }
    case AgentBody::Chat: {
      auto* chat = new QWidget;
      chat->setObjectName("agent-chat");
      auto* c = new QVBoxLayout(chat);
      c->addStretch(1);
      auto* composer = new QLabel(q(view.composer_placeholder));
      composer->setObjectName("agent-composer");
      composer->setProperty("muted", true);
      c->addWidget(composer);
      col->addWidget(chat);
      break;
    }
    case AgentBody::Bots: {
      auto* bots = new QWidget;
      bots->setObjectName("agent-bots");
      col->addWidget(bots);
      break;
    }
  }
  col->addStretch(1);
  layout_->addWidget(body_, 1);
}

QFrame* make_toast(const ToastView& view, const ElementEvent& on_event) {
  auto* toast = new QFrame;
  toast->setObjectName(q(view.id));
  toast->setProperty("toast", true);
  toast->setFixedWidth(340);
  auto* col = new QVBoxLayout(toast);
  auto* top = new QHBoxLayout;
  auto* title = new QLabel(q(view.title));
  title->setObjectName("toast-title");
  title->setStyleSheet("font-weight: 600;");
  title->setWordWrap(true);
  top->addWidget(title, 1);
  if (view.dismiss_id) {
    auto* dismiss = element_button(q(*view.dismiss_id), "\u2715", on_event);
    dismiss->setAccessibleName("Dismiss");
    top->addWidget(dismiss);
  }
  col->addLayout(top);
  if (view.text) col->addWidget(muted_label(q(*view.text), "toast-text"));
  if (view.detail) col->addWidget(muted_label(q(*view.detail), "toast-detail"));
  if (!view.buttons.empty()) {
    auto* row = new QHBoxLayout;
    for (const auto& b : view.buttons) row->addWidget(element_button(q(b.id), q(b.label), on_event));
    row->addStretch(1);
    col->addLayout(row);
  }
  return toast;
}

ToastLayer::ToastLayer(ElementEvent on_event, QWidget* parent) : QWidget(parent), on_event_(std::move(on_event)) {
  setObjectName("toast-layer");
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  hide();
}

void ToastLayer::apply(const std::vector<ToastView>& toasts) {
  if (toasts == shown_) return;
  shown_ = toasts;
  while (column_->count() > 0) {
    auto* item = column_->takeAt(0);
    delete item->widget();
    delete item;
  }
  for (const auto& t : toasts) column_->addWidget(make_toast(t, on_event_));
  setVisible(!toasts.empty());
  place();
}

void ToastLayer::place() {
  if (parentWidget() == nullptr) return;
  adjustSize();
  const QSize size = sizeHint();
  setGeometry(parentWidget()->width() - size.width() - 16, parentWidget()->height() - size.height() - 40, size.width(),
              size.height());
  raise();
}

}  // namespace korvell::gpui
