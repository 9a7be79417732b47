#pragma once

#include "app/services/counter/returns.h"
#include "app/services/printing/receipt_service.h"

#include <QMap>

namespace kestrava {

class DatabaseHelper;

// The receipt of a return: marked "RETURN" with the original sale's time, the items that came
// back at what each paid back, the refund as the total, paid back the way the return was made.
ReceiptInputs returnReceiptInputs(const ReturnResult& result, const SaleRecord& original,
                                  const QMap<std::int64_t, QString>& productNames,
                                  const QString& cashierName);
// The same with the names read from the store.
ReceiptInputs returnReceiptInputs(DatabaseHelper& store, const ReturnResult& result,
                                  const SaleRecord& original);

}  // namespace kestrava
