/*
 * Builds the Insights page: a row of period chips above a page of report cards for the chosen
 * period. loadData works out the date range for period_ and fills insights_, reading a year's
 * range through runBusyWork. It then calls rebuild, which replaces the whole scroll-area page with
 * freshly built trend, top-seller, slow-mover and margin cards. Each card is a styled frame from
 * card(), and the builders add to its layout through body().
 */
#include "app/screens/reports/admin_analytics_screen.h"

#include "app/db/database_helper.h"
#include "app/screens/reports/analytics_charts.h"
#include "app/ui/sharing/report_sharing.h"
#include "app/services/reports/report_service.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"

#include <QtCharts/QChartView>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace kestrava {

namespace {

// Sets the chip order. loadData checks chips_[i] against kPeriods[i], so the two must stay in
// step.
constexpr ReportPeriod kPeriods[] = {ReportPeriod::Daily, ReportPeriod::Weekly,
                                     ReportPeriod::Monthly, ReportPeriod::Yearly};

QFrame* card(QWidget* parent, const QString& heading, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    // The stylesheet selects by object name, so the border and background apply to the frame alone
    // and not to the labels inside it.
    frame->setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 14px; }")
            .arg(QString::fromLatin1(name), pos::cssColour(pos::kCard),
                 pos::cssColour(pos::kBorder)));
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    auto* title = new QLabel(heading, frame);
    title->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: 700; letter-spacing: 1px;")
            .arg(pos::cssColour(pos::kMutedText)));
    layout->addWidget(title);
    return frame;
}

QVBoxLayout* body(QFrame* frame) {
    // Relies on the frame having been made by card(), which gave it a QVBoxLayout.
    return static_cast<QVBoxLayout*>(frame->layout());
}

QLabel* note(const QString& text, QWidget* parent, const char* name = "note") {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    return label;
}

// A name on the left and a value on the right; the name is elided, never run under the value.
QWidget* row(const QString& name, const QString& value, const QColor& valueColour,
             QWidget* parent) {
    auto* w = new QWidget(parent);
    w->setObjectName(QStringLiteral("insightRow"));
    // Also keeps the name and value together as the rowText dynamic property.
    w->setProperty("rowText", name + QStringLiteral(" | ") + value);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* left = new QLabel(name, w);
    left->setWordWrap(true);
    auto* right = new QLabel(value, w);
    right->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    right->setStyleSheet(
        QStringLiteral("font-weight: 600; color: %1;").arg(pos::cssColour(valueColour)));
    // The name label takes the spare width and wraps, while the value keeps its natural width on
    // the right.
    layout->addWidget(left, 1);
    layout->addWidget(right);
    return w;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(pos::cssColour(pos::kBorder)));
    return line;
}

}  // namespace

// From top to bottom: a title bar with a reload button, the period chips, then a stack whose page
// 0 is the loading page and page 1 the scroll area holding the cards.
AdminAnalyticsScreen::AdminAnalyticsScreen(QWidget* parent) : Screen(parent) {
    setObjectName(QStringLiteral("adminAnalyticsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* reload = new QToolButton(this);
    reload->setObjectName(QStringLiteral("reloadInsights"));
    reload->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    reload->setToolTip(QStringLiteral("Reload"));
    reload->setAccessibleName(QStringLiteral("Reload"));
    reload->setAutoRaise(true);
    connect(reload, &QToolButton::clicked, this, guarded(this, [this] { loadData(); }));
    root->addWidget(makeTitleBar(QStringLiteral("Insights"), this, {reload}));

    auto* chipBar = new QWidget(this);
    auto* chipRow = new QHBoxLayout(chipBar);
    chipRow->setContentsMargins(24, 12, 24, 4);
    chipRow->setSpacing(8);
    for (ReportPeriod p : kPeriods) {
        auto* chip =
            new ChipButton(periodName(p), {AppTheme::accent(), AppTheme::secondary()}, chipBar);
        chip->setObjectName(QStringLiteral("chip_") + periodName(p));
        connect(chip, &QPushButton::clicked, this, guarded(this, [this, p] { choosePeriod(p); }));
        chips_ << chip;
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);
    root->addWidget(chipBar);

    stack_ = new QStackedWidget(this);
    stack_->addWidget(pos::makeLoadingPage(stack_));
    scroll_ = new QScrollArea(stack_);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    stack_->addWidget(scroll_);
    root->addWidget(stack_, 1);
    // The first load runs during construction, with the default period_.
    loadData();
}

void AdminAnalyticsScreen::choosePeriod(ReportPeriod period) {
    period_ = period;
    loadData();
}

void AdminAnalyticsScreen::loadData() {
    loading_ = true;
    stack_->setCurrentIndex(0);
    // Checks only the chip whose period matches period_ and unchecks all the others.
    for (int i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(kPeriods[i] == period_);
    try {
        const DateRange range = periodRange(period_, todayByClock());
        // A year of a busy till takes far longer than a tap should: read it off the UI thread.
        if (period_ == ReportPeriod::Yearly) {
            Insights loaded;
            // The read's result lands in a local captured by reference and only then moves into
            // insights_.
            runBusyWork(
                this, QStringLiteral("Reading the year\u2019s sales\u2026"),
                [&loaded, range] { loaded = loadInsights(DatabaseHelper::instance(), range); });
            insights_ = std::move(loaded);
        } else {
            insights_ = loadInsights(DatabaseHelper::instance(), range);
        }
    } catch (const std::exception& e) {
        // A failed read leaves empty insights. The cards still build and show their empty notes,
        // and old figures are never shown.
        insights_ = Insights{};
        showSnack(this,
                  QStringLiteral("Could not read the sales: %1").arg(QString::fromUtf8(e.what())),
                  SnackKind::Error);
    }
    // Clears loading and rebuilds the cards whether or not the read succeeded.
    loading_ = false;
    rebuild();
    stack_->setCurrentIndex(1);
}

void AdminAnalyticsScreen::rebuild() {
    auto* page = new QWidget;
    auto* content = new QVBoxLayout(page);
    content->setContentsMargins(24, 8, 24, 24);
    content->setSpacing(16);
    content->addWidget(trendCard(page));
    content->addWidget(topCard(page, true));
    content->addWidget(topCard(page, false));
    content->addWidget(slowCard(page));
    content->addWidget(marginCard(page));
    content->addStretch(1);
    // takeWidget gives back the previous page without deleting it, so it is deleted here before
    // the new page goes in.
    delete scroll_->takeWidget();
    scroll_->setWidget(page);
}

QWidget* AdminAnalyticsScreen::trendCard(QWidget* parent) {
    QFrame* frame = card(parent, QStringLiteral("SALES TREND"), "trendCard");
    auto* total =
        new QLabel(QStringLiteral("Total: $") + centsMoney(insights_.total), frame);
    total->setObjectName(QStringLiteral("trendTotal"));
    total->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    body(frame)->addWidget(total);
    // A trend line needs at least two points, so fewer entries get a note in place of the chart.
    if (insights_.trend.size() < 2) {
        body(frame)->addWidget(
            note(QStringLiteral("Not enough data yet to chart a trend."), frame, "trendNote"));
    } else {
        auto* chart = makeTrendChart(insights_.trend, frame);
        chart->setObjectName(QStringLiteral("trendChart"));
        body(frame)->addWidget(chart);
    }
    return frame;
}

QWidget* AdminAnalyticsScreen::topCard(QWidget* parent, bool byRevenue) {
    QFrame* frame = card(parent,
                         byRevenue ? QStringLiteral("TOP SELLERS BY REVENUE")
                                   : QStringLiteral("TOP SELLERS BY QUANTITY"),
                         byRevenue ? "topRevenueCard" : "topQuantityCard");
    // byRevenue picks both the ranking and the value texts: dollars in the accent colour, or units
    // sold in normal text.
    const QList<ProductStat> top =
        byRevenue ? topByRevenue(insights_.stats) : topByQuantity(insights_.stats);
    if (top.isEmpty()) {
        body(frame)->addWidget(
            note(QStringLiteral("No sales in this period."), frame, "emptyNote"));
        return frame;
    }
    // The chart gets names and values in the same order as the rows listed under it. Quantities
    // are widened to double for the chart.
    QStringList names;
    QList<double> values;
    for (const ProductStat& s : top) {
        names << s.product.name;
        values << (byRevenue ? s.revenue : static_cast<double>(s.qty));
    }
    auto* chart = makeBarChart(names, values, frame);
    chart->setObjectName(QStringLiteral("barChart"));
    body(frame)->addWidget(chart);
    body(frame)->addWidget(divider(frame));
    for (const ProductStat& s : top)
        body(frame)->addWidget(row(s.product.name,
                                   byRevenue ? QStringLiteral("$") + centsMoney(s.revenue)
                                             : QString::number(s.qty) + QStringLiteral(" sold"),
                                   byRevenue ? pos::kAccent : pos::kText, frame));
    return frame;
}

QWidget* AdminAnalyticsScreen::slowCard(QWidget* parent) {
    QFrame* frame = card(parent, QStringLiteral("SLOW MOVERS (STOCK NOT SELLING)"), "slowCard");
    body(frame)->addWidget(note(
        QStringLiteral("In stock, but barely sold this period \u2014 money sitting on the shelf."),
        frame));
    // Lists every slow mover with its stock count. There is no empty note, so with none the card
    // holds only its description.
    for (const Product& p : slowMovers(insights_))
        body(frame)->addWidget(row(p.name,
                                   QString::number(p.qtyStock) + QStringLiteral(" in stock"),
                                   pos::kOrange, frame));
    return frame;
}

QWidget* AdminAnalyticsScreen::marginCard(QWidget* parent) {
    QFrame* frame = card(parent, QStringLiteral("MARGIN VS VOLUME"), "marginCard");
    body(frame)->addWidget(
        note(QStringLiteral("Products with a known cost price, best margin % first \u2014 the ones "
                            "that quietly earn the most per sale."),
             frame));
    const QList<ProductStat> leaders = marginLeaders(insights_.stats);
    // With no leaders only the note is added, and the loop below adds nothing.
    if (leaders.isEmpty())
        body(frame)->addWidget(note(QStringLiteral("No products with a cost price recorded yet."),
                                    frame, "emptyNote"));
    for (const ProductStat& s : leaders) {
        // Rounds the margin to a whole percent. A value such as -0.4 rounds to negative zero,
        // which the next line turns into plain zero so it prints as 0 and shows in green.
        double whole = std::round(*s.margin());
        if (whole == 0.0) whole = 0.0;
        const QColor colour = whole < 0 ? pos::kRed : pos::kGreen;
        body(frame)->addWidget(row(s.product.name,
                                   QString::number(whole, 'f', 0) +
                                       QStringLiteral("% margin \u00B7 ") + QString::number(s.qty) +
                                       QStringLiteral(" sold"),
                                   colour, frame));
    }
    return frame;
}

}  // namespace kestrava
