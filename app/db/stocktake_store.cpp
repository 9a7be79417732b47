// The stocktakes: open counts, their application to the stock and the records they leave, in
// the program's own tables stocktakes and stocktake_lines.
#include "app/db/stocktake_store.h"

#include "app/platform/platform.h"

namespace kestrava {

using db::Connection;
using db::Statement;

namespace {

// The stocktake columns in the order readStocktake reads them, indexes 0 to 5; applied() relies on
// the same order when it reads the totals from index 6.
#define STOCKTAKE_COLUMNS "id, started_at, started_by, blind, applied_at, applied_by"

// While a count is open its names and prices follow the catalogue, and a product not counted
// expects its stock now; an applied count reads only what it recorded.
#define STOCKTAKE_LINE_SELECT                                                                 \
    "SELECT l.product_id, COALESCE(p.name, l.name), "                                         \
    "CASE WHEN p.id IS NULL THEN l.barcode ELSE p.barcode END, l.counted, "                   \
    "CASE WHEN l.counted IS NULL AND p.id IS NOT NULL THEN p.qty_stock "                      \
    "ELSE COALESCE(l.expected, 0) END, "                                                      \
    "CASE WHEN s.applied_at IS NULL THEN p.cost_price_usd ELSE l.cost_price_usd END, "        \
    "CASE WHEN s.applied_at IS NULL THEN COALESCE(p.retail_price_usd, 0) "                    \
    "ELSE COALESCE(l.retail_price_usd, 0) END "                                               \
    "FROM stocktake_lines l JOIN stocktakes s ON s.id = l.stocktake_id "                      \
    "LEFT JOIN products p ON p.id = l.product_id AND s.applied_at IS NULL "

// The totals of a count's lines (alias l), in the order readTotals takes them from `at`.
#define STOCKTAKE_TOTALS                                                                      \
    "COALESCE(SUM(l.counted IS NOT NULL), 0), "                                               \
    "COALESCE(SUM(l.product_id IS NOT NULL AND l.counted IS NULL), 0), "          \
    "COALESCE(SUM(CASE WHEN l.counted < l.expected THEN l.expected - l.counted END), 0), "    \
    "COALESCE(SUM(CASE WHEN l.counted > l.expected THEN l.counted - l.expected END), 0), "    \
    "COALESCE(SUM(CASE WHEN l.counted < l.expected "                                          \
    "THEN (l.expected - l.counted) * l.cost_price_usd END), 0.0), "                           \
    "COALESCE(SUM(CASE WHEN l.counted > l.expected "                                          \
    "THEN (l.counted - l.expected) * l.cost_price_usd END), 0.0), "                           \
    "COALESCE(SUM(CASE WHEN l.counted < l.expected "                                          \
    "THEN (l.expected - l.counted) * l.retail_price_usd END), 0.0), "                         \
    "COALESCE(SUM(CASE WHEN l.counted > l.expected "                                          \
    "THEN (l.counted - l.expected) * l.retail_price_usd END), 0.0), "                         \
    "COALESCE(SUM(l.counted <> l.expected AND l.cost_price_usd IS NULL), 0)"

constexpr const char* kAppliedRefusal = "This count has been applied: it can be read, not changed.";

// Maps one row of STOCKTAKE_COLUMNS; a NULL applied_at gives an empty appliedAtMs, which is how an
// open count is told apart.
Stocktake readStocktake(const Statement& s) {
    Stocktake t;
    t.id = s.int64(0);
    t.startedAtMs = s.int64(1);
    t.startedBy = s.text(2);
    t.blind = s.int64(3) != 0;
    t.appliedAtMs = s.optInt64(4);
    t.appliedBy = s.text(5);
    return t;
}

// Maps one row of STOCKTAKE_LINE_SELECT by position: product, name, barcode, counted, expected,
// cost, retail.
StocktakeLine readLine(const Statement& s) {
    StocktakeLine l;
    l.productId = s.int64(0);
    l.name = s.text(1);
    l.barcode = s.optText(2);
    l.counted = s.optInt64(3);
    l.expected = s.int64(4);
    l.costPriceUsd = s.optReal(5);
    l.retailPriceUsd = s.real(6);
    return l;
}

// Reads the nine STOCKTAKE_TOTALS columns starting at `at`. Uncounted lines compare as NULL, so
// they add nothing to missing or found. A variance with no cost adds nothing to the cost sums and
// is counted in withoutCost instead.
StocktakeTotals readTotals(const Statement& s, int at) {
    StocktakeTotals t;
    t.countedProducts = s.int64(at);
    t.notCounted = s.int64(at + 1);
    t.missingUnits = s.int64(at + 2);
    t.foundUnits = s.int64(at + 3);
    t.missingAtCost = s.real(at + 4);
    t.foundAtCost = s.real(at + 5);
    t.missingAtRetail = s.real(at + 6);
    t.foundAtRetail = s.real(at + 7);
    t.withoutCost = s.int64(at + 8);
    return t;
}

// The cached statement is stepped once; per Statement's contract it resets when `s` goes out of
// scope, so the next call can rebind it.
std::optional<Stocktake> findStocktake(Connection& conn, std::int64_t id) {
    auto s = conn.cached("SELECT " STOCKTAKE_COLUMNS " FROM stocktakes WHERE id = ?");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readStocktake(s);
}

// The count, which must be open.
Stocktake openOne(Connection& conn, std::int64_t id) {
    // Refuses a missing count and an applied one with different messages. It is checked inside the
    // caller's transaction before any write, so nothing is written to a record.
    const auto t = findStocktake(conn, id);
    if (!t) throw StocktakeRefused("That count no longer exists.");
    if (t->applied()) throw StocktakeRefused(kAppliedRefusal);
    return *t;
}

// Re-reads the line after a write in the same transaction, so the caller gets the current
// catalogue name and prices and the new count.
StocktakeLine lineOf(Connection& conn, std::int64_t id, std::int64_t productId) {
    auto s = conn.cached(STOCKTAKE_LINE_SELECT "WHERE l.stocktake_id = ? AND l.product_id = ?");
    s.bind(1, id).bind(2, productId);
    if (!s.step()) throw StocktakeRefused("That product is not in this count.");
    return readLine(s);
}

// Writes a product's count (one more of it with `addOne`) with its expected stock now;
// refused for a product gone from the catalogue (nothing could be applied to it).
void writeCount(Connection& conn, std::int64_t id, std::int64_t productId, bool addOne,
                std::optional<std::int64_t> counted, std::int64_t now) {
    // The product must still exist; its stock now becomes the line's expected value. This check
    // runs before the negative-count check, so a deleted product reports the catalogue message.
    auto stock = conn.cached("SELECT qty_stock FROM products WHERE id = ?");
    stock.bind(1, productId);
    if (!stock.step()) throw StocktakeRefused("That product is no longer in the catalogue.");
    const std::int64_t expected = stock.int64(0);
    // Ends the read on this cached statement before the update runs on the same connection.
    stock.reset();
    if (counted && *counted < 0) throw StocktakeRefused("A count cannot be below zero.");
    // The statement cache keys on the text's address: both forms are literals.
    auto s = addOne ? conn.cached("UPDATE stocktake_lines SET counted = COALESCE(counted, 0) + 1, "
                                  "expected = ?1, counted_at = ?2 WHERE stocktake_id = ?3 AND "
                                  "product_id = ?4")
                    : conn.cached("UPDATE stocktake_lines SET counted = ?5, expected = CASE WHEN "
                                  "?5 IS NULL THEN NULL ELSE ?1 END, counted_at = ?2 WHERE "
                                  "stocktake_id = ?3 AND product_id = ?4");
    // The set form also binds ?5. A NULL ?5 clears both counted and expected, so the line goes
    // back to uncounted and again expects the stock as it is at read time.
    s.bind(1, expected).bind(2, now).bind(3, id).bind(4, productId);
    if (!addOne) s.bind(5, counted);
    s.run();
    // No row changed means this count has no line for the product, even though the product exists.
    if (sqlite3_changes(conn.handle()) == 0)
        throw StocktakeRefused("That product is not in this count.");
}

// The steps of applying an open count, inside the caller's transaction.
void applyOpen(Connection& conn, std::int64_t id, const QString& by, std::int64_t now) {
    // Drops lines of products deleted since the start first. The stock update and the record below
    // then see only existing products, which is why apply() leaves them out of the record.
    conn.cached("DELETE FROM stocktake_lines WHERE stocktake_id = ? AND product_id NOT IN "
                "(SELECT id FROM products)")
        .bind(1, id)
        .run();
    // Adds counted minus expected to the stock as it is now. The WHERE limits this to counted
    // lines; without it the subquery would give NULL for other products. Example: expected 10,
    // counted 8, stock since sold down to 7 becomes 7 + (8 - 10) = 5.
    conn.cached("UPDATE products SET qty_stock = qty_stock + (SELECT l.counted - l.expected "
                "FROM stocktake_lines l WHERE l.stocktake_id = ?1 AND l.product_id = products.id) "
                "WHERE id IN (SELECT product_id FROM stocktake_lines WHERE stocktake_id = ?1 AND "
                "counted IS NOT NULL)")
        .bind(1, id)
        .run();
    // Records each line's catalogue name, barcode and prices. An uncounted line keeps its stock as
    // its expected value; the update above left that stock unchanged.
    conn.cached("UPDATE stocktake_lines SET "
                "name = (SELECT name FROM products WHERE id = product_id), "
                "barcode = (SELECT barcode FROM products WHERE id = product_id), "
                "cost_price_usd = (SELECT cost_price_usd FROM products WHERE id = product_id), "
                "retail_price_usd = (SELECT retail_price_usd FROM products WHERE id = product_id),"
                " expected = COALESCE(expected, (SELECT qty_stock FROM products "
                "WHERE id = product_id)) WHERE stocktake_id = ?")
        .bind(1, id)
        .run();
    // Setting applied_at last marks the count applied. From then on STOCKTAKE_LINE_SELECT skips
    // the products join and reads only the recorded values.
    conn.cached("UPDATE stocktakes SET applied_at = ?, applied_by = ? WHERE id = ?")
        .bind(1, now)
        .bind(2, by)
        .bind(3, id)
        .run();
}

// The open count with the lowest id. start and applyAtOnce refuse while one exists, so through
// this store there is at most one.
std::optional<Stocktake> findOpen(Connection& conn) {
    auto s = conn.cached("SELECT " STOCKTAKE_COLUMNS
                         " FROM stocktakes WHERE applied_at IS NULL ORDER BY id LIMIT 1");
    if (!s.step()) return std::nullopt;
    return readStocktake(s);
}

}  // namespace

// An empty clock function falls back to clockNowMs.
StocktakeStore::StocktakeStore(DatabaseHelper& store, std::function<std::int64_t()> clock)
    : store_(store), clock_(clock ? std::move(clock) : clockNowMs) {}

std::optional<Stocktake> StocktakeStore::openCount() {
    const DatabaseHelper::ReadSnapshot snapshot(store_);
    return findOpen(snapshot.connection());
}

std::optional<Stocktake> StocktakeStore::count(std::int64_t id) {
    const DatabaseHelper::ReadSnapshot snapshot(store_);
    return findStocktake(snapshot.connection(), id);
}

Stocktake StocktakeStore::start(const QString& by, bool blind,
                                const QList<std::int64_t>& productIds) {
    DatabaseHelper::Transaction tx(store_);
    Connection& conn = store_.database();
    // The check and the insert share one transaction, so no second open count is inserted between
    // them.
    if (findOpen(conn))
        throw StocktakeRefused("A count is already open: finish or discard it first.");
    conn.cached("INSERT INTO stocktakes (started_at, started_by, blind) VALUES (?, ?, ?)")
        .bind(1, clock_())
        .bind(2, by)
        .bind(3, static_cast<std::int64_t>(blind ? 1 : 0))
        .run();
    const std::int64_t id = conn.lastInsertRowId();
    // An empty list takes every product in the catalogue.
    if (productIds.isEmpty()) {
        conn.cached("INSERT INTO stocktake_lines (stocktake_id, product_id, name, barcode) "
                    "SELECT ?, id, name, barcode FROM products")
            .bind(1, id)
            .run();
    } else {
        // An id with no product selects no row and inserts nothing. OR IGNORE drops any row that
        // breaks a constraint of the table.
        auto s = conn.cached("INSERT OR IGNORE INTO stocktake_lines (stocktake_id, product_id, "
                             "name, barcode) SELECT ?, id, name, barcode FROM products WHERE id = ?");
        for (const std::int64_t p : productIds) {
            // Resets the cached statement before rebinding, because run() on the previous id has
            // already stepped it.
            s.reset();
            s.bind(1, id).bind(2, p).run();
        }
    }
    // Dereferenced without a check, since the row was inserted just above in this transaction.
    const Stocktake t = *findStocktake(conn, id);
    tx.commit();
    return t;
}

QList<StocktakeLine> StocktakeStore::lines(std::int64_t stocktakeId) {
    const DatabaseHelper::ReadSnapshot snapshot(store_);
    auto s = snapshot.connection().cached(
        STOCKTAKE_LINE_SELECT "WHERE l.stocktake_id = ? ORDER BY 2 ASC, l.product_id ASC");
    s.bind(1, stocktakeId);
    QList<StocktakeLine> result;
    while (s.step()) result.append(readLine(s));
    return result;
}

StocktakeLine StocktakeStore::setCount(std::int64_t stocktakeId, std::int64_t productId,
                                       std::optional<std::int64_t> counted) {
    DatabaseHelper::Transaction tx(store_);
    Connection& conn = store_.database();
    openOne(conn, stocktakeId);
    writeCount(conn, stocktakeId, productId, false, counted, clock_());
    StocktakeLine line = lineOf(conn, stocktakeId, productId);
    tx.commit();
    return line;
}

StocktakeLine StocktakeStore::addOne(std::int64_t stocktakeId, std::int64_t productId) {
    DatabaseHelper::Transaction tx(store_);
    Connection& conn = store_.database();
    openOne(conn, stocktakeId);
    writeCount(conn, stocktakeId, productId, true, std::nullopt, clock_());
    StocktakeLine line = lineOf(conn, stocktakeId, productId);
    tx.commit();
    return line;
}

void StocktakeStore::setBlind(std::int64_t stocktakeId, bool blind) {
    DatabaseHelper::Transaction tx(store_);
    Connection& conn = store_.database();
    openOne(conn, stocktakeId);
    conn.cached("UPDATE stocktakes SET blind = ? WHERE id = ?")
        .bind(1, static_cast<std::int64_t>(blind ? 1 : 0))
        .bind(2, stocktakeId)
        .run();
    tx.commit();
}

void StocktakeStore::discard(std::int64_t stocktakeId) {
    DatabaseHelper::Transaction tx(store_);
    Connection& conn = store_.database();
    openOne(conn, stocktakeId);
    // Lines are deleted before the count they belong to.
    conn.cached("DELETE FROM stocktake_lines WHERE stocktake_id = ?").bind(1, stocktakeId).run();
    conn.cached("DELETE FROM stocktakes WHERE id = ?").bind(1, stocktakeId).run();
    tx.commit();
}

void StocktakeStore::apply(std::int64_t stocktakeId, const QString& by) {
    DatabaseHelper::Transaction tx(store_);
    Connection& conn = store_.database();
    openOne(conn, stocktakeId);
    applyOpen(conn, stocktakeId, by, clock_());
    tx.commit();
}

std::int64_t StocktakeStore::applyAtOnce(const QString& by,
                                         const QList<QPair<std::int64_t, std::int64_t>>& counts) {
    DatabaseHelper::Transaction tx(store_);
    Connection& conn = store_.database();
    if (findOpen(conn))
        throw StocktakeRefused(
            "A count is open in the window: apply or discard it there first, so that no shelf "
            "is counted twice.");
    // One timestamp stamps the start, every line's count and the application, so the record's
    // started_at and applied_at are equal.
    const std::int64_t at = clock_();
    // A count made this way is never blind.
    conn.cached("INSERT INTO stocktakes (started_at, started_by, blind) VALUES (?, ?, 0)")
        .bind(1, at)
        .bind(2, by)
        .run();
    const std::int64_t id = conn.lastInsertRowId();
    auto line = conn.cached("INSERT INTO stocktake_lines (stocktake_id, product_id, name, barcode)"
                            " SELECT ?, id, name, barcode FROM products WHERE id = ?");
    // Each pair adds its line and then writes its units. An unknown product id inserts no line,
    // and writeCount refuses it; a negative unit count is refused too. Either refusal leaves the
    // function before commit.
    for (const auto& [productId, units] : counts) {
        line.reset();
        line.bind(1, id).bind(2, productId).run();
        writeCount(conn, id, productId, false, units, at);
    }
    applyOpen(conn, id, by, at);
    tx.commit();
    return id;
}

QList<StocktakeSummary> StocktakeStore::applied() {
    const DatabaseHelper::ReadSnapshot snapshot(store_);
    auto s = snapshot.connection().cached(
        "SELECT s.id, s.started_at, s.started_by, s.blind, s.applied_at, s.applied_by, "
        STOCKTAKE_TOTALS " FROM stocktakes s LEFT JOIN stocktake_lines l "
        "ON l.stocktake_id = s.id WHERE s.applied_at IS NOT NULL GROUP BY s.id "
        "ORDER BY s.applied_at DESC, s.id DESC");
    QList<StocktakeSummary> result;
    while (s.step()) result.append({readStocktake(s), readTotals(s, 6)});
    return result;
}

StockAdjustments StocktakeStore::adjustmentsBetween(std::int64_t fromMs, std::int64_t toMs) {
    const DatabaseHelper::ReadSnapshot snapshot(store_);
    // The count of applications comes from a subquery, so counts with no lines are still counted.
    // The range is half-open: fromMs 100 and toMs 200 take 100 through 199.
    auto s = snapshot.connection().cached(
        "SELECT (SELECT COUNT(*) FROM stocktakes WHERE applied_at >= ?1 AND applied_at < ?2), "
        STOCKTAKE_TOTALS " FROM stocktake_lines l JOIN stocktakes s ON s.id = l.stocktake_id "
        "WHERE s.applied_at >= ?1 AND s.applied_at < ?2");
    s.bind(1, fromMs).bind(2, toMs);
    StockAdjustments a;
    // An aggregate with no GROUP BY returns a row even when nothing matched, and the totals are
    // then zero. The check only guards the read.
    if (s.step()) {
        a.counts = s.int64(0);
        a.totals = readTotals(s, 1);
    }
    return a;
}

void StocktakeStore::recordStockPatchImport() {
    DatabaseHelper::Transaction tx(store_);
    store_.database()
        .cached("INSERT INTO stock_patch_imports (imported_at) VALUES (?)")
        .bind(1, clock_())
        .run();
    tx.commit();
}

std::optional<std::int64_t> StocktakeStore::lastStockPatchImportAt() {
    const DatabaseHelper::ReadSnapshot snapshot(store_);
    auto s = snapshot.connection().cached("SELECT MAX(imported_at) FROM stock_patch_imports");
    // MAX returns one row, NULL when there have been no imports, and optInt64 turns that into no
    // value.
    if (!s.step()) return std::nullopt;
    return s.optInt64(0);
}

#undef STOCKTAKE_COLUMNS
#undef STOCKTAKE_LINE_SELECT
#undef STOCKTAKE_TOTALS

}  // namespace kestrava
