#include "gpui/widgets/palette/command_palette.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "gpui/widgets/atoms/atoms.hpp"

namespace korvell::gpui {

namespace {

QString q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<int>(s.size())); }

// Draws a row's right-hand text (detail, or key caps) beside its title.
class RowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    const QString right = index.data(kPaletteRightRole).toString();
    if (right.isEmpty()) return;
    painter->save();
    QFont small = option.font;
    small.setPointSizeF(small.pointSizeF() * 0.85);
    painter->setFont(small);
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    painter->drawText(option.rect.adjusted(0, 0, -8, 0), Qt::AlignRight | Qt::AlignVCenter, right);
    painter->restore();
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (index.data(kPaletteRowRole).toInt() >= 0) size.setHeight(32);
    return size;
  }
};

QLabel* key_cap(const QString& text) {
  auto* cap = new QLabel(text);
  cap->setAlignment(Qt::AlignCenter);
  cap->setMinimumSize(18, 18);
  cap->setStyleSheet("border: 1px solid palette(mid); border-radius: 3px; padding: 0 3px; font-size: 11px;");
  return cap;
}

}  // namespace

CommandPaletteDialog::CommandPaletteDialog(std::vector<PaletteEntry> entries, Choose choose,
                                           std::function<void()> close)
    : palette_(std::move(entries)), choose_(std::move(choose)), close_(std::move(close)) {
  setObjectName("command-palette-dialog");
  setFixedWidth(600);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* root = new QWidget;
  root->setObjectName("command-palette");
  outer->addWidget(root);
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* search = new QWidget;
  search->setFixedHeight(48);
  auto* search_row = new QHBoxLayout(search);
  search_row->setContentsMargins(12, 0, 12, 0);
  auto* search_icon = new QLabel;
  search_icon->setPixmap(svg_icon("icons/search.svg", palette().color(QPalette::PlaceholderText)).pixmap(16, 16));
  search_row->addWidget(search_icon);
  input_ = new QLineEdit;
  input_->setObjectName("command-palette-input");
  input_->setPlaceholderText(q(kPalettePlaceholder));
  input_->setFrame(false);
  input_->installEventFilter(this);
  connect(input_, &QLineEdit::textChanged, this, [this] { sync_query(); });
  search_row->addWidget(input_, 1);
  column->addWidget(search);

  auto* scopes = new QWidget;
  scopes->setObjectName("command-palette-scopes");
  auto* scope_row = new QHBoxLayout(scopes);
  scope_row->setContentsMargins(12, 4, 12, 6);
  scope_row->setSpacing(4);
  for (std::size_t i = 0; i < kPaletteScopeCount; ++i) {
    auto* chip = text_button(QString("palette-scope-%1").arg(i), q(palette_scope_label(static_cast<PaletteScope>(i))));
    chip->setFocusPolicy(Qt::NoFocus);
    connect(chip, &QPushButton::clicked, this, [this, i] {
      palette_.sync_query(input_->text().toStdString());
      scroll(palette_.select_scope(static_cast<PaletteScope>(i)));
      render_scopes();
      render_rows();
    });
    scope_chips_.push_back(chip);
    scope_row->addWidget(chip);
  }
  scope_row->addStretch(1);
  column->addWidget(scopes);

  rows_ = new QListWidget;
  rows_->setObjectName("command-palette-rows");
  rows_->setFixedHeight(380);
  rows_->setMinimumHeight(0);
  rows_->setFocusPolicy(Qt::NoFocus);
  rows_->setMouseTracking(true);
  rows_->setItemDelegate(new RowDelegate(rows_));
  rows_->setSelectionMode(QAbstractItemView::NoSelection);
  connect(rows_, &QListWidget::itemEntered, this, [this](QListWidgetItem* item) {
    const int k = item->data(kPaletteRowRole).toInt();
    if (k >= 0 && palette_.hover(static_cast<std::size_t>(k))) render_selection();
  });
  connect(rows_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    const int k = item->data(kPaletteRowRole).toInt();
    if (k >= 0) activate_row(static_cast<std::size_t>(k));
  });
  column->addWidget(rows_);

  auto* footer = new QWidget;
  footer->setObjectName("command-palette-footer");
  footer->setFixedHeight(36);
  auto* footer_row = new QHBoxLayout(footer);
  footer_row->setContentsMargins(12, 0, 12, 0);
  footer_row->setSpacing(2);
  auto hint = [&](std::initializer_list<const char*> caps, const char* label) {
    for (const char* c : caps) footer_row->addWidget(key_cap(QString::fromUtf8(c)));
    auto* text = new QLabel(label);
    text->setProperty("muted", true);
    text->setStyleSheet("font-size: 11px; margin-right: 10px;");
    footer_row->addWidget(text);
  };
  hint({"\u2191", "\u2193"}, "Navigate");
  hint({"\u21b5"}, "Open");
  hint({"Esc"}, "Close");
  footer_row->addStretch(1);
  hint({"Tab"}, "Switch scope");
  column->addWidget(footer);

  render_scopes();
  render_rows();
}

void CommandPaletteDialog::sync_query() {
  const auto to = palette_.sync_query(input_->text().toStdString());
  if (to.kind == PaletteScroll::Kind::None) return;
  render_rows();
  scroll(to);
}

void CommandPaletteDialog::render_scopes() {
  for (std::size_t i = 0; i < scope_chips_.size(); ++i) {
    const bool on = static_cast<std::size_t>(palette_.scope()) == i;
    scope_chips_[i]->setProperty("active", on);
    scope_chips_[i]->setStyleSheet(on ? "QPushButton { background: palette(midlight); border: none; padding: 0 10px; }"
                                      : "QPushButton { background: transparent; border: none; padding: 0 10px;"
                                        " color: palette(placeholder-text); }");
  }
}

void CommandPaletteDialog::render_rows() {
  rows_->clear();
  if (palette_.row_count() == 0) {
    auto* empty = new QListWidgetItem(q(kPaletteNoResults));
    empty->setTextAlignment(Qt::AlignCenter);
    empty->setData(kPaletteIdRole, "command-palette-empty");
    empty->setData(kPaletteRowRole, -1);
    empty->setFlags(Qt::NoItemFlags);
    rows_->addItem(empty);
    return;
  }
  const QColor muted = palette().color(QPalette::PlaceholderText);
  const QColor strong = palette().color(QPalette::Highlight);
  std::size_t k = 0;
  for (std::size_t g = 0; g < palette_.groups().size(); ++g) {
    const auto& group = palette_.groups()[g];
    auto* heading = new QListWidgetItem(q(palette_section_heading(group.section)));
    heading->setData(kPaletteIdRole, QString("palette-heading-%1").arg(g));
    heading->setData(kPaletteRowRole, -1);
    heading->setFlags(Qt::NoItemFlags);
    QFont small = heading->font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.8));
    heading->setFont(small);
    rows_->addItem(heading);
    for (std::size_t r = 0; r < group.rows.size(); ++r, ++k) {
      const PaletteEntry& e = palette_.entries()[group.rows[r]];
      auto* item = new QListWidgetItem(q(e.title));
      item->setData(kPaletteIdRole, QString("index-path(%1,%2,0)").arg(g).arg(r));
      item->setData(kPaletteRowRole, static_cast<int>(k));
      item->setToolTip(q(e.title));
      QString visual;
      QString icon;
      if (e.glyph.tag <= 9 || e.glyph.tag == kGlyphAgentLogo) {
        visual = QString("palette-avatar-%1").arg(k);
        icon = "icons/bot.svg";
      } else if (e.glyph.tag == kGlyphNone && e.logo && svg_icon_exists(q("logos/" + *e.logo + ".svg"))) {
        visual = QString("palette-logo-%1").arg(k);
        icon = q("logos/" + *e.logo + ".svg");
      } else {
        visual = QString("palette-icon-%1").arg(k);
        icon = q(palette_row_icon(e));
      }
      item->setData(kPaletteVisualRole, visual);
      item->setData(kPaletteIconRole, icon);
      item->setIcon(svg_icon(icon, e.section == PaletteSection::Tables ? strong : muted));
      QString right;
      if (e.detail) {
        right = q(*e.detail);
      } else if (e.keys) {
        QStringList caps;
        for (const auto& cap : palette_key_caps(*e.keys)) caps << QString::fromStdString(cap);
        right = caps.join(' ');
      }
      item->setData(kPaletteRightRole, right);
      rows_->addItem(item);
    }
  }
  render_selection();
}

void CommandPaletteDialog::render_selection() {
  for (int i = 0; i < rows_->count(); ++i) {
    auto* item = rows_->item(i);
    const int k = item->data(kPaletteRowRole).toInt();
    const bool on = k >= 0 && palette_.has_results() && static_cast<std::size_t>(k) == palette_.selected();
    item->setBackground(on ? palette().color(QPalette::Midlight) : QBrush());
    item->setData(Qt::AccessibleDescriptionRole, on ? "selected" : "");
  }
}

void CommandPaletteDialog::scroll(const PaletteScroll& to) {
  if (to.kind == PaletteScroll::Kind::Top) {
    rows_->scrollToTop();
  } else if (to.kind == PaletteScroll::Kind::Position && static_cast<int>(to.position) < rows_->count()) {
    rows_->scrollToItem(rows_->item(static_cast<int>(to.position)));
  }
}

void CommandPaletteDialog::append_loaded(std::vector<PaletteEntry> rows) {
  if (!palette_.append_loaded_entries(std::move(rows))) return;
  render_rows();
}

void CommandPaletteDialog::replace_integrations(std::vector<PaletteEntry> rows) {
  palette_.replace_integrations(std::move(rows));
  render_rows();
}

void CommandPaletteDialog::activate_row(std::size_t k) {
  const PaletteEntry* row = palette_.row(k);
  if (row == nullptr) return;
  PaletteEntry chosen = *row;
  auto choose = choose_;
  if (close_) close_();
  // After the dialog is gone, so the window's update finds no palette.
  QTimer::singleShot(0, [choose, chosen = std::move(chosen)]() mutable {
    if (choose) choose(std::move(chosen));
  });
}

bool CommandPaletteDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched != input_) return false;
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Escape:
        if (close_) close_();
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
        sync_query();
        if (auto to = palette_.move_selection(key->key() == Qt::Key_Down)) {
          render_selection();
          scroll(*to);
        }
        return true;
      case Qt::Key_Tab:
        sync_query();
        scroll(palette_.next_scope());
        render_scopes();
        render_rows();
        return true;
      case Qt::Key_Backtab:
        sync_query();
        scroll(palette_.previous_scope());
        render_scopes();
        render_rows();
        return true;
      case Qt::Key_Return:
      case Qt::Key_Enter:
        sync_query();
        if (palette_.has_results()) activate_row(palette_.selected());
        return true;
      default:
        break;
    }
  }
  return false;
}

}  // namespace korvell::gpui
