#pragma once

#include "app/models/product.h"
#include "app/models/sale_record.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace kestrava {

// The three payloads in their exact compact form (shared with the other device).
QByteArray salesPayloadJson(const QList<SaleRecord>& sales);
QByteArray patchPayloadJson(const QList<Product>& products, const QList<ExchangeRate>& rates);
QByteArray ackPayloadJson(const QStringList& saleUuids);

// The text is not JSON, or not a JSON object.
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

// Reads a payload. Sale elements are converted while parsing and not kept as JSON, so a large
// sales file costs little more memory than its records. Throws SyncPayloadError.
SyncPayload parseSyncPayload(const QByteArray& utf8);

}  // namespace kestrava
