// How the thin widgets of the window report a user action: the element id
// of what was clicked (its objectName) and an optional argument (a table
// id, a width). The root widget handles every id in one place.
#pragma once

#include <QString>
#include <functional>

class QAbstractButton;

namespace korvell::gpui {

using ElementEvent = std::function<void(const QString& id, const QString& arg)>;

// A push button with the element id as objectName, reporting its clicks.
QAbstractButton* element_button(const QString& id, const QString& label, const ElementEvent& on_event,
                                const QString& arg = {});

}  // namespace korvell::gpui
