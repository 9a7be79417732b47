/*
 * Builds the cash-up view for one day: a card for each of three currency drawers with its computed
 * figures, opening-float and counted fields and the difference, a day totals card and a voids and
 * returns table. The whole-day view without a cashier id also gets a by-cashier table, the
 * cashiers' drawer counts and the day-closes card. loadData rebuilds cashup_ from buildCashup for
 * the chosen day, fills the fields with what was kept for that day and drawer, and redraws every
 * part. Typing in a field redraws and writes the figure to the store at once through keep;
 * filling_ stops fillKept's own text changes from being written back. CashupScreen wraps the view
 * in a title bar, with Log Out for a cashier.
 */
#include "app/screens/reports/cashup_screen.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/reports/day_close_panel.h"
#include "app/screens/till/receipt_printing.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_service.h"
#include "app/services/reports/drawer_review.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/money.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace kestrava {

namespace {

// Hex colour text for the inline style sheets below.
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// The slip's "Printed:" time and the day come from the platform clock, like every other time.
QDateTime now() {
    return QDateTime::fromMSecsSinceEpoch(clockNowMs());
}

QDate today() { return now().date(); }

// Currency code, a space, then the cents as text.
QString amount(const QString& currency, std::int64_t cents) {
    return currency + ' ' + centsText(cents);
}

// Both cells are HTML-escaped, so a name or code containing < or & cannot break the rich-text
// table.
QString row(const QString& label, const QString& value) {
    return QStringLiteral(
               "<tr><td style='padding-right:18px'>%1</td><td align='right'>%2</td></tr>")
        .arg(label.toHtmlEscaped(), value.toHtmlEscaped());
}

// USD amounts are shown once; other currencies add their USD value in brackets.
QString withDollars(const QString& currency, std::int64_t cents, double usdValue) {
    if (currency == QLatin1String("USD")) return amount(currency, cents);
    return QStringLiteral("%1  (%2)").arg(amount(currency, cents), usd(usdValue));
}

// What a typed drawer figure means; the message to show when it means nothing.
struct TypedCash {
    // Set only when the text parsed.
    std::optional<std::int64_t> cents;
    // Empty whenever cents is set.
    QString error;
};

// Three outcomes: a parsed value in cents, too large with its own message, or any other failure
// with an example of the expected form.
TypedCash typedCash(const QString& text) {
    const MoneyInput input = parseMoneyInput(text);
    if (input.ok()) return {toCents(input.value), {}};
    if (input.error == MoneyInputError::TooLarge) return {std::nullopt, tooLargeMessage()};
    return {std::nullopt, QStringLiteral("Enter the amount counted, for example 120.50")};
}

}  // namespace

// An empty cashierId means the whole-day view; build reads cashierId_ to decide which cards to
// add.
CashupView::CashupView(std::optional<std::int64_t> cashierId, QWidget* parent)
    : QWidget(parent), cashierId_(cashierId) {
    setObjectName(QStringLiteral("cashupView"));
    build();
}

void CashupView::build() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The day and "Print cash-up" stay in sight however far the figures scroll.
    auto* top = new QHBoxLayout;
    top->setContentsMargins(20, 12, 20, 4);
    root->addLayout(top);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    root->addWidget(scroll, 1);
    auto* page = new QWidget(scroll);
    scroll->setWidget(page);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 8, 20, 20);
    col->setSpacing(12);

    top->addWidget(makeLabel(QStringLiteral("Day"), "muted", this));
    // Starts on today, and the maximum date stops a future day from being picked.
    day_ = new QDateEdit(today(), this);
    day_->setObjectName(QStringLiteral("cashupDay"));
    day_->setCalendarPopup(true);
    day_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    day_->setMaximumDate(today());
    top->addWidget(day_);
    // Nothing to press: what is typed below is what the next look at this day shows.
    auto* keptNote = makeLabel(QStringLiteral("Floats and counts are kept as you type them"),
                               "muted", this);
    keptNote->setObjectName(QStringLiteral("cashupKeptNote"));
    top->addSpacing(12);
    top->addWidget(keptNote);
    top->addStretch();
    auto* printButton = new QPushButton(QStringLiteral("Print cash-up"), this);
    // The object name is the button text, so the button can be found by it.
    printButton->setObjectName(QStringLiteral("Print cash-up"));
    printButton->setAutoDefault(false);
    top->addWidget(printButton);
    // The close covers this device's whole day, whichever cash-up it is pressed on.
    closeButton_ = new QPushButton(QStringLiteral("Close the day"), this);
    closeButton_->setObjectName(QStringLiteral("Close the day"));
    closeButton_->setAutoDefault(false);
    top->addWidget(closeButton_);

    // The three drawers side by side: counted together at the till.
    boxes_ = new QHBoxLayout;
    boxes_->setSpacing(12);
    col->addLayout(boxes_);
    // A fixed list of three drawers; its order is the card order and the index i used by the
    // connections below.
    for (const QString& code :
         {QStringLiteral("USD"), QStringLiteral("ZAR"), QStringLiteral("ZiG")}) {
        auto* card = new QFrame(page);
        card->setProperty("role", "card");
        card->setObjectName(QStringLiteral("cashup_") + code);
        auto* grid = new QGridLayout(card);
        grid->setContentsMargins(18, 14, 18, 14);
        grid->addWidget(makeLabel(code, "cardHeading", card), 0, 0, 1, 2);
        // Holds the card's widget pointers; the copy appended to currencies_ is what every later
        // method reads.
        CurrencyBox box;
        box.currency = code;
        box.figures = new QLabel(card);
        box.figures->setTextFormat(Qt::RichText);
        grid->addWidget(box.figures, 1, 0, 1, 2);
        // Each field's object name is the prefix plus the code, such as "float_" then "USD", and
        // its accessible name pairs the caption with the code.
        const auto field = [&](const QString& label, const QString& name, int at) {
            auto* caption = makeLabel(label, "muted", card);
            grid->addWidget(caption, at, 0);
            auto* edit = new QLineEdit(card);
            edit->setObjectName(name + code);
            edit->setPlaceholderText(QStringLiteral("e.g. 120.50"));
            edit->setAccessibleName(label + QLatin1Char(' ') + code);
            edit->setMaximumWidth(140);
            caption->setBuddy(edit);
            grid->addWidget(edit, at, 1, Qt::AlignLeft);
            return edit;
        };
        box.openingFloat = field(QStringLiteral("Opening float"), QStringLiteral("float_"), 2);
        box.floatError = new QLabel(card);
        box.floatError->setObjectName(QStringLiteral("floatError_") + code);
        box.floatError->setProperty("role", QStringLiteral("error"));
        box.floatError->setWordWrap(true);
        box.floatError->hide();
        grid->addWidget(box.floatError, 3, 0, 1, 2);
        box.counted = field(QStringLiteral("Counted"), QStringLiteral("counted_"), 4);
        box.difference = new QLabel(card);
        box.difference->setObjectName(QStringLiteral("difference_") + code);
        box.difference->setWordWrap(true);
        grid->addWidget(box.difference, 5, 0, 1, 2);
        box.keepError = new QLabel(card);
        box.keepError->setObjectName(QStringLiteral("keepError_") + code);
        box.keepError->setProperty("role", QStringLiteral("error"));
        box.keepError->setWordWrap(true);
        box.keepError->hide();
        grid->addWidget(box.keepError, 6, 0, 1, 2);
        grid->setColumnStretch(1, 1);
        boxes_->addWidget(card);
        currencies_.append(box);
    }
    // Connected only after every box is appended and looked up by index at each call, because
    // appending to a QList can move its elements and a reference taken during the first loop would
    // not stay valid.
    for (qsizetype i = 0; i < currencies_.size(); ++i) {
        // A new count redraws only this drawer's difference, stores the counted figure and lets
        // the day be closed again.
        connect(currencies_[i].counted, &QLineEdit::textChanged, this, guarded(this, [this, i] {
                    updateDifference(currencies_[i]);
                    keep(currencies_[i], true);
                    closeButton_->setEnabled(true);
                }));
        connect(currencies_[i].openingFloat, &QLineEdit::textChanged, this,
                guarded(this, [this, i] {
                    showFigures();
                    keep(currencies_[i], false);
                    closeButton_->setEnabled(true);
                }));
    }

    auto* totalsCard = new QFrame(page);
    totalsCard->setProperty("role", "card");
    auto* tl = new QVBoxLayout(totalsCard);
    tl->setContentsMargins(18, 14, 18, 14);
    tl->addWidget(makeLabel(QStringLiteral("DAY"), "cardHeading", totalsCard));
    totals_ = new QLabel(totalsCard);
    totals_->setObjectName(QStringLiteral("cashupTotals"));
    totals_->setTextFormat(Qt::RichText);
    tl->addWidget(totals_);
    col->addWidget(totalsCard);

    // The by-cashier and drawer-count cards exist only in the whole-day view; their pointers stay
    // null otherwise.
    if (!cashierId_) {
        auto* peopleCard = new QFrame(page);
        peopleCard->setProperty("role", "card");
        auto* pl = new QVBoxLayout(peopleCard);
        pl->setContentsMargins(18, 14, 18, 14);
        pl->addWidget(makeLabel(QStringLiteral("BY CASHIER"), "cardHeading", peopleCard));
        // Five columns, matching the five items each row gets in showFigures.
        cashierModel_ = new QStandardItemModel(0, 5, this);
        cashierModel_->setHorizontalHeaderLabels({QStringLiteral("Cashier"),
                                                  QStringLiteral("Sales"), QStringLiteral("Total"),
                                                  QStringLiteral("Cash"),
                                                  QStringLiteral("Items voided")});
        cashiers_ = new QTableView(peopleCard);
        cashiers_->setObjectName(QStringLiteral("cashupCashiers"));
        cashiers_->setModel(cashierModel_);
        cashiers_->verticalHeader()->hide();
        cashiers_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        cashiers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        cashiers_->setSelectionMode(QAbstractItemView::NoSelection);
        cashiers_->setMinimumHeight(140);
        pl->addWidget(cashiers_);
        col->addWidget(peopleCard);
        col->addWidget(buildDrawersCard(page));
    }
    col->addWidget(buildEventsCard(page));
    // Only the whole-day view has the day-closes card; closesCard_ is checked for null wherever it
    // is used.
    if (!cashierId_) {
        closesCard_ = new DayClosesCard(page);
        col->addWidget(closesCard_);
    }
    col->addStretch();

    // Any change of day reloads everything; setDay relies on this for a new date.
    connect(day_, &QDateEdit::dateChanged, this, guarded(this, [this] { loadData(); }));
    connect(printButton, &QPushButton::clicked, this, guarded(this, [this] { print(); }));
    connect(closeButton_, &QPushButton::clicked, this, guarded(this, [this] { closeDay(); }));
}

QWidget* CashupView::buildEventsCard(QWidget* page) {
    auto* card = new QFrame(page);
    card->setProperty("role", "card");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(makeLabel(QStringLiteral("VOIDS AND RETURNS"), "cardHeading", card));
    // Shown instead of the table when the day has no voids or returns.
    noEvents_ = makeLabel(QStringLiteral("Nothing was voided or returned this day."), "muted", card);
    layout->addWidget(noEvents_);
    eventModel_ = new QStandardItemModel(0, 7, this);
    eventModel_->setHorizontalHeaderLabels(
        {QStringLiteral("Time"), QStringLiteral("What"), QStringLiteral("Item"),
         QStringLiteral("Qty"), QStringLiteral("Paid back"), QStringLiteral("By"),
         QStringLiteral("Approved by")});
    events_ = new QTableView(card);
    events_->setObjectName(QStringLiteral("cashupEvents"));
    events_->setModel(eventModel_);
    events_->verticalHeader()->hide();
    events_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    events_->horizontalHeader()->setStretchLastSection(true);
    events_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    events_->setSelectionMode(QAbstractItemView::NoSelection);
    events_->setMinimumHeight(120);
    layout->addWidget(events_);
    return card;
}

// Rebuilt from cashup_.events on every call, so no rows carry over from an earlier day.
void CashupView::showEvents() {
    eventModel_->removeRows(0, eventModel_->rowCount());
    for (const CashupEvent& e : cashup_.events) {
        auto* qty = new QStandardItem(QString::number(e.qty));
        qty->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // An event without a known amount shows its currency followed by a question mark.
        auto* paid = new QStandardItem(e.cents ? amount(e.currency, *e.cents)
                                               : e.currency + QStringLiteral(" ?"));
        paid->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        eventModel_->appendRow(
            {new QStandardItem(
                 QDateTime::fromMSecsSinceEpoch(e.at).toString(QStringLiteral("HH:mm"))),
             new QStandardItem(e.kind == CashupEvent::Void ? QStringLiteral("Void")
                                                           : QStringLiteral("Return")),
             new QStandardItem(e.item), qty, paid,
             new QStandardItem(e.by.isEmpty() ? QStringLiteral("\u2014") : e.by),
             new QStandardItem(e.approvedBy.isEmpty() ? QStringLiteral("\u2014") : e.approvedBy)});
    }
    noEvents_->setVisible(cashup_.events.isEmpty());
    events_->setVisible(!cashup_.events.isEmpty());
}

void CashupView::closeDay() {
    // A call while the button is disabled, such as a second press before the figures are looked at
    // again, does nothing.
    if (!closeButton_->isEnabled()) return;
    // One press, one close: the button waits for the figures to be looked at again.
    closeButton_->setEnabled(false);
    // The whole-day view with no signed-in name records the close as done by "administrator".
    const QString who = signedIn_.isEmpty() ? QStringLiteral("administrator") : signedIn_;
    // On failure the button comes back so the close can be tried again; on success it stays
    // disabled until a field changes or loadData runs.
    if (!closeDayFrom(this, day_->date(), who)) {
        closeButton_->setEnabled(true);
        return;
    }
    if (closesCard_) closesCard_->reload();
}

// The whole-day list of what each cashier kept for their own drawers, filled by showDrawers.
QWidget* CashupView::buildDrawersCard(QWidget* page) {
    auto* card = new QFrame(page);
    card->setProperty("role", "card");
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->addWidget(makeLabel(QStringLiteral("COUNTED BY CASHIERS"), "cardHeading", card));
    noDrawers_ = makeLabel(QStringLiteral("No cashier has kept a float or a count for this day."),
                           "muted", card);
    noDrawers_->setObjectName(QStringLiteral("cashupNoDrawers"));
    layout->addWidget(noDrawers_);
    drawerModel_ = new QStandardItemModel(0, 5, this);
    drawerModel_->setHorizontalHeaderLabels(
        {QStringLiteral("Cashier"), QStringLiteral("Currency"), QStringLiteral("Opening float"),
         QStringLiteral("Counted"), QStringLiteral("Drawer")});
    drawers_ = new QTableView(card);
    drawers_->setObjectName(QStringLiteral("cashupDrawers"));
    drawers_->setModel(drawerModel_);
    drawers_->verticalHeader()->hide();
    drawers_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    drawers_->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    drawers_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    drawers_->setSelectionMode(QAbstractItemView::NoSelection);
    drawers_->setMinimumHeight(120);
    layout->addWidget(drawers_);
    return card;
}

// QDateEdit emits dateChanged only when the date really changes, so the same day is reloaded by
// hand; a new day reloads through the dateChanged connection.
void CashupView::setDay(const QDate& day) {
    if (day_->date() == day)
        loadData();
    else
        day_->setDate(day);
}

void CashupView::loadData() {
    // cashup_ must be rebuilt first: fillKept's text changes and showFigures both read it.
    cashup_ = buildCashup(DatabaseHelper::instance(), day_->date(), cashierId_);
    fillKept();
    showFigures();
    showDrawers();
    showEvents();
    if (closesCard_) closesCard_->reload();
    // Each fresh look at the figures allows one more close.
    closeButton_->setEnabled(true);
}

// The fields show what was kept for this day and drawer; putting it there keeps nothing again.
void CashupView::fillKept() {
    DatabaseHelper& store = DatabaseHelper::instance();
    // The cashier's own drawer, or kWholeDayDrawer in the whole-day view; keep uses the same rule,
    // so fill and store agree.
    const std::int64_t drawer = cashierId_.value_or(kWholeDayDrawer);
    const auto typedForm = [](const std::optional<std::int64_t>& cents) {
        return cents ? centsText(*cents) : QString();
    };
    // Each setText below fires textChanged, whose handler calls keep; keep returns while filling_
    // is set, so filling writes nothing back.
    filling_ = true;
    for (CurrencyBox& box : currencies_) {
        const DrawerCount kept = store.getDrawerCount(day_->date(), drawer, box.currency);
        box.openingFloat->setText(typedForm(kept.floatCents));
        box.counted->setText(typedForm(kept.countedCents));
        box.keepError->hide();
    }
    filling_ = false;
}

// Stores the float or counted figure as typed; an empty field stores no value and clears the kept
// figure.
void CashupView::keep(CurrencyBox& box, bool counted) {
    if (filling_) return;
    const QString text = (counted ? box.counted : box.openingFloat)->text().trimmed();
    std::optional<std::int64_t> cents;
    if (!text.isEmpty()) {
        cents = typedCash(text).cents;
        // The box already says what is wrong with it; the kept figure stays as it was.
        if (!cents) return;
    }
    try {
        DatabaseHelper& store = DatabaseHelper::instance();
        const std::int64_t drawer = cashierId_.value_or(kWholeDayDrawer);
        // The counted and float figures are stored by separate calls on the same day, drawer and
        // currency.
        if (counted)
            store.setDrawerCounted(day_->date(), drawer, box.currency, cents);
        else
            store.setDrawerFloat(day_->date(), drawer, box.currency, cents);
        box.keepError->hide();
    } catch (const std::exception& e) {
        box.keepError->setText(QStringLiteral("Not kept: ") + QString::fromUtf8(e.what()));
        box.keepError->show();
    }
}

void CashupView::showDrawers() {
    // Only the whole-day view has this table; in a cashier's view the model is null and nothing is
    // drawn.
    if (!drawerModel_) return;
    drawerModel_->removeRows(0, drawerModel_->rowCount());
    const QList<DrawerReview> reviews = reviewDrawers(DatabaseHelper::instance(), day_->date());
    const auto money = [](const QString& currency, const std::optional<std::int64_t>& cents) {
        return cents ? amount(currency, *cents) : QStringLiteral("\u2014");
    };
    for (const DrawerReview& r : reviews) {
        QString counted = money(r.currency, r.countedCents);
        // The time of the count is added when it is known.
        if (r.countedAtMs)
            counted += QStringLiteral(" at ") + QDateTime::fromMSecsSinceEpoch(*r.countedAtMs)
                                                    .toString(QStringLiteral("HH:mm"));
        QString verdict = QStringLiteral("Not counted");
        QColor colour = AppTheme::mutedText();
        // No difference means no count, shown muted; a matching count is shown as success, over as
        // a warning and short as an error.
        if (const auto diff = r.differenceCents()) {
            verdict = drawerVerdict(r.currency, *diff);
            colour = *diff == 0 ? AppTheme::success()
                                : (*diff > 0 ? AppTheme::warning() : AppTheme::error());
            if (r.changedSinceCount) verdict += QStringLiteral(" (sales since the count)");
        }
        auto* verdictItem = new QStandardItem(verdict);
        verdictItem->setForeground(colour);
        QList<QStandardItem*> items{
            new QStandardItem(r.cashierName.isEmpty() ? QStringLiteral("ID %1").arg(r.cashierId)
                                                      : r.cashierName),
            new QStandardItem(r.currency), new QStandardItem(money(r.currency, r.floatCents)),
            new QStandardItem(counted), verdictItem};
        drawerModel_->appendRow(items);
    }
    noDrawers_->setVisible(reviews.isEmpty());
    drawers_->setVisible(!reviews.isEmpty());
}

void CashupView::showFigures() {
    for (CurrencyBox& box : currencies_) {
        // The float is typed like "Counted"; one that means nothing counts as none, and says so.
        const QString floatText = box.openingFloat->text().trimmed();
        // An empty float counts as zero with no error; a float that does not parse shows its error
        // and also counts as zero.
        const TypedCash opening = floatText.isEmpty() ? TypedCash{0, {}} : typedCash(floatText);
        box.floatError->setText(opening.error);
        box.floatError->setVisible(!opening.error.isEmpty());
        // Set before this currency's figures are read, so expectedCashCents includes the float
        // just typed.
        cashup_.setOpeningFloat(box.currency, opening.cents.value_or(0));

        const CurrencyCashup& c = cashup_.currency(box.currency);
        QString html = QStringLiteral("<table>");
        html += row(QStringLiteral("Opening float"), amount(c.currency, c.floatCents));
        html += row(QStringLiteral("Cash taken"), withDollars(c.currency, c.cashCents, c.cashUsd));
        html += row(QStringLiteral("EcoCash"),
                    withDollars(c.currency, c.ecocashCents, c.ecocashUsd));
        html += row(QStringLiteral("Credit given"),
                    withDollars(c.currency, c.creditCents, c.creditUsd));
        html += row(QStringLiteral("Voided today (%1)").arg(itemsCount(c.voids)),
                    withDollars(c.currency, c.voidedCents, c.voidedUsd));
        html += row(QStringLiteral("Cash refunded"), amount(c.currency, c.cashVoidedCents));
        html += row(QStringLiteral("Returns refunded"), amount(c.currency, c.returnsRefundedCents));
        html += row(QStringLiteral("Cash in"), amount(c.currency, c.cashInCents));
        html += row(QStringLiteral("Cash out"), amount(c.currency, c.cashOutCents));
        html += QStringLiteral(
                    "<tr><td style='padding-right:18px'><b>Expected cash</b></td><td "
                    "align='right'><b>%1</b></td></tr>")
                    .arg(amount(c.currency, c.expectedCashCents()).toHtmlEscaped());
        html += QStringLiteral("</table>");
        box.figures->setText(html);
        // Redrawn here because the expected cash may have just changed with the float.
        updateDifference(box);
    }
    QString totals = QStringLiteral("<table>");
    totals += row(QStringLiteral("Sales"), QStringLiteral("%1  (%2)")
                                               .arg(cashup_.sales)
                                               .arg(itemsCount(cashup_.items)));
    totals += row(QStringLiteral("Items voided today"),
                  QStringLiteral("%1  (%2)").arg(cashup_.voids).arg(usd(cashup_.voidedUsd)));
    totals += QStringLiteral(
                  "<tr><td style='padding-right:18px'><b>Total</b></td><td "
                  "align='right'><b>%1</b></td></tr>")
                  .arg(usd(cashup_.totalUsd).toHtmlEscaped());
    totals += QStringLiteral("</table>");
    totals_->setText(totals);

    // Only the whole-day view has the cashier table.
    if (cashierModel_) {
        cashierModel_->removeRows(0, cashierModel_->rowCount());
        for (const CashierCashup& p : cashup_.cashiers) {
            QList<QStandardItem*> items{
                new QStandardItem(p.name.isEmpty() ? QStringLiteral("ID %1").arg(p.cashierId)
                                                   : p.name),
                new QStandardItem(QStringLiteral("%1  (%2)").arg(p.sales).arg(itemsCount(p.items))),
                new QStandardItem(usd(p.totalUsd)), new QStandardItem(usd(p.cashUsd)),
                new QStandardItem(QString::number(p.voids))};
            // The name column stays left-aligned; the figures are aligned right.
            for (int i = 1; i < items.size(); ++i)
                items[i]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            cashierModel_->appendRow(items);
        }
    }
}

void CashupView::updateDifference(CurrencyBox& box) {
    // An empty count clears the line, and text that does not parse shows its error in the error
    // colour.
    const QString text = box.counted->text().trimmed();
    if (text.isEmpty()) {
        box.difference->clear();
        return;
    }
    const TypedCash counted = typedCash(text);
    if (!counted.cents) {
        box.difference->setText(counted.error);
        box.difference->setStyleSheet(QStringLiteral("color: %1;").arg(css(AppTheme::error())));
        return;
    }
    // Counted minus expected: a count of 120.50 against an expected 118.00 gives 250 cents over,
    // shown in the warning colour.
    const std::int64_t diff =
        *counted.cents - cashup_.currency(box.currency).expectedCashCents();
    const QColor colour =
        diff == 0 ? AppTheme::success() : (diff > 0 ? AppTheme::warning() : AppTheme::error());
    box.difference->setText(drawerVerdict(box.currency, diff));
    box.difference->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700;").arg(css(colour)));
}

// Looks the drawer up by code; a code that is not one of the three gives an empty text.
QString CashupView::differenceText(const QString& currency) const {
    for (const CurrencyBox& box : currencies_)
        if (box.currency == currency) return box.difference->text();
    return {};
}

// Gives null for a code that is not one of the three drawers.
QLineEdit* CashupView::countedField(const QString& currency) const {
    for (const CurrencyBox& box : currencies_)
        if (box.currency == currency) return box.counted;
    return nullptr;
}

// Gives null for a code that is not one of the three drawers.
QLineEdit* CashupView::floatField(const QString& currency) const {
    for (const CurrencyBox& box : currencies_)
        if (box.currency == currency) return box.openingFloat;
    return nullptr;
}

// The same slip lines as print, stamped with the current time and laid out as a PDF for the given
// paper width.
QByteArray CashupView::slipPdf(int paperWidthMm) const {
    const QString business = DatabaseHelper::instance().getBusinessSettings().businessName;
    return printing::PrintService::buildSlipPdf(
        cashupSlip(cashupLines(cashup_, business, now())), paperWidthMm);
}

void CashupView::print() {
    const QString business = DatabaseHelper::instance().getBusinessSettings().businessName;
    // On the chosen printer, like a receipt: a shop whose only printer is a thermal one on the
    // network still gets the slip that carries the journal's fingerprint.
    printSlipOn(this, cashupSlip(cashupLines(cashup_, business, now())), QStringLiteral("Cash-up"));
}

CashupScreen::CashupScreen(std::optional<std::int64_t> cashierId, QWidget* parent)
    : Screen(parent) {
    setObjectName(QStringLiteral("CashupScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Buttons added on the right of the title bar; only a cashier's view gets one.
    QList<QWidget*> trailing;
    if (cashierId) {
        // A cashier comes here from "Today's Summary" on the way out.
        auto* logOut = new QPushButton(QStringLiteral("Log Out"), this);
        logOut->setObjectName(QStringLiteral("Log Out"));
        logOut->setAutoDefault(false);
        connect(logOut, &QPushButton::clicked, this,
                guarded(this, [this] { kestrava::signOut(this); }));
        trailing << logOut;
    }
    root->addWidget(makeTitleBar(QStringLiteral("Cash-up"), this, trailing));
    view_ = new CashupView(cashierId, this);
    root->addWidget(view_, 1);
    // The first load runs guarded, like every handler on this screen.
    runGuarded(this, [this] { loadData(); });
}

// Reloads the view for the day it already shows.
void CashupScreen::loadData() {
    view_->loadData();
}

}  // namespace kestrava
