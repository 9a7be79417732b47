#pragma once

#include "app/db/database_helper.h"
#include "app/models/stocktake.h"

#include <QList>
#include <QPair>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrava {

// The stocktakes of this device, in the program's own tables stocktakes and stocktake_lines,
// through the store's connection, lock and transactions. Refusals raise StocktakeRefused.
class StocktakeStore {
  public:
    // `clock` stamps counts and records; the platform's clock when none is given.
    explicit StocktakeStore(DatabaseHelper& store, std::function<std::int64_t()> clock = {});

    std::optional<Stocktake> openCount();
    std::optional<Stocktake> count(std::int64_t id);
    // Starts the one open count, of the given products (none given: every product).
    Stocktake start(const QString& by, bool blind, const QList<std::int64_t>& productIds = {});
    // A count's products in name order. While it is open, names and prices are the products'
    // own now, and a product not counted yet expects its stock now.
    QList<StocktakeLine> lines(std::int64_t stocktakeId);
    // Sets a product's count (none: back to not counted), and its expected stock to the stock
    // now. Answers the line as it is then.
    StocktakeLine setCount(std::int64_t stocktakeId, std::int64_t productId,
                           std::optional<std::int64_t> counted);
    // One more of the product (a scan), likewise.
    StocktakeLine addOne(std::int64_t stocktakeId, std::int64_t productId);
    void setBlind(std::int64_t stocktakeId, bool blind);
    // Drops an open count and what was counted in it.
    void discard(std::int64_t stocktakeId);
    // In one transaction: adds each counted product's variance to its stock as it is now, and
    // keeps the count as a record (who, when, and per product its name and prices now).
    // Products deleted since are left out of the record.
    void apply(std::int64_t stocktakeId, const QString& by);
    // Counts a list at once and applies it, in one transaction: the expected stock is the stock
    // now. Counts are product id -> units. Answers the record's id. Refused while a count is
    // open, so that no shelf is counted twice.
    std::int64_t applyAtOnce(const QString& by,
                             const QList<QPair<std::int64_t, std::int64_t>>& counts);
    // Applied counts, latest first, with their totals.
    QList<StocktakeSummary> applied();
    // The counts applied with fromMs <= applied_at < toMs.
    StockAdjustments adjustmentsBetween(std::int64_t fromMs, std::int64_t toMs);
    // Noted by the stock patch import, inside its transaction.
    void recordStockPatchImport();
    std::optional<std::int64_t> lastStockPatchImportAt();

  private:
    DatabaseHelper& store_;
    std::function<std::int64_t()> clock_;
};

}  // namespace kestrava
