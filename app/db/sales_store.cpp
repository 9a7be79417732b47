// The store's sales: storing a line on the hash chain, the listings, sync marks and voids.
// Part of DatabaseHelper, kept apart by area.
#include "app/db/database_helper.h"
#include "app/db/counter/return_lines.h"
#include "app/db/sale_rows.h"
#include "app/db/schema.h"
#include "app/db/unsynced_sales.h"
#include "app/db/void_journal.h"
#include "app/utils/crypto.h"
#include "app/utils/ledger/ledger_format.h"

#include <QUuid>

namespace kestrava {

using db::Connection;
using db::Statement;

namespace {

// Steps the statement to its end and appends one SaleRecord per row. A statement with no rows
// gives an empty list.
QList<SaleRecord> readSales(Statement& s) {
    QList<SaleRecord> result;
    while (s.step()) result.append(db::readSaleRow(s));
    return result;
}

}  // namespace

// Stores one sale line and chains it. Its prev_hash is the SHA-256 hex of the tip's anchor
// followed by this line's chain text, and the first line of an empty table gets NULL. For lines A
// then B, B.prev_hash is sha256Hex(sha256Hex(textA) + textB); a third line C gets
// sha256Hex(B.prev_hash + textC). Returns the new rowid.
std::int64_t DatabaseHelper::insertSale(const SaleRecord& record) {
    // A negative zero would be hashed as "-0.0" but stored by SQLite as 0.0, and the line could
    // never be checked again: store and hash it as 0.0.
    SaleRecord r = record;
    if (r.rateAtSale == 0.0) r.rateAtSale = 0.0;
    if (r.totalUsdEquiv == 0.0) r.totalUsdEquiv = 0.0;
    // Built first: a non-finite amount fails here, before anything is read or written.
    const QByteArray text =
        db::saleChainText(r.productId, r.qty, r.currencyUsed, r.rateAtSale, r.totalUsdEquiv,
                          r.ecocashCode, r.timestamp, r.cashierId, r.synced);
    std::lock_guard lock(mutex_);
    auto& conn = database();
    // A line stored already voided arrived so from the other device: its void is journaled
    // here, at import, in the same transaction as the line.
    std::optional<Transaction> tx;
    if (r.voided) tx.emplace(*this);

    // Inside a write transaction no other connection can commit, so what this connection
    // remembers of the chain's tip holds if nobody committed or changed a row since it wrote it.
    const bool writing = savepointDepth_ > 0 && !readSnapshotOpen_;
    // data_version changes when another connection commits, and total_changes64 counts this
    // connection's own writes. The cached tip is used only while both still equal what was
    // recorded after the last insert.
    std::int64_t version = 0;
    {
        auto v = conn.cached("PRAGMA data_version");
        v.step();
        version = v.int64(0);
    }
    ChainTip tip;
    if (writing && chainTip_ && chainTip_->dataVersion == version &&
        chainTip_->changes == sqlite3_total_changes64(conn.handle())) {
        tip = *chainTip_;
    } else {
        // The latest line; among lines stamped alike, the one stored last.
        auto last = conn.cached(
            "SELECT prev_hash, product_id, qty, currency_used, rate_at_sale, total_usd_equiv, "
            "ecocash_code, timestamp, cashier_id, synced FROM sales "
            "ORDER BY timestamp DESC, rowid DESC LIMIT 1");
        // A table with no rows leaves tip.empty set, so the new line gets no prev_hash.
        if (last.step()) {
            tip.empty = false;
            tip.timestamp = last.int64(7);
            // A line's anchor is its prev_hash. For a line with none it is the hash of its own
            // chain text, the same value stored for the tip when a chain starts below.
            if (!last.isNull(0)) {
                tip.anchor = last.text(0).toUtf8();
            } else {
                tip.anchor =
                    sha256Hex(db::saleChainText(last.int64(1), last.int64(2), last.text(3),
                                                last.real(4), last.real(5), last.text(6),
                                                last.int64(7), last.int64(8), last.int64(9) == 1))
                        .toLatin1();
            }
        }
    }
    std::optional<QString> prevHash;
    if (!tip.empty) prevHash = sha256Hex(tip.anchor + text);

    // A record without a UUID gets a fresh one, written without braces.
    const QString uuid = r.saleUuid.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces));
    auto s = conn.cached("INSERT INTO sales (" KESTRAVA_SALE_COLUMNS
                         ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, uuid)
        .bind(2, r.productId)
        .bind(3, r.qty)
        .bind(4, r.currencyUsed)
        .bind(5, r.rateAtSale)
        .bind(6, r.totalUsdEquiv)
        .bind(7, r.ecocashCode)
        .bind(8, r.timestamp)
        .bind(9, r.cashierId)
        .bind(10, prevHash)
        .bind(11, r.synced ? 1 : 0)
        .bind(12, r.voided ? 1 : 0)
        .bind(13, r.voidReason)
        .bind(14, r.voidedAt)
        .bind(15, r.saleGroupId)
        .run();
    // Read before appendVoidEvent inserts its journal row, which would move the last inserted
    // rowid.
    const std::int64_t rowId = conn.lastInsertRowId();
    if (tx) {
        db::appendVoidEvent(conn, uuid, QString::fromLatin1(db::kVoidedByImport), QString(), now());
        tx->commit();
    }
    // The new line is the latest unless it is stamped before the tip (an imported line).
    if (tip.empty || r.timestamp >= tip.timestamp) {
        tip.empty = false;
        tip.timestamp = r.timestamp;
        tip.anchor = prevHash ? prevHash->toLatin1() : sha256Hex(text).toLatin1();
    }
    // Taken after the write, so the next insert on this connection finds them unchanged unless
    // another writer came in between.
    tip.dataVersion = version;
    tip.changes = sqlite3_total_changes64(conn.handle());
    chainTip_ = tip;
    return rowId;
}

// Returns the 100 most recent lines, newest first, optionally only one cashier's. Ties on
// timestamp go by rowid, the same order used to pick the chain tip.
QList<SaleRecord> DatabaseHelper::getSales(std::optional<std::int64_t> cashierId) {
    std::lock_guard lock(mutex_);
    if (cashierId) {
        auto s = database().cached("SELECT " KESTRAVA_SALE_COLUMNS
                                   " FROM sales WHERE cashier_id = ? "
                                   "ORDER BY timestamp DESC, rowid DESC LIMIT 100");
        s.bind(1, *cashierId);
        return readSales(s);
    }
    auto s = database().cached("SELECT " KESTRAVA_SALE_COLUMNS
                               " FROM sales ORDER BY timestamp DESC, rowid DESC LIMIT 100");
    return readSales(s);
}

// Returns lines stamped in the half-open range [fromMs, toMs), oldest first. A line at exactly
// toMs belongs to the next range.
QList<SaleRecord> DatabaseHelper::getSalesBetween(std::int64_t fromMs, std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT " KESTRAVA_SALE_COLUMNS
                               " FROM sales WHERE timestamp >= ? AND timestamp < ? "
                               "ORDER BY timestamp ASC, rowid ASC");
    s.bind(1, fromMs).bind(2, toMs);
    return readSales(s);
}

// Same range and order as getSalesBetween, keeping only lines whose flag is 1.
QList<SaleRecord> DatabaseHelper::getVoidedSalesBetween(std::int64_t fromMs, std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT " KESTRAVA_SALE_COLUMNS
        " FROM sales WHERE timestamp >= ? AND timestamp < ? AND " KESTRAVA_SALE_VOIDED
        " ORDER BY timestamp ASC, rowid ASC");
    s.bind(1, fromMs).bind(2, toMs);
    return readSales(s);
}

// Returns every line whose synced flag is 0, in no stated order.
QList<SaleRecord> DatabaseHelper::getUnsyncedSales() {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT " KESTRAVA_SALE_COLUMNS " FROM sales WHERE synced = 0");
    return readSales(s);
}

// Reads the unsynced lines through a read snapshot and hands each one to onSale as it is stepped,
// without building a list. onSale runs while the statement is still open.
void forEachUnsyncedSale(DatabaseHelper& store,
                         const std::function<void(const SaleRecord&)>& onSale) {
    DatabaseHelper::ReadSnapshot snapshot(store);
    auto s = snapshot.connection().prepare("SELECT " KESTRAVA_SALE_COLUMNS
                                           " FROM sales WHERE synced = 0");
    while (s.step()) onSale(db::readSaleRow(s));
}

// Sets synced for each UUID in one transaction, resetting the statement before each run so it can
// be bound again. An unknown UUID updates no row.
void DatabaseHelper::markSalesSynced(const QStringList& saleUuids) {
    Transaction tx(*this);
    auto s = conn_.cached("UPDATE sales SET synced = 1 WHERE sale_uuid = ?");
    for (const QString& uuid : saleUuids) {
        s.reset();
        s.bind(1, uuid).run();
    }
    tx.commit();
}

// Voids one line: marks it, journals the void, puts its quantity back into stock and, for a credit
// line in a group, adds a void entry to the customer's credit. An unknown or already voided line
// returns before any write and before commit.
void DatabaseHelper::voidSale(const QString& saleUuid, const QString& reason, const VoidBy& by) {
    Transaction tx(*this);
    auto& conn = conn_;
    auto line = conn.cached(
        "SELECT product_id, qty, ecocash_code, sale_group_id, voided, total_usd_equiv, "
        "currency_used, rate_at_sale FROM sales WHERE sale_uuid = ?");
    line.bind(1, saleUuid);
    if (!line.step() || line.int64(4) == 1) return;
    const std::int64_t productId = line.int64(0);
    const std::int64_t qty = line.int64(1);
    const QString code = line.text(2);
    const std::optional<QString> group = line.optText(3);
    const double total = line.real(5);
    const QString currency = line.text(6);
    const double rate = line.real(7);
    // Ends the read before the checks and updates run on the same connection.
    line.reset();
    // A return line, or a line with returns, is refused with the reason (db::VoidRefused).
    db::checkVoidAllowed(conn, saleUuid, qty);

    // voided_at and the credit entry carry the caller's time when one is given. The journal entry
    // here takes now().
    const std::int64_t at = by.at.value_or(now());
    conn.cached("UPDATE sales SET voided = 1, void_reason = ?, voided_at = ? WHERE sale_uuid = ?")
        .bind(1, reason)
        .bind(2, at)
        .bind(3, saleUuid)
        .run();
    db::appendVoidEvent(conn, saleUuid, by.name, by.approvedBy, now());
    // Adds qty back to stock: a line of 3 raises stock from 10 to 13.
    conn.cached("UPDATE products SET qty_stock = qty_stock + ? WHERE id = ?")
        .bind(1, qty)
        .bind(2, productId)
        .run();

    // Only a credit line with a group is reversed. The customer is found through the group's SALE
    // entry; with no such entry, nothing is added to credit.
    if (code == kPaymentCredit && group) {
        std::optional<std::int64_t> customerId;
        {
            auto entry = conn.cached(
                "SELECT customer_id FROM credit_entries WHERE sale_group_id = ? AND type = 'SALE' "
                "LIMIT 1");
            entry.bind(1, *group);
            if (entry.step()) customerId = entry.int64(0);
        }
        if (customerId) {
            QString name = QStringLiteral("item");
            {
                auto product = conn.cached("SELECT name FROM products WHERE id = ?");
                product.bind(1, productId);
                if (product.step()) name = product.text(0);
            }
            // The reversal carries the line's USD total, currency and rate. With product name
            // "Bread" and qty 3 the description reads "Voided: Bread x3"; an unknown product reads
            // as "item".
            insertCreditEntry(CreditEntry{std::nullopt, *customerId, kEntryVoid, total, currency,
                                          rate, QStringLiteral("Voided: %1 x%2").arg(name).arg(qty),
                                          group, std::nullopt, std::nullopt, at});
        }
    }
    tx.commit();
}

}  // namespace kestrava
