#include "gpui/widgets/shell/shell_regions.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "gpui/widgets/atoms/atoms.hpp"
#include "gpui/widgets/atoms/dropdown.hpp"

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

TitleBar::TitleBar(ElementEvent on_event, QWidget* parent) : QFrame(parent), on_event_(std::move(on_event)) {
  setObjectName("title-bar");
  setFixedHeight(40);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(8, 0, 8, 0);
  row_->setSpacing(2);
}

void TitleBar::apply(const std::vector<TitleButtonView>& buttons) {
  if (built_ && buttons == shown_) return;
  built_ = true;
  shown_ = buttons;
  while (row_->count() > 0) {
    auto* item = row_->takeAt(0);
    delete item->widget();
    delete item;
  }
  bool spacer = false;
  const QColor active = palette().color(QPalette::Highlight);
  const QColor idle = palette().color(QPalette::PlaceholderText);
  for (const auto& b : buttons) {
    if (b.tools_group && !spacer) {
      row_->addStretch(1);
      spacer = true;
    }
    auto* button = icon_button(q(b.id), q(b.icon), q(b.tooltip));
    button->setIcon(svg_icon(q(b.icon), b.active ? active : idle));
    button->setProperty("active", b.active);
    const QString id = q(b.id);
    connect(button, &QPushButton::clicked, this, [this, id] { on_event_(id, {}); });
    row_->addWidget(button);
  }
  if (!spacer) row_->addStretch(1);
}

Sidebar::Sidebar(ElementEvent on_event, QWidget* parent) : QFrame(parent), on_event_(std::move(on_event)) {
  setObjectName("table-sidebar");
  setFixedWidth(256);
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
}

void Sidebar::apply(const SidebarView& view) {
  if (shown_ && *shown_ == view) return;
  shown_ = view;
  if (body_ != nullptr) {
    column_->removeWidget(body_);
    delete body_;
  }
  body_ = new QWidget;
  column_->addWidget(body_);
  auto* col = new QVBoxLayout(body_);
  col->setContentsMargins(10, 10, 10, 10);
  col->setSpacing(6);

  auto* workspace = new QWidget;
  workspace->setObjectName("sidebar-workspace");
  auto* ws_row = new QHBoxLayout(workspace);
  ws_row->setContentsMargins(0, 0, 0, 0);
  auto* ws_icon = new QLabel;
  ws_icon->setPixmap(svg_icon("icons/database.svg").pixmap(16, 16));
  ws_row->addWidget(ws_icon);
  auto* ws_label = new QLabel(q(view.workspace_label));
  ws_label->setObjectName("sidebar-workspace-label");
  ws_label->setStyleSheet("font-weight: 600;");
  ws_row->addWidget(ws_label, 1);
  col->addWidget(workspace);

  auto* heading = new QHBoxLayout;
  auto* tables_title = new QLabel("Tables");
  tables_title->setProperty("muted", true);
  heading->addWidget(tables_title, 1);
  auto* add = icon_button("add-table", "icons/plus.svg", "Add table");
  // The create menu's entries belong to table creation.
  attach_dropdown(add, {}, 200);
  heading->addWidget(add);
  col->addLayout(heading);

  auto* list = new QListWidget;
  list->setObjectName("sidebar-tables");
  list->setProperty("rowsId", "sidebar-table-rows");
  for (const auto& row : view.tables) {
    auto* item = new QListWidgetItem(svg_icon("icons/table-2.svg"), q(row.name));
    item->setData(Qt::UserRole, q(row.table_id));
    item->setData(Qt::UserRole + 1, row.forked ? "table-forked" : "");
    list->addItem(item);
    if (row.current) item->setSelected(true);
  }
  connect(list, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { on_event_("table-sidebar", item->data(Qt::UserRole).toString()); });
  col->addWidget(list, 1);

  if (view.error) {
    auto* banner = new QFrame;
    banner->setObjectName("sidebar-error");
    banner->setProperty("banner", true);
    auto* b = new QVBoxLayout(banner);
    auto* title_row = new QHBoxLayout;
    auto* title = new QLabel("Something went wrong");
    title->setStyleSheet("font-weight: 600;");
    title_row->addWidget(title, 1);
    auto* dismiss = icon_button("sidebar-error-dismiss", "icons/x.svg", "Dismiss");
    connect(dismiss, &QPushButton::clicked, this, [this] { on_event_("sidebar-error-dismiss", {}); });
    title_row->addWidget(dismiss);
    b->addLayout(title_row);
    auto* detail = new QLabel(q(view.error->detail));
    detail->setObjectName("sidebar-error-detail");
    detail->setWordWrap(true);
    b->addWidget(detail);
    for (const auto& button : view.error->buttons) {
      b->addWidget(element_button(q(button.id), q(button.label), on_event_));
    }
    for (const auto& note : view.error->notes) b->addWidget(muted_label(q(note)));
    col->addWidget(banner);
  }
  if (view.update_card) {
    auto* card = new QFrame;
    card->setObjectName("sidebar-update");
    card->setProperty("banner", true);
    auto* c = new QVBoxLayout(card);
    auto* version = new QLabel(q(view.update_card->version_text));
    version->setObjectName("sidebar-update-version");
    c->addWidget(version);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(element_button("sidebar-update-later", "Later", on_event_));
    auto* restart = element_button("sidebar-update-restart", "Restart", on_event_);
    restart->setToolTip(q(view.update_card->restart_tooltip));
    buttons->addWidget(restart);
    c->addLayout(buttons);
    col->addWidget(card);
  }
  if (view.version_line) {
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* text = new QLabel(q(view.version_line->text));
    text->setObjectName("sidebar-version");
    text->setProperty("muted", true);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    if (view.version_line->check_button) {
      auto* check = icon_button("sidebar-version-check", "icons/refresh-cw.svg", "Check for updates");
      connect(check, &QPushButton::clicked, this, [this] { on_event_("sidebar-version-check", {}); });
      row->addWidget(check);
    }
    col->addWidget(line);
  }
  auto* account = new QPushButton;
  account->setObjectName("account-menu");
  account->setToolTip("Account menu");
  auto* face = new QHBoxLayout(account);
  face->setContentsMargins(8, 2, 8, 2);
  auto* kind = new QLabel(q(view.account_kind_label));
  kind->setObjectName("account-workspace-kind");
  face->addWidget(kind);
  account->setMinimumHeight(32);
  // The account menu's entries belong to the account chrome.
  attach_dropdown(account, {}, 200);
  col->addWidget(account);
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

StatusBar::StatusBar(ElementEvent on_event, QWidget* parent) : QFrame(parent), on_event_(std::move(on_event)) {
  setObjectName("status-bar");
  setFixedHeight(28);
  row_ = new QHBoxLayout(this);
  row_->setContentsMargins(12, 0, 12, 0);
  row_->setSpacing(10);
}

void StatusBar::apply(const std::vector<StatusItemView>& items) {
  if (built_ && items == shown_) return;
  built_ = true;
  shown_ = items;
  while (row_->count() > 0) {
    auto* item = row_->takeAt(0);
    delete item->widget();
    delete item;
  }
  QHBoxLayout* run_section = nullptr;
  for (const auto& item : items) {
    QWidget* widget = nullptr;
    if (item.kind == StatusItemView::Kind::Text) {
      auto* label = new QLabel(q(item.text));
      label->setObjectName(q(item.id));
      if (!item.look.empty()) label->setProperty("look", q(item.look));
      widget = label;
    } else {
      auto* button = new QPushButton(q(item.text));
      button->setObjectName(q(item.id));
      button->setFlat(true);
      if (!item.icon.empty()) button->setIcon(svg_icon(q(item.icon)));
      const QString id = q(item.id);
      connect(button, &QPushButton::clicked, this, [this, id] { on_event_(id, {}); });
      if (item.kind == StatusItemView::Kind::Dropdown) {
        // The workspace switcher's entries belong to the workspace chrome.
        attach_dropdown(button, {}, 200);
      }
      widget = button;
    }
    if (!item.tooltip.empty()) widget->setToolTip(q(item.tooltip));
    if (item.id == "status-run") {
      auto* section = new QWidget;
      section->setObjectName("status-run-section");
      run_section = new QHBoxLayout(section);
      run_section->setContentsMargins(0, 0, 0, 0);
      run_section->addWidget(widget);
      row_->addWidget(section);
      continue;
    }
    if (run_section != nullptr && item.id.starts_with("status-run-stop")) {
      run_section->addWidget(widget);
      continue;
    }
    row_->addWidget(widget);
    if (item.id == "status-workspace" || item.id == "status-table") continue;
  }
  row_->addStretch(1);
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

ClickAwayLayer::ClickAwayLayer(ElementEvent on_event, QWidget* parent)
    : QWidget(parent), on_event_(std::move(on_event)) {
  setObjectName("form-click-away");
  hide();
}

void ClickAwayLayer::apply(bool shown) {
  if (parentWidget() != nullptr) setGeometry(parentWidget()->rect());
  setVisible(shown);
  if (shown) raise();
}

void ClickAwayLayer::mousePressEvent(QMouseEvent* event) {
  event->accept();
  on_event_("form-click-away", {});
}

QFrame* make_toast(const ToastView& view, const ElementEvent& on_event) {
  auto* toast = new QFrame;
  toast->setObjectName(q(view.id));
  toast->setProperty("toast", true);
  toast->setFixedWidth(360);
  auto* col = new QVBoxLayout(toast);
  auto* top = new QHBoxLayout;
  if (!view.icon.empty()) {
    auto* icon = new QLabel;
    const QColor tone = view.tone == ToastTone::Error ? error_red() : toast->palette().color(QPalette::WindowText);
    icon->setPixmap(svg_icon(q(view.icon), tone).pixmap(16, 16));
    top->addWidget(icon, 0, Qt::AlignTop);
  }
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(q(view.title));
  title->setObjectName("toast-title");
  title->setStyleSheet("font-weight: 600;");
  title->setWordWrap(true);
  title->setMaximumWidth(600);
  texts->addWidget(title);
  if (view.text) texts->addWidget(muted_label(q(*view.text), "toast-text"));
  if (view.detail) texts->addWidget(muted_label(q(*view.detail), q(view.id) + "-detail"));
  top->addLayout(texts, 1);
  if (view.dismiss_id) {
    auto* dismiss = element_button(q(*view.dismiss_id), "\u2715", on_event);
    dismiss->setAccessibleName("Dismiss");
    top->addWidget(dismiss, 0, Qt::AlignTop);
  }
  col->addLayout(top);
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
