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

// The receipt of a stored checkout, rebuilt from its sale lines: each item at the price it was
// sold for (its stored dollar total over its quantity), the total in the sale's currency at the
// stored rate over the items not voided, voided items marked. Cash received and change were
// never stored, so a reprint has neither.
ReceiptInputs reprintInputs(const QList<SaleRecord>& rows,
                            const QMap<std::int64_t, QString>& productNames,
                            const QString& cashierName, const QString& creditCustomer,
                            const QDateTime& reprintedAt);

// The same with the names read from the store (product, seller, and the credit customer of
// the checkout's credit entry).
ReceiptInputs reprintInputs(DatabaseHelper& store, const QList<SaleRecord>& rows,
                            const QDateTime& reprintedAt);

}  // namespace kestrava
