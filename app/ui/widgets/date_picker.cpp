/*
 * Shows a modal calendar dialog and returns the day chosen, or nothing when it is cancelled. OK,
 * or activating a day in the calendar, accepts. The calendar is read after exec returns, while the
 * dialog on the stack still owns it.
 */
#include "app/ui/widgets/date_picker.h"

#include "app/ui/theme/app_theme.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace kestrava {

std::optional<QDate> pickDate(QWidget* parent, const QString& title, QDate first, QDate last,
                              QDate initial) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("datePicker"));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(initial);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // Days before the first one cannot be picked: draw them greyed, not like the others.
    QTextCharFormat past;
    // darker(150) gives the muted text colour at two thirds of its brightness.
    past.setForeground(AppTheme::mutedText().darker(150));
    // Forty-two days is six rows of seven. That reaches every cell the grid can show before first,
    // since the date range keeps the calendar from moving to an earlier month.
    for (QDate d = first.addDays(-42); d < first; d = d.addDays(1))
        calendar->setDateTextFormat(d, past);
    // Room for the day names and all six week rows under the month bar.
    calendar->setMinimumSize(calendar->sizeHint().expandedTo(QSize(360, 300)));
    layout->addWidget(calendar);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(box);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return calendar->selectedDate();
}

}  // namespace kestrava
