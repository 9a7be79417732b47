/*
 * Runs sync between devices. It exports the unsynced sales, the catalogue with rates, or an
 * acknowledgement list as sealed files in the sync folder, and it imports such files. Exports go
 * through exportStreamed, which feeds a SealedWriter into a QSaveFile that is committed only when
 * complete. Sales read from a device stream through SealedReader into parseSyncPayload, and
 * SaleAdder adds each one inside a single transaction under a reduced page cache. importFileBytes
 * instead opens the whole file in memory and dispatches on the payload kind. Both import paths
 * check the tables for damage before writing, and markSynced records the time in the preferences.
 */
#include "app/services/sync_service.h"
#include "app/db/database_files.h"

#include "app/db/database_helper.h"
#include "app/platform/preferences.h"

#include "app/services/sync_stream.h"

#include <QBuffer>
#include <QDir>
#include <QSaveFile>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <istream>
#include <set>

namespace kestrava {

namespace {

// SaleAdder compares the rowid found here with the highest rowid that existed before the import.
constexpr const char* kSaleRowSql = "SELECT rowid FROM sales WHERE sale_uuid = ?";

// The user hears once per run that the key will not outlive it.
std::atomic<bool> toldKeyNotKept{false};

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// A database error ends an import with this sentence plus the error's own text.
QString dbFailure(const std::exception& e) {
    return QStringLiteral("Nothing was imported: the database reported an error (%1).")
        .arg(QString::fromUtf8(e.what()));
}

// Why a save failed, in words for the shop: a full disk said plainly, otherwise the system's
// own words.
QString saveFailureReason(const QFileDevice& file) {
    const QString said = file.errorString();
    // Looks for the system's wording of ENOSPC and EDQUOT inside the device's message, ignoring
    // case.
    for (const int code : {ENOSPC, EDQUOT})
        if (said.contains(QString::fromLocal8Bit(std::strerror(code)), Qt::CaseInsensitive))
            return QStringLiteral("the disk is full");
    // An empty or generic message is replaced by the two likely causes.
    if (said.isEmpty() || said == QLatin1String("Unknown error"))
        return QStringLiteral("the disk may be full, or the folder cannot be written to");
    return said;
}

constexpr int kImportCacheKiB = 16 * 1024;

// Holds the connection's page cache to `kib` and gives the pages back afterwards.
class CacheLimit {
public:
    // Reads the current setting so the destructor can restore it; a negative cache_size is in KiB,
    // so 16384 means 16 MiB.
    CacheLimit(DatabaseHelper& store, int kib) : conn_(store.database()) {
        auto size = conn_.prepare("PRAGMA cache_size");
        size.step();
        old_ = size.int64(0);
        size.reset();
        conn_.exec(QByteArray("PRAGMA cache_size = -" + QByteArray::number(kib)).constData());
    }
    // Uses raw sqlite3_exec with no error check, so the destructor cannot throw; releasing memory
    // hands the unused cached pages back.
    ~CacheLimit() {
        const QByteArray restore =
            "PRAGMA cache_size = " + QByteArray::number(static_cast<qlonglong>(old_));
        sqlite3_exec(conn_.handle(), restore.constData(), nullptr, nullptr, nullptr);
        sqlite3_db_release_memory(conn_.handle());
    }
    CacheLimit(const CacheLimit&) = delete;
    CacheLimit& operator=(const CacheLimit&) = delete;

private:
    db::Connection& conn_;
    std::int64_t old_ = 0;
};

// Adds the sales of one file, one element at a time, inside the caller's transaction. What it
// keeps grows with the file only on disk: sales it added are recognised by their row, sales
// already here by a temporary table, and the acknowledged uuids spill to a temporary file.
class SaleAdder {
public:
    // Loads every product id once, so checking a sale's product costs no query. lastRowBefore_ is
    // the highest rowid before the import (0 for an empty table), so any row above it came from
    // this import.
    SaleAdder(DatabaseHelper& store, SalesImportResult& result) : store_(store), result_(result) {
        auto& db = store_.database();
        auto ids = db.prepare("SELECT id FROM products");
        while (ids.step()) productIds_.insert(ids.int64(0));
        auto last = db.prepare("SELECT COALESCE(MAX(rowid), 0) FROM sales");
        last.step();
        lastRowBefore_ = last.int64(0);
        // The table can remain from an earlier import on the same connection, hence IF NOT EXISTS
        // followed by emptying it.
        db.exec("CREATE TEMP TABLE IF NOT EXISTS import_present(uuid TEXT PRIMARY KEY) WITHOUT ROWID");
        db.exec("DELETE FROM temp.import_present");
    }
    ~SaleAdder() {
        // Its pages go back to the temporary file's free list; nothing of it is needed again.
        sqlite3_exec(store_.database().handle(), "DELETE FROM temp.import_present", nullptr, nullptr, nullptr);
    }
    SaleAdder(const SaleAdder&) = delete;
    SaleAdder& operator=(const SaleAdder&) = delete;

    // Each element costs at most one uuid lookup. A sale without a uuid is never recognised as a
    // duplicate, so every copy is inserted or skipped.
    void add(std::optional<SaleRecord>&& element) {
        if (!element) {
            ++result_.invalidCount;
            return;
        }
        const SaleRecord& sale = *element;
        if (sale.saleUuid) {
            const QString& uuid = *sale.saleUuid;
            auto exists = store_.database().cached(kSaleRowSql);
            exists.bind(1, uuid);
            if (exists.step()) {
                // A row this file added already is a second copy of the same sale.
                if (exists.int64(0) <= lastRowBefore_ && firstTimePresent(uuid)) {
                    ++result_.alreadyPresentCount;
                    result_.acknowledged->append(uuid);
                }
                return;
            }
        }
        // A sale with an unknown product is listed for review once per uuid; sales without a uuid
        // are listed every time.
        if (!productIds_.count(sale.productId)) {
            if (sale.saleUuid) {
                if (skipped_.contains(*sale.saleUuid)) return;
                skipped_.insert(*sale.saleUuid);
            }
            result_.skippedSales.append(sale);
            return;
        }
        store_.insertSale(sale);
        ++result_.importedCount;
        // Imported and already-present uuids both join the acknowledged list; skipped and invalid
        // ones never do.
        if (sale.saleUuid) result_.acknowledged->append(*sale.saleUuid);
    }

private:
    // INSERT OR IGNORE changes a row only for a uuid not noted before, so changes() tells a first
    // sighting from a repeat.
    bool firstTimePresent(const QString& uuid) {
        auto note = store_.database().cached("INSERT OR IGNORE INTO temp.import_present(uuid) VALUES (?)");
        note.bind(1, uuid);
        note.run();
        return store_.database().changes() == 1;
    }

    DatabaseHelper& store_;
    SalesImportResult& result_;
    std::set<std::int64_t> productIds_;
    std::int64_t lastRowBefore_ = 0;
    // Uuids of skipped sales: that list is held whole anyway, for the review.
    QSet<QString> skipped_;
};

}  // namespace

// The picked file is held whole in memory; the result is an open read-only buffer, or null when
// nothing was picked.
std::unique_ptr<QIODevice> SyncUi::openPickedFile() {
    auto bytes = pickFile();
    if (!bytes) return nullptr;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(*bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

// Makes the products table match the patch: rows whose id is not in the patch are deleted, then
// each product is written with INSERT OR REPLACE, all in one transaction.
void applyStockPatch(DatabaseHelper& store, const QList<Product>& products) {
    auto tx = store.transaction();
    auto& db = store.database();
    QList<std::int64_t> ids;
    for (const Product& p : products)
        if (p.id) ids.append(*p.id);
    if (ids.isEmpty()) {
        db.exec("DELETE FROM products");
    } else {
        QByteArray sql = "DELETE FROM products WHERE id NOT IN (";
        // Adds one placeholder per id, so three ids give "NOT IN (?,?,?)".
        for (qsizetype i = 0; i < ids.size(); ++i) sql += i ? ",?" : "?";
        sql += ")";
        auto del = db.prepare(sql.constData());
        for (qsizetype i = 0; i < ids.size(); ++i) del.bind(static_cast<int>(i + 1), ids[i]);
        del.run();
    }
    for (const Product& p : products) {
        auto ins = db.cached(
            "INSERT OR REPLACE INTO products (id, name, cost_price_usd, retail_price_usd, qty_stock, "
            "barcode, low_stock_threshold, expiry_date) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        ins.bind(1, p.id)
            .bind(2, p.name)
            .bind(3, p.costPriceUsd)
            .bind(4, p.retailPriceUsd)
            .bind(5, p.qtyStock)
            .bind(6, p.barcode)
            .bind(7, p.lowStockThreshold)
            .bind(8, p.expiryDate);
        ins.run();
    }
    tx.commit();
}

SyncService::SyncService(SyncUi& ui, DatabaseHelper* store, SecretStore* secrets)
    : ui_(ui), store_(store), keys_(secrets) {}

// Uses the injected store when one was given, else the shared DatabaseHelper instance.
DatabaseHelper& SyncService::store() const { return store_ ? *store_ : DatabaseHelper::instance(); }

std::int64_t SyncService::nowMs() const {
    const auto& clock = platform().clock;
    // Uses the platform's clock when one is set, else the system time.
    return clock ? clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
}

QString SyncService::saveFolder() const {
    // An explicit folder wins; otherwise the sync folder sits under the documents folder, or under
    // home when the platform gives no folders.
    if (!saveFolder_.isEmpty()) return saveFolder_;
    const auto& folders = platform().folders;
    const QString docs = folders ? folders->documentsDir() : QDir::homePath();
    return QDir(docs).filePath(QString::fromUtf8(kSyncFolderName));
}

// --- key ---

bool SyncService::ensureKey() {
    // A key already held is used without asking.
    if (keys_.hasKey()) return true;
    const auto typed = ui_.askPassphrase();
    // Cancelling, or typing only blanks, gives no key; the passphrase is stored trimmed.
    if (!typed || typed->trimmed().isEmpty()) return false;
    const bool kept = keys_.setPassphrase(typed->trimmed());
    // exchange(true) returns the previous value, so the notice shows at most once until
    // forgetKeyNotKeptNotice resets it.
    if (!kept && !toldKeyNotKept.exchange(true)) ui_.keyKeptForThisRunOnly();
    return true;
}

void SyncService::resetSyncPassphrase() { keys_.clearPassphrase(); }

void SyncService::forgetKeyNotKeptNotice() {
    toldKeyNotKept.store(false);
}

// --- container ---

QByteArray SyncService::encryptPayload(const QByteArray& plainText) {
    return sealPayload(plainText, keys_.getKey());
}

QString SyncService::decryptPayload(const QByteArray& base64) {
    return QString::fromUtf8(openPayload(base64, keys_.getKey()));
}

QString SyncService::decryptFileBytes(const QByteArray& bytes) {
    // strictUtf8 is outside the try, so its own exception reaches the caller unchanged, while any
    // failure to open becomes the cannot-read message. toLatin1 keeps the ASCII Base64 text byte
    // for byte.
    const QString fileText = strictUtf8(bytes);
    try {
        return decryptPayload(fileText.toLatin1());
    } catch (const std::exception&) {
        throw SyncReadException(text(kSyncCannotRead));
    }
}

std::optional<QString> SyncService::pickAndDecryptPayload() {
    const auto bytes = ui_.pickFile();
    if (!bytes) return std::nullopt;
    return decryptFileBytes(*bytes);
}

QString SyncService::shareAsFile(const QByteArray& content, const QString& fileName) {
    const QString path =
        saveSyncFile(fileName, [&content](QIODevice& file) { return file.write(content) == content.size(); });
    ui_.fileReady(fileName, QDir::toNativeSeparators(saveFolder()));
    return path;
}

QString SyncService::saveSyncFile(const QString& fileName, const std::function<bool(QIODevice&)>& write) {
    const QString folder = saveFolder();
    const QString shown = QDir::toNativeSeparators(folder);
    // mkpath also creates missing parents and returns true for a folder that already exists.
    if (!QDir().mkpath(folder))
        throw std::runtime_error(
            QStringLiteral("Could not create the folder %1 for the sync file.").arg(shown).toStdString());
    const QString path = QDir(folder).filePath(fileName);
    // Written beside the final name and renamed over it only when every byte reached the disk,
    // so a failure never leaves a short file under that name.
    QSaveFile file(path);
    bool saved = file.open(QIODevice::WriteOnly);
    // Sync files hold the shop's sales: readable by this user only.
    if (saved) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Short-circuits, so the first of write, flush or commit to fail ends the chain and leaves its
    // error on file for saveFailureReason.
    saved = saved && write(file) && file.flush() && file.commit();
    // Without a commit the half-written file is discarded with `file`.
    if (!saved)
        throw std::runtime_error(QStringLiteral("Could not save the sync file \"%1\" in the folder %2: %3.")
                                     .arg(fileName, shown, saveFailureReason(file))
                                     .toStdString());
    return path;
}

// --- exports ---

std::optional<QString> SyncService::exportPayload(const char* kind, const QString& userName,
                                                  const std::function<QByteArray()>& buildJson) {
    // The JSON is built whole and sealed in one write; only the ack export streams its text.
    return exportStreamed(kind, userName, [&buildJson](SealedWriter& out) { out.write(buildJson()); });
}

std::optional<QString> SyncService::exportUnsyncedSales(const QString& userName) {
    if (!ensureKey()) return std::nullopt;
    return exportPayload("Sales", userName, [this] { return salesPayloadJson(store().getUnsyncedSales()); });
}

std::optional<QString> SyncService::exportProductsAndRates(const QString& userName) {
    if (!ensureKey()) return std::nullopt;
    return exportPayload("Patch", userName,
                         [this] { return patchPayloadJson(store().getProducts(), store().getRates()); });
}

QString SyncService::exportStreamed(const char* kind, const QString& userName,
                                   const std::function<void(SealedWriter&)>& writeJson) {
    // The key is fetched once, before the busy indicator, and captured for the writer.
    const QByteArray key = keys_.getKey();
    const QString fileName = friendlyFilename(
        text(kind), userName, QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::LocalTime));
    QString path;
    ui_.runBusy(QStringLiteral("Preparing the sync file\u2026"), [&] {
        // finish's result decides whether the file is committed; the writer is destroyed before
        // flush and commit run.
        path = saveSyncFile(fileName, [&](QIODevice& file) {
            SealedWriter sealed(file, key);
            writeJson(sealed);
            return sealed.finish();
        });
    });
    // Reached only after the save; markSynced then records the export time.
    ui_.fileReady(fileName, QDir::toNativeSeparators(saveFolder()));
    markSynced();
    return path;
}

std::optional<QString> SyncService::exportAckFile(const AckList& saleUuids, const QString& userName) {
    if (!ensureKey()) return std::nullopt;
    // With no uuids no file is written.
    if (saleUuids.isEmpty()) return std::nullopt;
    // The same text as ackPayloadJson, without holding it.
    return exportStreamed("Ack", userName, [&saleUuids](SealedWriter& out) {
        // The opening, the elements and the closing are sealed in order, so the bytes match
        // sealing the whole text at once.
        out.write("{\"acked_sale_uuids\":[");
        saleUuids.writeElements([&out](QByteArrayView piece) { out.write(piece); });
        out.write("]}");
    });
}

// --- imports ---

SalesImportResult SyncService::addSales(std::vector<std::optional<SaleRecord>>& sales,
                                        const SyncUi::Progress& progress) {
    SalesImportResult result;
    // All sales of a file land together or not at all.
    auto& db = store();
    auto tx = db.transaction();
    SaleAdder adder(db, result);
    // Elements are moved out of sales, leaving them empty; progress is reported before each
    // element as (done, total).
    const auto total = static_cast<std::int64_t>(sales.size());
    std::int64_t done = 0;
    for (auto& element : sales) {
        if (progress) progress(done++, total);
        adder.add(std::move(element));
    }
    tx.commit();
    return result;
}

// The full check of the tables an import writes and their indexes: a quick check passes a
// damaged sale_uuid index, which then lets a sale already present in a second time.
std::optional<QString> SyncService::damagedStore() {
    return checkTablesIntegrity(store(), 
        {QStringLiteral("sales"), QStringLiteral("products"), QStringLiteral("rates")});
}

SalesImportResult SyncService::importSalesFromFile() {
    // A missing key or an unpicked file gives an empty result, not a failure.
    if (!ensureKey()) return SalesImportResult::empty();
    const auto file = ui_.openPickedFile();
    if (!file) return SalesImportResult::empty();
    return importSalesFromDevice(*file);
}

SalesImportResult SyncService::importSalesFromBytes(const QByteArray& fileBytes) {
    // Wraps the bytes in a read-only buffer so they take the streamed path.
    QBuffer buffer;
    buffer.setData(fileBytes);
    buffer.open(QIODevice::ReadOnly);
    return importSalesFromDevice(buffer);
}

SalesImportResult SyncService::importSalesFromDevice(QIODevice& file) {
    QByteArray key;
    try {
        // Without a key the import fails before the busy indicator appears.
        key = keys_.getKey();
    } catch (const SyncKeyError&) {
        return SalesImportResult::failure(text(kSyncCannotRead));
    }
    SalesImportResult result;
    ui_.runBusyWithProgress(QStringLiteral("Importing sales\u2026"), [&](const SyncUi::Progress& progress) {
        std::optional<SealedReader> reader;
        try {
            // The constructor reads the whole file once. A non-UTF-8 file keeps its own message,
            // and any other refusal becomes cannot-read.
            reader.emplace(file, key);
        } catch (const SyncReadException& e) {
            result = SalesImportResult::failure(e.message());
            return;
        } catch (const std::exception&) {
            result = SalesImportResult::failure(text(kSyncCannotRead));
            return;
        }
        try {
            // A damaged file is not written to: the sales would be lost with it.
            if (const auto problem = damagedStore()) {
                result = SalesImportResult::failure(*problem);
                return;
            }
            auto& db = store();
            // A smaller page cache for the import: the incoming uuids land all over the key
            // index, and a full 64 MiB cache would stay with the program afterwards.
            CacheLimit cache(db, kImportCacheKiB);
            auto tx = db.transaction();
            SalesImportResult added;
            SaleAdder adder(db, added);
            std::istream in(&*reader);
            SyncPayload payload;
            try {
                // Progress by how far into the file the reader is.
                const std::int64_t size = file.isSequential() ? 0 : file.size();
                std::int64_t count = 0;
                payload = parseSyncPayload(in, [&](std::optional<SaleRecord>&& sale) {
                    adder.add(std::move(sale));
                    if (progress && size > 0 && ++count % 256 == 0) progress(file.pos(), size);
                });
            } catch (const SyncPayloadError&) {
                result = SalesImportResult::failure(text(kSyncNotValidFile));
                return;  // rolls back what the file added so far
            } catch (const SyncOpenError&) {
                result = SalesImportResult::failure(text(kSyncCannotRead));
                return;
            }
            // A payload whose "sales" is missing, null or not an array is refused, and nothing it
            // added is committed.
            if (!payload.salesIsArray) {
                result = SalesImportResult::failure(text(kSyncNoSales));
                return;
            }
            tx.commit();
            // result takes the counts only once the commit has succeeded.
            result = std::move(added);
        } catch (const db::DbError& e) {
            result = SalesImportResult::failure(dbFailure(e));
        }
    });
    return result;
}

ImportResult SyncService::pickAndImportFile() {
    // Each cancellation carries its own message.
    if (!ensureKey()) return {ImportKind::cancelled, text(kSyncNoPassphrase)};
    const auto bytes = ui_.pickFile();
    if (!bytes) return {ImportKind::cancelled, text(kSyncNoFile)};
    return importFileBytes(*bytes);
}

ImportResult SyncService::importFileBytes(const QByteArray& fileBytes) {
    QByteArray key;
    try {
        key = keys_.getKey();
    } catch (const SyncKeyError&) {
        return {ImportKind::error, text(kSyncCannotRead)};
    }
    SyncPayload payload;
    std::optional<ImportResult> early;
    ui_.runBusy(QStringLiteral("Reading the sync file\u2026"), [&] {
        QByteArray plain;
        try {
            // This path opens the whole file in memory.
            plain = openPayload(strictUtf8(fileBytes).toLatin1(), key);
        } catch (const SyncReadException& e) {
            early = ImportResult{ImportKind::error, e.message()};
            return;
        } catch (const std::exception&) {
            early = ImportResult{ImportKind::error, text(kSyncCannotRead)};
            return;
        }
        try {
            // The round trip through QString replaces malformed UTF-8 with U+FFFD, the same
            // leniency as the streamed reader.
            payload = parseSyncPayload(QString::fromUtf8(plain).toUtf8());
        } catch (const SyncPayloadError&) {
            early = ImportResult{ImportKind::error, text(kSyncNotValidFile)};
        }
    });
    if (early) return *early;

    // Any file that opens and parses counts as a sync, even one of unrecognised kind or one that
    // then fails to apply.
    markSynced();

    // An unrecognised payload writes nothing, so the check is skipped for it.
    if (payload.kind != SyncPayload::Kind::Unrecognized) {
        // A damaged file is not written to.
        std::optional<QString> problem;
        ui_.runBusy(QStringLiteral("Checking the database\u2026"), [&] { problem = damagedStore(); });
        if (problem) return {ImportKind::error, *problem};
    }

    switch (payload.kind) {
        case SyncPayload::Kind::Patch: {
            // A catalogue must never be half-replaced: one bad element refuses the whole patch.
            if (!payload.patchValid) return {ImportKind::error, text(kSyncBadPatch)};
            try {
                auto& db = store();
                auto tx = db.transaction();
                // An empty product list leaves the catalogue as it is rather than emptying it; the
                // rates are still written.
                if (!payload.products.isEmpty()) applyStockPatch(db, payload.products);
                for (const ExchangeRate& r : payload.rates) db.setRate(r.currency, r.rate);
                tx.commit();
            } catch (const db::DbError& e) {
                return {ImportKind::error, dbFailure(e)};
            }
            // The counts come from the payload, for example "3 product(s) and 2 rate(s) updated."
            return {ImportKind::patch, QStringLiteral("%1 product(s) and %2 rate(s) updated.")
                                           .arg(payload.products.size())
                                           .arg(payload.rates.size())};
        }
        case SyncPayload::Kind::Sales: {
            SalesImportResult result;
            try {
                ui_.runBusyWithProgress(QStringLiteral("Importing sales\u2026"),
                                        [&](const SyncUi::Progress& progress) {
                                            // addSales runs its own transaction, so the file's
                                            // sales land together or not at all.
                                            result = addSales(payload.sales, progress);
                                        });
            } catch (const db::DbError& e) {
                return {ImportKind::error, dbFailure(e)};
            }
            return {ImportKind::sales, salesMessage(result)};
        }
        case SyncPayload::Kind::Ack:
            // An empty list marks nothing, and the message then reports 0.
            if (!payload.ackUuids.isEmpty()) store().markSalesSynced(payload.ackUuids);
            return {ImportKind::ack,
                    QStringLiteral("%1 sale(s) confirmed as synced.").arg(payload.ackUuids.size())};
        case SyncPayload::Kind::Unrecognized:
            break;
    }
    return {ImportKind::unrecognized, text(kSyncUnrecognized)};
}

// For example, 5 imported, 2 skipped and 1 already present give "5 sale(s) imported, 2 skipped
// (unknown product). 1 sale(s) were already imported."
QString SyncService::salesMessage(const SalesImportResult& r) {
    QString message = r.skippedSales.isEmpty()
                          ? QStringLiteral("%1 sale(s) imported.").arg(r.importedCount)
                          : QStringLiteral("%1 sale(s) imported, %2 skipped (unknown product).")
                                .arg(r.importedCount)
                                .arg(r.skippedSales.size());
    if (r.alreadyPresentCount > 0)
        message += QStringLiteral(" %1 sale(s) were already imported.").arg(r.alreadyPresentCount);
    if (r.invalidCount > 0)
        message += QStringLiteral(" %1 sale(s) were invalid and not imported.").arg(r.invalidCount);
    return message;
}

// --- last sync time ---

void SyncService::markSynced() {
    // Without preferences the time is not recorded.
    if (platform().preferences) Preferences::current().setLastSyncAtMs(nowMs());
}

std::optional<QDateTime> SyncService::getLastSyncTime() const {
    if (!platform().preferences) return std::nullopt;
    const auto ms = Preferences::current().lastSyncAtMs();
    // A device that never synced gives nullopt; stored milliseconds are shown in local time.
    if (!ms) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime);
}

}  // namespace kestrava
