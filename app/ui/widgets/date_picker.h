#pragma once

#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace kestrava {

// The one date picker: a calendar with all six week rows, days before `first` greyed, OK and
// Cancel. The chosen day, or none when cancelled.
std::optional<QDate> pickDate(QWidget* parent, const QString& title, QDate first, QDate last,
                              QDate initial);

}  // namespace kestrava
