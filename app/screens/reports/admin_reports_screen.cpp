/*
 * Builds the administrator's period report: a row of period chips, a row for stepping the period's
 * last day back and forward, a card of figures, an error line and the PDF and spreadsheet buttons.
 * Every change of period or day goes through loadData, which shows the loading page, reads a
 * PeriodSummary for periodRange(period_, shownDay()), then calls refresh to write the labels and
 * button states before showing the scroll page again. pastDay_ holds the chosen last day only
 * while it is before today; when it is empty the period ends today. loaded_ says whether summary_
 * came from the store, and both exports read the range it holds.
 */
#include "app/screens/reports/admin_reports_screen.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/reports/stock_adjustments.h"
#include "app/ui/sharing/report_sharing.h"
#include "app/ui/sharing/spreadsheet_actions.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/money.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace kestrava {

namespace {

// Chip order: refresh pairs chips_[i] with kPeriods[i], so this array and the chip loop in the
// constructor must keep the same order.
constexpr ReportPeriod kPeriods[] = {ReportPeriod::Daily, ReportPeriod::Weekly,
                                     ReportPeriod::Monthly, ReportPeriod::Yearly};

// Puts a dollar sign before the cent-rounded text from centsMoney; no conversion happens here.
QString dollars(double amount) {
    return QStringLiteral("$") + centsMoney(amount);
}

// Negative only when it is at least a cent below zero.
bool belowZero(double amount) {
    // Compares the sign in cents rather than the raw double, so a net of -0.004 is not shown in
    // red.
    return centsSign(amount) < 0;
}

// A one-pixel rule in the border colour, placed between the card's sections.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(pos::cssColour(pos::kBorder)));
    return line;
}

QLabel* sectionHeading(const QString& text, const QColor& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: 700; letter-spacing: 1px;")
            .arg(pos::cssColour(colour)));
    return label;
}

}  // namespace

// Builds the whole page once and then loads; loadData must come last because refresh writes to
// every label and button made above.
AdminReportsScreen::AdminReportsScreen(QWidget* parent) : Screen(parent) {
    setObjectName(QStringLiteral("adminReportsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(makeTitleBar(QStringLiteral("Sales Reports"), this));

    // Index 0 is the loading page and index 1 the scroll page; loadData switches between them by
    // these indexes, so the order of the two addWidget calls matters.
    stack_ = new QStackedWidget(this);
    stack_->addWidget(pos::makeLoadingPage(stack_));
    auto* scroll = new QScrollArea(stack_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* content = new QVBoxLayout(page);
    content->setContentsMargins(24, 16, 24, 24);
    content->setSpacing(16);

    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(8);
    // Each chip captures its own period, so a click reloads with that period and keeps the day
    // shown.
    for (ReportPeriod p : kPeriods) {
        auto* chip =
            new ChipButton(periodName(p), {AppTheme::accent(), AppTheme::secondary()}, page);
        chip->setObjectName(QStringLiteral("chip_") + periodName(p));
        connect(chip, &QPushButton::clicked, this, guarded(this, [this, p] { choosePeriod(p); }));
        // chips_ ends up in kPeriods order, which refresh relies on when it checks one chip.
        chips_ << chip;
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    content->addLayout(chipRow);

    // Earlier and later periods of the same kind, and back to the one ending today.
    auto* stepRow = new QHBoxLayout;
    stepRow->setSpacing(8);
    // The object name lets each button be found by name; the same text serves as accessible name
    // and tooltip.
    const auto stepButton = [page](const QString& text, const char* name, const QString& said) {
        auto* b = new QPushButton(text, page);
        b->setObjectName(QString::fromLatin1(name));
        b->setAccessibleName(said);
        b->setToolTip(said);
        b->setProperty("variant", QStringLiteral("outlined"));
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        return b;
    };
    earlier_ = stepButton(QStringLiteral("\u2039 Earlier"), "periodEarlier",
                          QStringLiteral("Earlier period"));
    later_ = stepButton(QStringLiteral("Later \u203A"), "periodLater",
                        QStringLiteral("Later period"));
    today_ = stepButton(QStringLiteral("Today"), "periodToday",
                        QStringLiteral("Back to the period ending today"));
    // Filled in by refresh with the first and last day of the range shown.
    periodLabel_ = new QLabel(page);
    periodLabel_->setObjectName(QStringLiteral("periodRange"));
    periodLabel_->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    periodLabel_->setAlignment(Qt::AlignCenter);
    periodLabel_->setMinimumWidth(220);
    stepRow->addWidget(earlier_);
    stepRow->addWidget(periodLabel_);
    stepRow->addWidget(later_);
    stepRow->addWidget(today_);
    stepRow->addStretch(1);
    content->addLayout(stepRow);
    connect(earlier_, &QPushButton::clicked, this, guarded(this, [this] { showEarlier(); }));
    connect(later_, &QPushButton::clicked, this, guarded(this, [this] { showLater(); }));
    connect(today_, &QPushButton::clicked, this, guarded(this, [this] { showToday(); }));
    content->addWidget(buildCard());

    // Hidden until loadData catches a failure, and hidden again by the next successful load.
    error_ = new QLabel(page);
    error_->setObjectName(QStringLiteral("reportError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kRed)));
    error_->hide();
    content->addWidget(error_);

    // refresh shows this button only while loaded_ is set.
    generate_ = makeGenerateButton(page);
    connect(generate_, &QPushButton::clicked, this, guarded(this, [this] { generatePdf(); }));
    content->addWidget(generate_);
    // The spreadsheet holds the period shown, like the PDF.
    content->addWidget(makeExportSpreadsheetButton(this, [this] {
        // Before a successful load there is no summary range, so the range is worked out from the
        // period and shownDay the same way loadData does.
        ExportRequest r;
        r.range = loaded_ ? summary_.range : periodRange(period_, shownDay());
        return r;
    }));
    content->addStretch(1);
    scroll->setWidget(page);
    stack_->addWidget(scroll);
    root->addWidget(stack_, 1);

    loadData();
}

// A two-column grid of caption and right-aligned value; the value labels are kept in members for
// refresh to fill, and their object names let them be found by name.
QWidget* AdminReportsScreen::buildCard() {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("reportCard"));
    card->setStyleSheet(
        QStringLiteral("#reportCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(pos::cssColour(pos::kCard), pos::cssColour(pos::kBorder)));
    auto* grid = new QGridLayout(card);
    grid->setContentsMargins(20, 16, 20, 16);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    // Shared by addLine and addSpan through the by-reference capture, so each call takes the next
    // free row in the order written below.
    int row = 0;
    auto addLine = [&](const QString& label, const char* name, const QColor& colour) {
        auto* l = new QLabel(label, card);
        l->setWordWrap(true);
        auto* v = new QLabel(card);
        v->setObjectName(QString::fromLatin1(name));
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        v->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600; color: %1;")
                             .arg(pos::cssColour(colour)));
        grid->addWidget(l, row, 0);
        grid->addWidget(v, row, 1);
        ++row;
        return v;
    };
    // A heading, divider or text block across both columns.
    auto addSpan = [&](QWidget* w) { grid->addWidget(w, row++, 0, 1, 2); };

    addSpan(sectionHeading(QStringLiteral("SALES"), pos::kMutedText, card));
    completedCount_ = addLine(QStringLiteral("Completed sales"), "completedCount", pos::kText);
    completedTotal_ =
        addLine(QStringLiteral("Total value (USD-equiv)"), "completedTotal", pos::kText);
    addSpan(divider(card));
    addSpan(sectionHeading(QStringLiteral("VOIDED"), pos::kRed, card));
    voidedCount_ = addLine(QStringLiteral("Voided sales"), "voidedCount", pos::kRed);
    voidedTotal_ = addLine(QStringLiteral("Voided value (USD-equiv)"), "voidedTotal", pos::kRed);
    addSpan(divider(card));
    // Sales and profit above are net of returns; what came back is shown here apart.
    addSpan(sectionHeading(QStringLiteral("RETURNS"), pos::kOrange, card));
    returnCount_ = addLine(QStringLiteral("Returned items (units)"), "returnCount", pos::kText);
    returnTotal_ =
        addLine(QStringLiteral("Returned value (USD-equiv)"), "returnTotal", pos::kOrange);
    addSpan(divider(card));
    addSpan(sectionHeading(QStringLiteral("EXPENSES"), pos::kOrange, card));
    expenseCount_ = addLine(QStringLiteral("Recorded expenses"), "expenseCount", pos::kText);
    expenseTotal_ =
        addLine(QStringLiteral("Total value (USD-equiv)"), "expenseTotal", pos::kOrange);
    addSpan(divider(card));
    // Built by hand rather than with addLine because refresh sets its colour from the sign of each
    // new value.
    auto* net = new QLabel(QStringLiteral("NET PROFIT"), card);
    net->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    netProfit_ = new QLabel(card);
    netProfit_->setObjectName(QStringLiteral("netProfit"));
    netProfit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(net, row, 0);
    grid->addWidget(netProfit_, row, 1);
    ++row;
    addSpan(divider(card));
    addSpan(sectionHeading(QStringLiteral("STOCK ADJUSTMENTS"), pos::kMutedText, card));
    // refresh puts one line per adjustment here, joined with newlines.
    stockAdjustments_ = new QLabel(card);
    stockAdjustments_->setObjectName(QStringLiteral("stockAdjustments"));
    stockAdjustments_->setWordWrap(true);
    addSpan(stockAdjustments_);
    return card;
}

// A pastDay_ on or after today falls back to today, so the shown period never ends in the future;
// yesterday stays yesterday, while a stored day equal to today gives today.
QDate AdminReportsScreen::shownDay() const {
    const QDate today = todayByClock();
    return pastDay_ && *pastDay_ < today ? *pastDay_ : today;
}

void AdminReportsScreen::choosePeriod(ReportPeriod period) {
    // The day shown stays: from last May, "Daily" is 31 May.
    period_ = period;
    // Reloads with the new period around the same day; pastDay_ is left untouched.
    loadData();
}

// Days before today are kept; today or a later day clears pastDay_, so the period follows the
// clock again. Every step ends in loadData.
void AdminReportsScreen::showPeriodEnding(const QDate& day) {
    if (day < todayByClock())
        pastDay_ = day;
    else
        pastDay_.reset();
    loadData();
}

void AdminReportsScreen::showEarlier() {
    // Steps from the day shown rather than from today, so repeated presses walk further back.
    showPeriodEnding(earlierPeriodEnd(period_, shownDay()));
}

void AdminReportsScreen::showLater() {
    // With no past day the period already ends today and there is nothing later; refresh also
    // disables the button in that case.
    if (!pastDay_) return;
    // When the later end reaches today or beyond, showPeriodEnding clears pastDay_ and the period
    // ends today again.
    showPeriodEnding(laterPeriodEnd(period_, shownDay()));
}

void AdminReportsScreen::showToday() {
    showPeriodEnding(todayByClock());
}

void AdminReportsScreen::loadData() {
    loading_ = true;
    // The loading page stays up until refresh has written the new figures.
    stack_->setCurrentIndex(0);
    // A past day that has become today (the screen left open over midnight) is today again.
    if (pastDay_ && *pastDay_ >= todayByClock()) pastDay_.reset();
    // Worked out once before the read so both branches, and any error, use the same range.
    const DateRange range = periodRange(period_, shownDay());
    try {
        // A year of a busy till takes far longer than a tap should: read it off the UI thread.
        if (period_ == ReportPeriod::Yearly) {
            // The lambda captures this local by reference, so this relies on runBusyWork not
            // returning until the work has finished; summary_ is only written afterwards, here on
            // the UI thread.
            PeriodSummary loaded;
            runBusyWork(this, QStringLiteral("Reading the year\u2019s figures\u2026"),
                        [&loaded, range] {
                            loaded = loadPeriodSummary(DatabaseHelper::instance(), range);
                        });
            summary_ = std::move(loaded);
        } else {
            summary_ = loadPeriodSummary(DatabaseHelper::instance(), range);
        }
        loaded_ = true;
        error_->hide();
    } catch (const std::exception& e) {
        // A failed read empties summary_, so refresh shows zeros and hides the PDF button; the
        // message goes to error_ and to a snackbar.
        loaded_ = false;
        summary_ = PeriodSummary{};
        error_->setText(
            QStringLiteral("Could not read the figures: %1").arg(QString::fromUtf8(e.what())));
        error_->show();
        showSnack(this, error_->text(), SnackKind::Error);
    }
    // Cleared before refresh and before the scroll page returns, so isLoading is false once the
    // figures are on screen.
    loading_ = false;
    refresh();
    stack_->setCurrentIndex(1);
}

void AdminReportsScreen::refresh() {
    // Checks only the chip whose index in kPeriods matches the current period.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(kPeriods[i] == period_);
    // The same range rule as the spreadsheet request, so the label always names the range that
    // would be exported.
    const DateRange range = loaded_ ? summary_.range : periodRange(period_, shownDay());
    const QString first = range.firstDay.toString(Qt::ISODate);
    const QString last = range.lastDay.toString(Qt::ISODate);
    // A one-day range shows a single ISO date; a longer one shows "first to last".
    QString shown = first == last ? first : first + QStringLiteral(" to ") + last;
    // Marks a period that follows the clock rather than a chosen past day.
    if (!pastDay_) shown += QStringLiteral(" (today)");
    periodLabel_->setText(shown);
    // Later and Today only make sense after stepping back, so both follow pastDay_.
    later_->setEnabled(pastDay_.has_value());
    today_->setVisible(pastDay_.has_value());
    const auto& s = summary_;
    completedCount_->setText(QString::number(s.sales.completedCount));
    completedTotal_->setText(dollars(s.sales.completedTotal));
    voidedCount_->setText(QString::number(s.sales.voidedCount));
    voidedTotal_->setText(dollars(s.sales.voidedTotal));
    // Shows the number of returns with the units returned in brackets.
    returnCount_->setText(
        QStringLiteral("%1 (%2)").arg(s.returns.count).arg(s.returns.units));
    returnTotal_->setText(dollars(s.returns.total));
    expenseCount_->setText(QString::number(s.expenses.count));
    expenseTotal_->setText(dollars(s.expenses.total));
    const double net = s.netProfit();
    netProfit_->setText(dollars(net));
    // Set from the same cent-based test as the colour below, so the property and the red text
    // agree.
    netProfit_->setProperty("negative", belowZero(net));
    netProfit_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700; color: %1;")
                                  .arg(pos::cssColour(belowZero(net) ? pos::kRed : pos::kAccent)));
    stockAdjustments_->setText(stockAdjustmentLines(s.stockAdjustments).join(u'\n'));
    generate_->setVisible(loaded_);
}

// Keeps the flag and the button's busy look together.
void AdminReportsScreen::setGenerating(bool generating) {
    generating_ = generating;
    showGenerating(generate_, generating);
}

void AdminReportsScreen::generatePdf() {
    // A second press while building, or a press with no loaded summary, does nothing.
    if (generating_ || !loaded_) return;
    setGenerating(true);
    // Becomes null if the screen is deleted while buildAndSharePdf runs, so the snackbar and the
    // reset below use it instead of this.
    QPointer<AdminReportsScreen> self(this);
    // Copied by value into the work so it does not read members; the time is fixed at the moment
    // of the press.
    const ReportPeriod period = period_;
    const DateRange range = summary_.range;
    const std::int64_t now = clockNowMs();
    try {
        buildAndSharePdf(
            this, QStringLiteral("Building the %1 report\u2026").arg(periodName(period).toLower()),
            [period, range, now] {
                return makePeriodReportFile(DatabaseHelper::instance(), period, range, now);
            });
    } catch (const std::exception& e) {
        if (self)
            showSnack(self,
                      QStringLiteral("Could not make the PDF report: %1")
                          .arg(QString::fromUtf8(e.what())),
                      SnackKind::Error);
    }
    // Runs after success and after a caught failure alike, so the button never stays busy.
    if (self) self->setGenerating(false);
}

}  // namespace kestrava
