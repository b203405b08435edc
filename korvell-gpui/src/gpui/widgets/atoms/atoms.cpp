#include "gpui/widgets/atoms/atoms.hpp"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPushButton>
#include <QSvgRenderer>

namespace korvell::gpui {

namespace {

constexpr const char* kTextButtonStyle =
    "QPushButton { background: transparent; border: none; font-weight: 400; padding: 0 10px; }"
    "QPushButton:hover, QPushButton:pressed { background: palette(midlight); }";

QString resource_path(const QString& name) { return ":/" + name; }

}  // namespace

bool svg_icon_exists(const QString& name) { return QFile::exists(resource_path(name)); }

QIcon svg_icon(const QString& name, const QColor& color, int size) {
  QFile file(resource_path(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QColor ink = color.isValid() ? color : QApplication::palette().color(QPalette::WindowText);
  QByteArray svg = file.readAll();
  svg.replace("currentColor", ink.name().toUtf8());
  QSvgRenderer renderer(svg);
  if (!renderer.isValid()) return {};
  QIcon icon;
  for (int scale : {1, 2}) {
    QPixmap pixmap(size * scale, size * scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(scale);
    icon.addPixmap(pixmap);
  }
  return icon;
}

QColor error_red() { return QColor::fromHslF(2.95f / 360.0f, 0.813f, 0.559f, 1.0f); }

QPushButton* text_button(const QString& id, const QString& label) {
  auto* button = new QPushButton(label);
  button->setObjectName(id);
  button->setFixedHeight(28);
  button->setFlat(true);
  button->setCursor(Qt::PointingHandCursor);
  button->setStyleSheet(kTextButtonStyle);
  return button;
}

QPushButton* text_button_for_id(const QString& id, const QString& label) { return text_button(id, label); }

QPushButton* icon_text_button(const QString& id, const QString& label, const QString& icon) {
  auto* button = new QPushButton(svg_icon(icon), label);
  button->setObjectName(id);
  button->setFixedHeight(28);
  button->setToolTip(label);
  button->setCursor(Qt::PointingHandCursor);
  return button;
}

QPushButton* icon_button(const QString& id, const QString& icon, const QString& tooltip) {
  auto* button = new QPushButton(svg_icon(icon), QString());
  button->setObjectName(id);
  button->setFlat(true);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  button->setProperty("icon", icon);
  button->setCursor(Qt::PointingHandCursor);
  button->setFixedSize(28, 28);
  return button;
}

QWidget* error_callout(const QString& id, const QString& message) {
  auto* row = new QWidget;
  row->setObjectName(id);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  auto* icon = new QLabel;
  icon->setPixmap(svg_icon("icons/circle-alert.svg", error_red(), 12).pixmap(12, 12));
  layout->addWidget(icon);
  auto* text = new QLabel(message);
  text->setWordWrap(true);
  text->setStyleSheet(QString("color: %1; font-size: 12px;").arg(error_red().name()));
  layout->addWidget(text, 1);
  return row;
}

QWidget* logo_label(const QString& id, const QString& label, const QIcon& logo) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* image = new QLabel;
  image->setPixmap(logo.pixmap(16, 16));
  layout->addWidget(image);
  auto* text = new QLabel(label);
  text->setObjectName(id);
  layout->addWidget(text, 1);
  return row;
}

void set_text_tooltip(QWidget* widget, const QString& text) { widget->setToolTip(text); }

}  // namespace korvell::gpui
