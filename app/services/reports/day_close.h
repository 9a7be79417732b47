// Closing the day: the cash-up of this device's whole day (every cashier) stored as it stands,
// numbered and chained (app/db/counter/day_close_record.h), with its slip.
#pragma once

#include "app/db/counter/day_close_record.h"
#include "app/services/reports/cashup_service.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace kestrava {

class DatabaseHelper;

struct DayCloseInput {
    QDate day;
    QString closedBy;
    // Per currency code. A float not given is the one kept for the day's whole drawer, else 0;
    // a count not given is stored as not counted.
    QMap<QString, std::int64_t> floats;
    QMap<QString, std::int64_t> counted;
};

// The input the cash-up of everyone's day holds now: the count kept for its drawer (the kept
// float is taken by closeDay itself).
DayCloseInput keptDayCloseInput(DatabaseHelper& store, const QDate& day, const QString& closedBy);

// Builds the day's cash-up and stores it as the next close, in one write transaction so the
// figures are those of the moment it is numbered. `nowMs` is the time of the close. Throws
// std::invalid_argument for a day after nowMs's local day or an invalid day, db::DbError when it
// cannot be written.
db::DayClose closeDay(DatabaseHelper& store, const DayCloseInput& in, std::int64_t nowMs);

// The closes of days from..to, either open, by number.
QList<db::DayClose> dayCloses(DatabaseHelper& store, const std::optional<QDate>& from = std::nullopt,
                              const std::optional<QDate>& to = std::nullopt);

// One cashier's line of a close, read back from its stored form.
struct ClosedCashier {
    QString name;
    std::int64_t sales = 0, items = 0, voids = 0;
    double totalUsd = 0, cashUsd = 0;
};
QString cashiersJson(const QList<CashierCashup>& cashiers);
QList<ClosedCashier> parseCashiers(const QString& json);

// The close's slip: "Day close No. N" first (then "COPY" when printed again), the database's
// identity with the number, the figures per currency, by cashier, and the fingerprint line.
std::vector<CashupLine> dayCloseLines(const db::DayClose& close, const QString& businessName,
                                      std::int32_t identity, const QDateTime& printedAt,
                                      bool copy);
QString dayCloseSlipText(const db::DayClose& close, const QString& businessName,
                         std::int32_t identity, const QDateTime& printedAt, bool copy);

// "No. 3  2026-03-10  18:04  Tendai  USD 10.00/9.50  ZAR 92.50/not counted ...": expected and
// counted per currency, for the command line's list.
QString dayCloseRow(const db::DayClose& close);

}  // namespace kestrava
