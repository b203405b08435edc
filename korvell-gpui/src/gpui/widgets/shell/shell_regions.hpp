// The thin widgets around the main area: title bar, sidebar, tab strip,
// status bar, agent panel and the toast layer. Each one applies its part of
// the ShellView and reports clicks by element id.
#pragma once

#include <QFrame>
#include <QWidget>
#include <optional>

#include "gpui/core/shell/frame_views.hpp"
#include "gpui/core/shell/window_layout.hpp"
#include "gpui/widgets/shell/element_events.hpp"

class QLabel;
class QListWidget;
class QHBoxLayout;
class QVBoxLayout;
class QPushButton;
class QStackedWidget;

namespace korvell::gpui {

class TitleBar : public QFrame {
 public:
  TitleBar(ElementEvent on_event, QWidget* parent);
  void apply(const std::vector<TitleButtonView>& buttons);

 private:
  ElementEvent on_event_;
  QHBoxLayout* row_;
  std::vector<TitleButtonView> shown_;
  bool built_ = false;
};

class Sidebar : public QFrame {
 public:
  Sidebar(ElementEvent on_event, QWidget* parent);
  void apply(const SidebarView& view);

 private:
  ElementEvent on_event_;
  QVBoxLayout* column_;
  QWidget* body_ = nullptr;
  std::optional<SidebarView> shown_;
};

class TabStrip : public QFrame {
 public:
  TabStrip(ElementEvent on_event, QWidget* parent);
  void apply(const ShellView& view);

 private:
  ElementEvent on_event_;
  QWidget* tabs_;
  QHBoxLayout* row_;
  std::vector<TabView> shown_;
};

class StatusBar : public QFrame {
 public:
  StatusBar(ElementEvent on_event, QWidget* parent);
  void apply(const std::vector<StatusItemView>& items);

 private:
  ElementEvent on_event_;
  QHBoxLayout* row_;
  std::vector<StatusItemView> shown_;
  bool built_ = false;
};

class AgentPanel : public QFrame {
 public:
  AgentPanel(ElementEvent on_event, QWidget* parent);
  void apply(const AgentPanelView& view);

 private:
  ElementEvent on_event_;
  QWidget* body_ = nullptr;
  QVBoxLayout* layout_;
  std::optional<AgentPanelView> shown_;
};

// The full-window layer under an open form popover: a click anywhere else
// closes every open form.
class ClickAwayLayer : public QWidget {
 public:
  ClickAwayLayer(ElementEvent on_event, QWidget* parent);
  void apply(bool shown);

 protected:
  void mousePressEvent(QMouseEvent* event) override;

 private:
  ElementEvent on_event_;
};

// A toast card built from its view model: 360 px, icon, title, the detail
// under "<id>-detail", then the caller's buttons.
QFrame* make_toast(const ToastView& view, const ElementEvent& on_event);

class ToastLayer : public QWidget {
 public:
  ToastLayer(ElementEvent on_event, QWidget* parent);
  void apply(const std::vector<ToastView>& toasts);
  void place();

 private:
  ElementEvent on_event_;
  std::vector<ToastView> shown_;
  QVBoxLayout* column_;
};

}  // namespace korvell::gpui
