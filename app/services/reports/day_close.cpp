/*
 * Turns the cash-up of a device's whole day into a stored, numbered day close, and turns a stored
 * close back into slip lines, slip text and a one-line list row. keptDayCloseInput collects the
 * whole-day drawer counts. closeDay checks the day, then builds the cash-up and appends the close
 * inside one write transaction. dayCloses reads closes back under a read snapshot. Cashier rows
 * are stored as JSON text: cashiersJson writes them when closing and parseCashiers reads them back
 * for the slip. dayCloseLines lays the slip out as typed lines, which dayCloseSlipText flattens to
 * plain text.
 */
#include "app/services/reports/day_close.h"

#include "app/db/database_helper.h"
#include "app/services/printing/receipt_service.h"
#include "app/services/safety/backup_service.h"
#include "app/utils/json_text.h"
#include "app/utils/money.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <stdexcept>

namespace kestrava {

namespace {

// The currencies a close covers, in the order their figures are read, stored, printed and listed.
const QStringList kCurrencies = {QStringLiteral("USD"), QStringLiteral("ZAR"),
                                 QStringLiteral("ZiG")};

// Every money figure on the slip takes this form: the code, one space, then centsText of the
// cents.
QString amount(const QString& currency, std::int64_t cents) {
    return currency + ' ' + centsText(cents);
}

}  // namespace

// A currency whose kept count has no counted cents stays out of the map, so closeDay stores it as
// not counted. Floats are left empty here.
DayCloseInput keptDayCloseInput(DatabaseHelper& store, const QDate& day, const QString& closedBy) {
    DayCloseInput in{day, closedBy, {}, {}};
    for (const QString& code : kCurrencies) {
        const DrawerCount kept = store.getDrawerCount(day, kWholeDayDrawer, code);
        if (kept.countedCents) in.counted.insert(code, *kept.countedCents);
    }
    return in;
}

// The keys written here are the ones parseCashiers reads back, so renaming one changes what the
// slip shows for every close already stored.
QString cashiersJson(const QList<CashierCashup>& cashiers) {
    JsonWriter w;
    w.beginArray();
    for (const CashierCashup& p : cashiers)
        w.beginObject()
            .key("id")
            .value(p.cashierId)
            .key("name")
            .value(p.name)
            .key("sales")
            .value(p.sales)
            .key("items")
            .value(p.items)
            .key("voids")
            .value(p.voids)
            .key("total_usd")
            .value(p.totalUsd)
            .key("cash_usd")
            .value(p.cashUsd)
            .endObject();
    w.endArray();
    return QString::fromUtf8(w.take());
}

// Text that is not a JSON array yields an empty list, and a missing key reads as 0 or as empty
// text.
QList<ClosedCashier> parseCashiers(const QString& json) {
    QList<ClosedCashier> people;
    const QJsonArray rows = QJsonDocument::fromJson(json.toUtf8()).array();
    for (const QJsonValue& v : rows) {
        const QJsonObject o = v.toObject();
        QString name = o.value(QLatin1String("name")).toString();
        // A cashier stored without a name is shown by id: id 7 becomes "ID 7".
        if (name.isEmpty())
            name = QStringLiteral("ID %1").arg(o.value(QLatin1String("id")).toInteger());
        people.append({name, o.value(QLatin1String("sales")).toInteger(),
                       o.value(QLatin1String("items")).toInteger(),
                       o.value(QLatin1String("voids")).toInteger(),
                       o.value(QLatin1String("total_usd")).toDouble(),
                       o.value(QLatin1String("cash_usd")).toDouble()});
    }
    return people;
}

db::DayClose closeDay(DatabaseHelper& store, const DayCloseInput& in, std::int64_t nowMs) {
    // Both checks run before the transaction opens. The future check compares against the local
    // date of nowMs, so today can be closed but tomorrow throws.
    if (!in.day.isValid()) throw std::invalid_argument("a close needs a valid day");
    if (in.day > QDateTime::fromMSecsSinceEpoch(nowMs).date())
        throw std::invalid_argument("a day that has not come yet cannot be closed");
    // The figures are read inside the write transaction that numbers the close: nothing sold
    // between reading and storing them goes uncounted.
    DatabaseHelper::Transaction tx(store);
    Cashup c = buildCashup(store, in.day);
    db::DayClose close;
    close.day = in.day.toString(Qt::ISODate);
    close.closedAt = nowMs;
    close.closedBy = in.closedBy;
    close.sales = c.sales;
    close.items = c.items;
    close.cashiers = cashiersJson(c.cashiers);
    close.journalLine = c.journalLine;
    // Every listed currency yields one figures row, counted or not, so each close carries a row
    // for each entry of kCurrencies in that order.
    for (const QString& code : kCurrencies) {
        // A float that is given replaces the cash-up's own before expectedCashCents is read below.
        // Without one, the float that buildCashup set stands.
        if (in.floats.contains(code)) c.setOpeningFloat(code, in.floats.value(code));
        const CurrencyCashup& cur = c.currency(code);
        db::DayCloseFigures f;
        f.currency = code;
        f.floatCents = cur.floatCents;
        f.cashCents = cur.cashCents;
        f.cashRefundedCents = cur.cashVoidedCents;
        f.returnsRefundedCents = cur.returnsRefundedCents;
        f.cashInCents = cur.cashInCents;
        f.cashOutCents = cur.cashOutCents;
        f.expectedCents = cur.expectedCashCents();
        if (in.counted.contains(code)) {
            f.countedCents = in.counted.value(code);
            // A positive value means more cash than expected. Counted 950 against expected 1000
            // stores -50, which the slip prints as short.
            f.differenceCents = *f.countedCents - f.expectedCents;
        }
        f.ecocashCents = cur.ecocashCents;
        f.creditCents = cur.creditCents;
        close.figures.append(f);
    }
    // The caller receives the close as appendDayClose returns it, number included. The commit runs
    // only once the append has returned, so a throw skips it.
    close = db::appendDayClose(store.database(), close);
    tx.commit();
    return close;
}

QList<db::DayClose> dayCloses(DatabaseHelper& store, const std::optional<QDate>& from,
                              const std::optional<QDate>& to) {
    // Each open bound is passed on as an empty optional, and a given date as ISO text, the same
    // form closeDay stores in close.day.
    const DatabaseHelper::ReadSnapshot snapshot(store);
    const auto key = [](const std::optional<QDate>& d) {
        return d ? std::optional<QString>(d->toString(Qt::ISODate)) : std::nullopt;
    };
    return db::readDayCloses(snapshot.connection(), key(from), key(to));
}

std::vector<CashupLine> dayCloseLines(const db::DayClose& close, const QString& businessName,
                                      std::int32_t identity, const QDateTime& printedAt,
                                      bool copy) {
    std::vector<CashupLine> lines;
    const auto add = [&](CashupLine::Kind kind, const QString& text = {}) {
        lines.push_back({kind, text});
    };
    // The number appears again beside the database identity tag on a later line, so each slip
    // names both the close and its database.
    add(CashupLine::Title, QStringLiteral("Day close No. %1").arg(close.number));
    if (copy) add(CashupLine::Strong, QStringLiteral("COPY"));
    add(CashupLine::Strong, ReceiptService::headerName(businessName));
    add(CashupLine::Text, QStringLiteral("Database %1, close No. %2")
                              .arg(BackupService::identityTag(identity))
                              .arg(close.number));
    add(CashupLine::Rule);
    add(CashupLine::Text, QStringLiteral("Day: ") + close.day);
    add(CashupLine::Text,
        QStringLiteral("Closed: ") + QDateTime::fromMSecsSinceEpoch(close.closedAt)
                                         .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    add(CashupLine::Text, QStringLiteral("Closed by: ") + close.closedBy);
    // printedAt is read only for copies, so an original carries no print time.
    if (copy)
        add(CashupLine::Text,
            QStringLiteral("Printed: ") + printedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    for (const db::DayCloseFigures& f : close.figures) {
        const auto money = [&](std::int64_t cents) { return amount(f.currency, cents); };
        add(CashupLine::Rule);
        add(CashupLine::Heading, f.currency);
        add(CashupLine::Text, QStringLiteral("Opening float: ") + money(f.floatCents));
        add(CashupLine::Text, QStringLiteral("Cash taken: ") + money(f.cashCents));
        add(CashupLine::Text, QStringLiteral("EcoCash: ") + money(f.ecocashCents));
        add(CashupLine::Text, QStringLiteral("Credit given: ") + money(f.creditCents));
        add(CashupLine::Text, QStringLiteral("Cash refunded: ") + money(f.cashRefundedCents));
        add(CashupLine::Text, QStringLiteral("Returns refunded: ") + money(f.returnsRefundedCents));
        add(CashupLine::Text, QStringLiteral("Cash in: ") + money(f.cashInCents));
        add(CashupLine::Text, QStringLiteral("Cash out: ") + money(f.cashOutCents));
        add(CashupLine::Strong, QStringLiteral("Expected cash: ") + money(f.expectedCents));
        if (f.countedCents) {
            add(CashupLine::Text, QStringLiteral("Counted: ") + money(*f.countedCents));
            // The sign picks the word and the slip prints the magnitude: -150 gives short with 150
            // cents, 150 gives over, and 0 gives none.
            const std::int64_t d = f.differenceCents.value_or(0);
            add(CashupLine::Text,
                d == 0 ? QStringLiteral("Difference: none")
                       : QStringLiteral("Difference: %1 %2")
                             .arg(d > 0 ? QStringLiteral("over") : QStringLiteral("short"),
                                  money(d > 0 ? d : -d)));
        } else {
            add(CashupLine::Text, QStringLiteral("Counted: not counted"));
        }
    }
    add(CashupLine::Rule);
    add(CashupLine::Text,
        QStringLiteral("Sales: %1 (%2)").arg(close.sales).arg(itemsCount(close.items)));
    // The by-cashier block is left out entirely when the stored JSON yields no cashier.
    const QList<ClosedCashier> people = parseCashiers(close.cashiers);
    if (!people.isEmpty()) {
        add(CashupLine::Rule);
        add(CashupLine::Heading, QStringLiteral("BY CASHIER"));
        for (const ClosedCashier& p : people) {
            add(CashupLine::Text, p.name);
            add(CashupLine::Text, QStringLiteral("  %1 (%2), %3 (cash %4), %5 voided")
                                      .arg(salesCount(p.sales), itemsCount(p.items),
                                           usd(p.totalUsd), usd(p.cashUsd), itemsCount(p.voids)));
        }
    }
    add(CashupLine::Rule);
    if (!close.journalLine.isEmpty()) add(CashupLine::Text, close.journalLine);
    return lines;
}

QString dayCloseSlipText(const db::DayClose& close, const QString& businessName,
                         std::int32_t identity, const QDateTime& printedAt, bool copy) {
    QString text;
    // Each line becomes one text line ending in a newline. A Rule becomes the receipt separator,
    // and the other kinds keep only their text.
    for (const CashupLine& line : dayCloseLines(close, businessName, identity, printedAt, copy))
        text += (line.kind == CashupLine::Rule ? QString::fromLatin1(ReceiptService::kSeparator)
                                               : line.text) +
                '\n';
    return text;
}

QString dayCloseRow(const db::DayClose& close) {
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(close.closedAt);
    // Parts are joined by two spaces: the number, the day, the closing time as HH:mm and the
    // closer, then one part per stored currency.
    QStringList parts{QStringLiteral("No. %1").arg(close.number), close.day,
                      at.toString(QStringLiteral("HH:mm")), close.closedBy};
    for (const db::DayCloseFigures& f : close.figures)
        parts << QStringLiteral("%1 expected %2 counted %3")
                     .arg(f.currency, centsText(f.expectedCents),
                          f.countedCents ? centsText(*f.countedCents)
                                         : QStringLiteral("not counted"));
    return parts.join(QStringLiteral("  "));
}

}  // namespace kestrava
