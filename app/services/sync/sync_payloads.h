#pragma once

#include "app/models/product.h"
#include "app/models/sale_record.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <vector>

namespace kestrava {

// The three payloads in their exact compact form (shared with the other device).
QByteArray salesPayloadJson(const QList<SaleRecord>& sales);
QByteArray patchPayloadJson(const QList<Product>& products, const QList<ExchangeRate>& rates);
QByteArray ackPayloadJson(const QStringList& saleUuids);
// One element of the sales payload's array, for writing the payload a sale at a time.
QByteArray saleObjectJson(const SaleRecord& sale);

// The text is not JSON, not a JSON object, or nested deeper than any payload is.
class SyncPayloadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A decoded payload, recognised by its keys: "products" and "rates" -> patch, else "sales" ->
// sales, else "acked_sale_uuids" -> ack.
struct SyncPayload {
    enum class Kind { Patch, Sales, Ack, Unrecognized };
    Kind kind = Kind::Unrecognized;

    // Patch: false when any product or rate is malformed (or a list is not an array).
    bool patchValid = true;
    QList<Product> products;
    QList<ExchangeRate> rates;

    // Sales: whether "sales" is present and whether it holds an array (null counts as an
    // empty array only where the caller allows it).
    bool hasSales = false;
    bool salesIsArray = false;
    bool salesIsNull = false;
    // One per element of the array; none for an element that is not a well-formed sale.
    std::vector<std::optional<SaleRecord>> sales;

    QStringList ackUuids;
};

// Containers inside containers a payload may have: the object, its list, an element.
inline constexpr int kMaxSyncPayloadDepth = 3;

// Reads a payload. Throws SyncPayloadError. A value nested deeper than kMaxSyncPayloadDepth is
// refused as it is met, before anything is built from it.
SyncPayload parseSyncPayload(const QByteArray& utf8);

// The same from a stream, handing each element of the top-level "sales" array to onSale as
// soon as it is complete (none for an element that is not a well-formed sale) instead of
// keeping it: memory stays flat whatever the number of sales. payload.sales stays empty.
using SaleSink = std::function<void(std::optional<SaleRecord>&&)>;
SyncPayload parseSyncPayload(std::istream& in, const SaleSink& onSale);

}  // namespace kestrava
