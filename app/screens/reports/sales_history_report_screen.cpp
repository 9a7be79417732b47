/*
 * A screen for one day's detailed sales history PDF or one week's day-by-day summary, with a
 * picker for the day and an export of the same range to a spreadsheet. The chip buttons set mode_,
 * and the date box sets chosen_ through the calendar dialog. Each change calls refresh(), which
 * rewrites the chips, the label and the box text from those two fields. Generating a PDF reads the
 * same two fields when clicked and is blocked from running twice by generating_.
 */
#include "app/screens/reports/sales_history_report_screen.h"

#include "app/db/database_helper.h"
#include "app/ui/sharing/report_sharing.h"
#include "app/ui/sharing/spreadsheet_actions.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

// Runs a modal dialog around a calendar and returns the calendar's selected day when the dialog is
// accepted.
std::optional<QDate> askHistoryDate(QWidget* parent, const QDate& initial, const QDate& last) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("historyDatePicker"));
    dialog.setWindowTitle(QStringLiteral("Choose a date"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* calendar = new QCalendarWidget(&dialog);
    calendar->setObjectName(QStringLiteral("historyCalendar"));
    calendar->setMinimumDate(QDate(2020, 1, 1));
    // The calendar cannot move past `last`, which the screen passes as today, so no future day can
    // be picked.
    calendar->setMaximumDate(last);
    calendar->setSelectedDate(initial);
    calendar->setFirstDayOfWeek(Qt::Monday);
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    layout->addWidget(calendar);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Activating a day, by double-click or Enter, accepts the dialog just as OK does.
    QObject::connect(calendar, &QCalendarWidget::activated, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    calendar->setFocus();
    // Closing or cancelling the dialog gives nullopt, and the caller then keeps its current date.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return calendar->selectedDate();
}

// Starts on today's date in day mode; the widgets below must exist before refresh() runs at the
// end.
SalesHistoryReportScreen::SalesHistoryReportScreen(QWidget* parent)
    : Screen(parent), chosen_(todayByClock()) {
    setObjectName(QStringLiteral("salesHistoryReportScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(makeTitleBar(QStringLiteral("Sales History PDF"), this));

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* content = new QVBoxLayout(page);
    content->setContentsMargins(24, 16, 24, 24);
    content->setSpacing(16);

    auto* intro = new QLabel(QStringLiteral("Download a detailed record of what actually happened "
                                            "\u2014 every product sold, voided sales, "
                                            "who was on duty, and expenses. For financial totals "
                                            "and profit over a longer period, use "
                                            "Sales Reports instead."),
                             page);
    intro->setObjectName(QStringLiteral("historyIntro"));
    intro->setWordWrap(true);
    intro->setStyleSheet(
        QStringLiteral("color: %1; font-size: 14px;").arg(pos::cssColour(pos::kMutedText)));
    content->addWidget(intro);

    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    dayChip_ = new ChipButton(QStringLiteral("Daily (detailed)"),
                              {AppTheme::accent(), AppTheme::secondary()}, page);
    dayChip_->setObjectName(QStringLiteral("chip_day"));
    weekChip_ = new ChipButton(QStringLiteral("Weekly (day-by-day summary)"),
                               {AppTheme::accent(), AppTheme::secondary()}, page);
    weekChip_->setObjectName(QStringLiteral("chip_week"));
    // Each chip only changes the mode; refresh() then sets both chips' checked states, so exactly
    // one shows as checked.
    connect(dayChip_, &QPushButton::clicked, this,
            guarded(this, [this] { setMode(HistoryMode::day); }));
    connect(weekChip_, &QPushButton::clicked, this,
            guarded(this, [this] { setMode(HistoryMode::week); }));
    chipRow->addWidget(dayChip_);
    chipRow->addWidget(weekChip_);
    chipRow->addStretch(1);
    content->addLayout(chipRow);

    auto* card = new QFrame(page);
    card->setObjectName(QStringLiteral("dateCard"));
    card->setStyleSheet(
        QStringLiteral("#dateCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(pos::cssColour(pos::kCard), pos::cssColour(pos::kBorder)));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 16, 20, 16);
    cardLayout->setSpacing(10);
    dateLabel_ = new QLabel(card);
    dateLabel_->setObjectName(QStringLiteral("dateLabel"));
    dateLabel_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: 700; letter-spacing: 1px;")
            .arg(pos::cssColour(pos::kMutedText)));
    cardLayout->addWidget(dateLabel_);
    dateBox_ = new QPushButton(card);
    dateBox_->setObjectName(QStringLiteral("dateBox"));
    dateBox_->setCursor(Qt::PointingHandCursor);
    dateBox_->setMinimumHeight(44);
    dateBox_->setIcon(style()->standardIcon(QStyle::SP_FileDialogInfoView));
    dateBox_->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 8px 14px; font-size: 15px;"
                       " background: %1; border: 1px solid %2; border-radius: 10px; }"
                       " QPushButton:focus { border: 2px solid %3; }")
            .arg(pos::cssColour(pos::kCardRaised), pos::cssColour(pos::kBorder),
                 pos::cssColour(pos::kAccent)));
    connect(dateBox_, &QPushButton::clicked, this, guarded(this, [this] { pickDate(); }));
    cardLayout->addWidget(dateBox_);
    content->addWidget(card);

    generate_ = makeGenerateButton(page);
    connect(generate_, &QPushButton::clicked, this, guarded(this, [this] { generatePdf(); }));
    content->addWidget(generate_);
    // The lambda reads mode_ and chosen_ when it is called, so the export covers the same day or
    // week as the box shows at that moment.
    content->addWidget(makeExportSpreadsheetButton(this, [this] {
        ExportRequest r;
        r.range = mode_ == HistoryMode::day ? dayRange(chosen_) : weekRange(chosen_);
        return r;
    }));
    content->addStretch(1);
    scroll->setWidget(page);
    root->addWidget(scroll, 1);
    // Fills the chips, label and box text for the starting day mode; until then the box has no
    // text.
    refresh();
}

QString SalesHistoryReportScreen::dateText() const {
    // In week mode the text runs from weekStartOf(chosen_) to six days later, a span of seven
    // days. With a start on the 10th it reads "the 10th  to  the 16th", in fmt's format.
    if (mode_ == HistoryMode::day) return ReportService::fmt(chosen_);
    const QDate monday = weekStartOf(chosen_);
    return ReportService::fmt(monday) + QStringLiteral("  to  ") +
           ReportService::fmt(monday.addDays(6));
}

void SalesHistoryReportScreen::setMode(HistoryMode mode) {
    mode_ = mode;
    refresh();
}

void SalesHistoryReportScreen::setChosenDate(const QDate& date) {
    // An invalid date is ignored, so chosen_ always stays a valid day.
    if (!date.isValid()) return;
    chosen_ = date;
    refresh();
}

void SalesHistoryReportScreen::pickDate() {
    // The dialog's event loop can delete this screen while it is open, so the result is used only
    // if the screen still exists.
    QPointer<SalesHistoryReportScreen> self(this);
    const auto picked = askHistoryDate(this, chosen_, todayByClock());
    if (self && picked) setChosenDate(*picked);
}

void SalesHistoryReportScreen::refresh() {
    dayChip_->setChecked(mode_ == HistoryMode::day);
    weekChip_->setChecked(mode_ == HistoryMode::week);
    dateLabel_->setText(mode_ == HistoryMode::day ? QStringLiteral("DATE")
                                                  : QStringLiteral("WEEK CONTAINING"));
    dateBox_->setText(dateText());
}

// Keeps the flag and the button's busy look in step.
void SalesHistoryReportScreen::setGenerating(bool generating) {
    generating_ = generating;
    showGenerating(generate_, generating);
}

void SalesHistoryReportScreen::generatePdf() {
    // A second click while a PDF is being made is ignored.
    if (generating_) return;
    setGenerating(true);
    QPointer<SalesHistoryReportScreen> self(this);
    // The date is copied so the builder lambdas need nothing from the screen itself.
    const QDate date = chosen_;
    try {
        if (mode_ == HistoryMode::day) {
            buildAndSharePdf(this, QStringLiteral("Building the day's history\u2026"), [date] {
                return makeDailyHistoryFile(DatabaseHelper::instance(), date);
            });
        } else {
            buildAndSharePdf(this, QStringLiteral("Building the week's summary\u2026"), [date] {
                return makeWeeklySummaryFile(DatabaseHelper::instance(), date);
            });
        }
    } catch (const std::exception& e) {
        if (self)
            showSnack(self,
                      QStringLiteral("Could not make the PDF: %1").arg(QString::fromUtf8(e.what())),
                      SnackKind::Error);
    }
    // Clears the busy state once buildAndSharePdf returns or throws, unless the screen has gone.
    if (self) self->setGenerating(false);
}

}  // namespace kestrava
