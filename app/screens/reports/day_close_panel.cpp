/*
 * Turns cash-up lines into printer slip lines, stores and prints a day close, and lists the stored
 * closes with a reprint button. closeDayFrom reads the kept float and count for the day, stores
 * the close through closeDay, prints its slip and then notes its number as printed in the device
 * preferences for this database's identity. DayClosesCard::reload reads every stored close and
 * compares the highest stored number with that printed record to say which closes this device
 * printed that the database no longer holds. The card keeps closes_ in the same order as the
 * table's rows, so the selected row's index picks the close for copySlip.
 */
#include "app/screens/reports/day_close_panel.h"

#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/till/receipt_printing.h"
#include "app/services/reports/day_close.h"
#include "app/services/safety/day_close_check.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/money.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace kestrava {

namespace {

QString business() { return DatabaseHelper::instance().getBusinessSettings().businessName; }

}  // namespace

// Title lines print at size 14 with both following flags set, headings and strong lines at 10 with
// only the first set, plain text at 9 with none; a rule has no text and only its last flag set.
QList<printing::PrintService::SlipLine> cashupSlip(const std::vector<CashupLine>& lines) {
    QList<printing::PrintService::SlipLine> slip;
    for (const CashupLine& l : lines) {
        switch (l.kind) {
            case CashupLine::Title:
                slip.append({l.text, 14, true, true, false});
                break;
            case CashupLine::Heading:
            case CashupLine::Strong:
                slip.append({l.text, 10, true, false, false});
                break;
            case CashupLine::Text:
                slip.append({l.text, 9, false, false, false});
                break;
            case CashupLine::Rule:
                slip.append({{}, 0, false, false, true});
                break;
        }
    }
    return slip;
}

std::optional<db::DayClose> closeDayFrom(QWidget* anchor, const QDate& day,
                                         const QString& closedBy) {
    DatabaseHelper& store = DatabaseHelper::instance();
    std::optional<db::DayClose> close;
    try {
        // Any exception from reading the kept input or from storing the close lands below, so
        // nothing is printed or noted as printed when this fails; the exception's message is shown
        // after the fixed prefix.
        close = closeDay(store, keptDayCloseInput(store, day, closedBy), clockNowMs());
    } catch (const std::exception& e) {
        showSnack(anchor, QStringLiteral("The day was not closed: ") + QString::fromUtf8(e.what()),
                  SnackKind::Error);
        return std::nullopt;
    }
    // The printed-close record is read and written per database identity, so the same identity is
    // used for the slip and for noting its number.
    const std::int32_t identity = databaseIdentity(store);
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clockNowMs());
    // False marks the original slip; copySlip passes true for the copy.
    printSlipOn(anchor, cashupSlip(dayCloseLines(*close, business(), identity, now, false)),
                QStringLiteral("Day close No. %1").arg(close->number));
    // Without preferences the slip still prints but no printed number is kept, and reload then
    // shows no missing-close text.
    if (const auto& prefs = platform().preferences) notePrintedClose(*prefs, identity, close->number);
    showSnack(anchor, QStringLiteral("Day close No. %1 stored").arg(close->number),
              SnackKind::Success);
    return close;
}

DayClosesCard::DayClosesCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("dayClosesCard"));
    setProperty("role", "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    auto* head = new QHBoxLayout;
    head->addWidget(makeLabel(QStringLiteral("DAY CLOSES"), "cardHeading", this));
    head->addStretch();
    copy_ = new QPushButton(QStringLiteral("Print copy"), this);
    copy_->setObjectName(QStringLiteral("Print copy"));
    copy_->setAutoDefault(false);
    // Starts disabled because no row is selected yet; the selection handler below switches it.
    copy_->setEnabled(false);
    head->addWidget(copy_);
    layout->addLayout(head);
    missing_ = new QLabel(this);
    missing_->setObjectName(QStringLiteral("closesMissing"));
    missing_->setProperty("role", QStringLiteral("error"));
    missing_->setWordWrap(true);
    missing_->hide();
    layout->addWidget(missing_);
    empty_ = makeLabel(QStringLiteral("No day has been closed on this device."), "muted", this);
    layout->addWidget(empty_);
    // Four columns describe the close, then one per currency in the fixed order USD, ZAR, ZiG that
    // reload fills.
    model_ = new QStandardItemModel(0, 7, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("No."), QStringLiteral("Day"),
                                       QStringLiteral("Closed"), QStringLiteral("By"),
                                       QStringLiteral("USD expected / counted"),
                                       QStringLiteral("ZAR expected / counted"),
                                       QStringLiteral("ZiG expected / counted")});
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("dayClosesList"));
    view_->setModel(model_);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setMinimumHeight(140);
    layout->addWidget(view_);
    // Print copy is usable only while a row is selected.
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            guarded(this, [this] { copy_->setEnabled(view_->selectionModel()->hasSelection()); }));
    connect(copy_, &QPushButton::clicked, this, guarded(this, [this] { printCopy(); }));
}

void DayClosesCard::reload() {
    DatabaseHelper& store = DatabaseHelper::instance();
    closes_ = dayCloses(store);
    // Reversed so the newest close shows first; closes_ keeps this order because copySlip picks
    // from it by row index.
    std::reverse(closes_.begin(), closes_.end());
    // Clears the previous rows so a reload never duplicates closes.
    model_->removeRows(0, model_->rowCount());
    for (const db::DayClose& c : closes_) {
        QList<QStandardItem*> row{
            new QStandardItem(QString::number(c.number)), new QStandardItem(c.day),
            new QStandardItem(QDateTime::fromMSecsSinceEpoch(c.closedAt)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm"))),
            new QStandardItem(c.closedBy)};
        // A currency the close has no figures for gets an empty cell; otherwise the cell shows
        // expected then counted, or "not counted" when no count was stored.
        for (const QString& code : {QStringLiteral("USD"), QStringLiteral("ZAR"), QStringLiteral("ZiG")}) {
            const db::DayCloseFigures* f = c.figuresOf(code);
            row << new QStandardItem(
                f ? QStringLiteral("%1 / %2")
                        .arg(centsText(f->expectedCents),
                             f->countedCents ? centsText(*f->countedCents)
                                             : QStringLiteral("not counted"))
                  : QString());
        }
        model_->appendRow(row);
    }
    empty_->setVisible(closes_.isEmpty());
    view_->setVisible(!closes_.isEmpty());
    // The rows were replaced, so the button follows whatever selection is left.
    copy_->setEnabled(view_->selectionModel()->hasSelection());
    std::optional<QString> missing;
    if (const auto& prefs = platform().preferences) {
        std::int64_t held = 0;
        // held ends as the highest stored close number, or 0 when the list is empty.
        for (const db::DayClose& c : closes_) held = std::max(held, c.number);
        missing = missingClosesText(held, highestPrintedClose(*prefs, databaseIdentity(store)));
    }
    // The warning label shows only when missingClosesText answered with text; with no preferences
    // it stays hidden.
    missing_->setText(missing.value_or(QString()));
    missing_->setVisible(missing.has_value());
}

QList<printing::PrintService::SlipLine> DayClosesCard::copySlip() const {
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    // Answers empty when nothing is selected or the selected row lies past closes_.
    if (rows.isEmpty() || rows.first().row() >= closes_.size()) return {};
    const db::DayClose& c = closes_.at(rows.first().row());
    return cashupSlip(dayCloseLines(c, business(), databaseIdentity(DatabaseHelper::instance()),
                                    QDateTime::fromMSecsSinceEpoch(clockNowMs()), true));
}

void DayClosesCard::printCopy() {
    const auto slip = copySlip();
    // An empty slip means no close is chosen, so nothing is sent to the printer.
    if (slip.isEmpty()) return;
    printSlipOn(this, slip, QStringLiteral("Day close copy"));
}

}  // namespace kestrava
