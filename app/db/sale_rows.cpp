/*
 * Turns the current row of a statement that selected KESTRAVA_SALE_COLUMNS into a SaleRecord,
 * reading each column by its position in that list.
 */
#include "app/db/sale_rows.h"

#include <QLatin1StringView>

namespace kestrava::db {

namespace {

// Currency and payment codes repeat on every line: share one string for each instead of
// decoding a fresh copy per row.
QString sharedCode(const Statement& s, int col) {
    // A code is matched by length first, then byte for byte. A column holding "USD" returns the
    // shared known[0]. Any other value, including a NULL with no bytes, falls through to s.text.
    static const QString known[] = {QStringLiteral("USD"), QStringLiteral("ZAR"),
                                    QStringLiteral("ZiG"), QStringLiteral("CASH"),
                                    QStringLiteral("CREDIT")};
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s.handle(), col));
    const int len = sqlite3_column_bytes(s.handle(), col);
    for (const QString& code : known)
        if (code.size() == len && bytes && QLatin1StringView(bytes, len) == code) return code;
    return s.text(col);
}

}  // namespace

SaleRecord readSaleRow(const Statement& s) {
    SaleRecord r;
    r.saleUuid = s.optText(0);
    r.productId = s.int64(1);
    r.qty = s.int64(2);
    r.currencyUsed = sharedCode(s, 3);
    r.rateAtSale = s.real(4);
    r.totalUsdEquiv = s.real(5);
    r.ecocashCode = sharedCode(s, 6);
    r.timestamp = s.int64(7);
    r.cashierId = s.int64(8);
    r.prevHash = s.optText(9);
    // isNull is checked first, so a NULL flag reads as false and never reaches int64.
    r.synced = !s.isNull(10) && s.int64(10) == 1;
    r.voided = !s.isNull(11) && s.int64(11) == 1;
    r.voidReason = s.optText(12);
    r.voidedAt = s.optInt64(13);
    r.saleGroupId = s.optText(14);
    return r;
}

}  // namespace kestrava::db
