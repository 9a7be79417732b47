#pragma once

#include "app/models/sale_record.h"
#include "app/services/printing/receipt_service.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>

namespace kestrava {

class DatabaseHelper;

// The receipt of a stored checkout, rebuilt from its sale lines (in stored order): each item at
// the price it was sold for (its stored dollar total over its quantity), voided items marked,
// and the checkout's charge as it stands now, with its rate and its US-dollar total. Cash
// received and change were never stored, so a reprint has neither.
ReceiptInputs reprintInputs(const QList<SaleRecord>& rows,
                            const QMap<std::int64_t, QString>& productNames,
                            const QString& cashierName, const QString& creditCustomer,
                            const QDateTime& reprintedAt);

// The same with the lines and names read from the store: every line of the checkout of
// `rows` in the order the till added them, the product names, the seller and the credit
// customer of the checkout's credit entry.
ReceiptInputs reprintInputs(DatabaseHelper& store, const QList<SaleRecord>& rows,
                            const QDateTime& reprintedAt);

}  // namespace kestrava
