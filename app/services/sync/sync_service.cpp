#include "app/services/sync/sync_service.h"
#include "app/db/database_files.h"

#include "app/db/database_helper.h"
#include "app/db/stocktake_store.h"
#include "app/db/unsynced_sales.h"
#include "app/platform/platform.h"
#include "app/platform/preferences.h"

#include "app/services/sync/sync_stream.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <istream>
#include <iterator>
#include <string>
#include <set>

namespace kestrava {

namespace {

constexpr const char* kSaleRowSql = "SELECT rowid FROM sales WHERE sale_uuid = ?";

// The user hears once per run that the key will not outlive it.
std::atomic<bool> toldKeyNotKept{false};

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

QString dbFailure(const std::exception& e) {
    return QStringLiteral("Nothing was imported: the database reported an error (%1).")
        .arg(QString::fromUtf8(e.what()));
}

// Why a save failed, in words for the shop: a full disk said plainly, otherwise the system's
// own words.
QString saveFailureReason(const QFileDevice& file) {
    const QString said = file.errorString();
    for (const int code : {ENOSPC, EDQUOT})
        if (said.contains(QString::fromLocal8Bit(std::strerror(code)), Qt::CaseInsensitive))
            return QStringLiteral("the disk is full");
    if (said.isEmpty() || said == QLatin1String("Unknown error"))
        return QStringLiteral("the disk may be full, or the folder cannot be written to");
    return said;
}

// Creates the folder and any missing parents readable by this user only (sync files hold the
// shop's sales); folders that already exist are left as they are.
bool makePrivatePath(const QString& folder) {
    QStringList missing;
    for (QString p = QDir::cleanPath(QDir(folder).absolutePath()); !QFileInfo::exists(p);) {
        missing.prepend(p);
        const QString up = QFileInfo(p).path();
        if (up == p) break;
        p = up;
    }
    for (const QString& p : missing) {
        if (!QDir().mkdir(p) && !QFileInfo(p).isDir()) return false;
        QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return QFileInfo(folder).isDir();
}

constexpr int kImportCacheKiB = 16 * 1024;

// Holds the connection's page cache to `kib` and gives the pages back afterwards.
class CacheLimit {
public:
    CacheLimit(DatabaseHelper& store, int kib) : conn_(store.database()) {
        auto size = conn_.prepare("PRAGMA cache_size");
        size.step();
        old_ = size.int64(0);
        size.reset();
        conn_.exec(QByteArray("PRAGMA cache_size = -" + QByteArray::number(kib)).constData());
    }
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
    SaleAdder(DatabaseHelper& store, SalesImportResult& result) : store_(store), result_(result) {
        auto& db = store_.database();
        auto ids = db.prepare("SELECT id FROM products");
        while (ids.step()) productIds_.insert(ids.int64(0));
        auto last = db.prepare("SELECT COALESCE(MAX(rowid), 0) FROM sales");
        last.step();
        lastRowBefore_ = last.int64(0);
        db.exec("CREATE TEMP TABLE IF NOT EXISTS import_present(uuid TEXT PRIMARY KEY) WITHOUT ROWID;"
                "CREATE TEMP TABLE IF NOT EXISTS import_skipped(uuid TEXT PRIMARY KEY) WITHOUT ROWID;"
                "DELETE FROM temp.import_present; DELETE FROM temp.import_skipped");
    }
    ~SaleAdder() {
        // Their pages go back to the temporary file's free list; nothing of them is needed again.
        sqlite3_exec(store_.database().handle(),
                     "DELETE FROM temp.import_present; DELETE FROM temp.import_skipped", nullptr, nullptr,
                     nullptr);
    }
    SaleAdder(const SaleAdder&) = delete;
    SaleAdder& operator=(const SaleAdder&) = delete;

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
                if (exists.int64(0) <= lastRowBefore_ &&
                    firstTime("INSERT OR IGNORE INTO temp.import_present(uuid) VALUES (?)", uuid)) {
                    ++result_.alreadyPresentCount;
                    result_.acknowledged->append(uuid);
                }
                return;
            }
        }
        if (!productIds_.count(sale.productId)) {
            if (sale.saleUuid && !firstTime("INSERT OR IGNORE INTO temp.import_skipped(uuid) VALUES (?)",
                                            *sale.saleUuid))
                return;
            ++result_.skippedCount;
            if (result_.skippedSales.size() < SalesImportResult::kSkippedShown) result_.skippedSales.append(sale);
            return;
        }
        store_.insertSale(sale);
        ++result_.importedCount;
        if (sale.saleUuid) result_.acknowledged->append(*sale.saleUuid);
    }

private:
    // Notes the uuid in a temporary table; false when it was noted before.
    bool firstTime(const char* sql, const QString& uuid) {
        auto note = store_.database().cached(sql);
        note.bind(1, uuid);
        note.run();
        return store_.database().changes() == 1;
    }

    DatabaseHelper& store_;
    SalesImportResult& result_;
    std::set<std::int64_t> productIds_;
    std::int64_t lastRowBefore_ = 0;
};

}  // namespace

std::unique_ptr<QIODevice> SyncUi::openPickedFile() {
    auto bytes = pickFile();
    if (!bytes) return nullptr;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(*bytes);
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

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
    // A count taken here is replaced by the next patch: the stocktake warns about it.
    StocktakeStore(store).recordStockPatchImport();
    tx.commit();
}

SyncService::SyncService(SyncUi& ui, DatabaseHelper* store, SecretStore* secrets)
    : ui_(ui), store_(store), keys_(secrets) {}

DatabaseHelper& SyncService::store() const { return store_ ? *store_ : DatabaseHelper::instance(); }

std::int64_t SyncService::nowMs() const {
    return clockNowMs();
}

QString SyncService::saveFolder() const {
    if (!saveFolder_.isEmpty()) return saveFolder_;
    const auto& folders = platform().folders;
    const QString docs = folders ? folders->documentsDir() : QDir::homePath();
    return QDir(docs).filePath(QString::fromUtf8(kSyncFolderName));
}

// --- key ---

bool SyncService::ensureKey() {
    if (keys_.hasKey()) return true;
    const auto typed = ui_.askPassphrase();
    if (!typed || typed->trimmed().isEmpty()) return false;
    const bool kept = keys_.setPassphrase(typed->trimmed());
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
    // The same reader, and so the same rule, as every import.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    try {
        SealedReader reader(buffer, keys_.getKey());
        std::istream in(&reader);
        const std::string plain{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        return QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size()));
    } catch (const SyncReadException&) {
        throw;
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
    if (!makePrivatePath(folder))
        throw std::runtime_error(
            QStringLiteral("Could not create the folder %1 for the sync file.").arg(shown).toStdString());
    const QString path = QDir(folder).filePath(fileName);
    // Written beside the final name and renamed over it only when every byte reached the disk,
    // so a failure never leaves a short file under that name.
    QSaveFile file(path);
    bool saved = file.open(QIODevice::WriteOnly);
    // Sync files hold the shop's sales: readable by this user only.
    if (saved) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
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
    return exportStreamed(kind, userName, [&buildJson](SealedWriter& out) { out.write(buildJson()); });
}

std::optional<QString> SyncService::exportUnsyncedSales(const QString& userName) {
    if (!ensureKey()) return std::nullopt;
    // One sale at a time from the store into the sealed file: the same text as
    // salesPayloadJson, without holding the sales or the text.
    return exportStreamed("Sales", userName, [this](SealedWriter& out) {
        // Each page is read once: a full 64 MiB cache would only stay with the program.
        CacheLimit cache(store(), kImportCacheKiB);
        out.write("{\"sales\":[");
        bool first = true;
        forEachUnsyncedSale(store(), [&](const SaleRecord& sale) {
            if (!first) out.write(",");
            first = false;
            out.write(saleObjectJson(sale));
        });
        out.write("]}");
    });
}

std::optional<QString> SyncService::exportProductsAndRates(const QString& userName) {
    if (!ensureKey()) return std::nullopt;
    return exportPayload("Patch", userName,
                         [this] { return patchPayloadJson(store().getProducts(), store().getRates()); });
}

QString SyncService::exportStreamed(const char* kind, const QString& userName,
                                   const std::function<void(SealedWriter&)>& writeJson) {
    const QByteArray key = keys_.getKey();
    const QString fileName = friendlyFilename(
        text(kind), userName, QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::LocalTime));
    QString path;
    ui_.runBusy(QStringLiteral("Preparing the sync file\u2026"), [&] {
        path = saveSyncFile(fileName, [&](QIODevice& file) {
            SealedWriter sealed(file, key);
            writeJson(sealed);
            return sealed.finish();
        });
    });
    ui_.fileReady(fileName, QDir::toNativeSeparators(saveFolder()));
    markSynced();
    return path;
}

std::optional<QString> SyncService::exportAckFile(const AckList& saleUuids, const QString& userName) {
    if (!ensureKey()) return std::nullopt;
    if (saleUuids.isEmpty()) return std::nullopt;
    // The same text as ackPayloadJson, without holding it.
    return exportStreamed("Ack", userName, [&saleUuids](SealedWriter& out) {
        out.write("{\"acked_sale_uuids\":[");
        saleUuids.writeElements([&out](QByteArrayView piece) { out.write(piece); });
        out.write("]}");
    });
}

// --- imports ---

// The full check of the tables an import writes and their indexes: a quick check passes a
// damaged sale_uuid index, which then lets a sale already present in a second time.
std::optional<QString> SyncService::damagedStore() {
    return checkTablesIntegrity(store(),
                                {QStringLiteral("sales"), QStringLiteral("products"), QStringLiteral("rates")});
}

std::optional<QString> SyncService::streamImport(QIODevice& file, const QString& label,
                                                 const std::function<bool(const SyncPayload&)>& keepSales,
                                                 const PayloadStep& apply) {
    QByteArray key;
    try {
        key = keys_.getKey();
    } catch (const SyncKeyError&) {
        return text(kSyncCannotRead);
    }
    std::optional<QString> failure;
    ui_.runBusyWithProgress(label, [&](const SyncUi::Progress& progress) {
        std::optional<SealedReader> reader;
        try {
            reader.emplace(file, key);
        } catch (const SyncReadException& e) {
            failure = e.message();
            return;
        } catch (const std::exception&) {
            failure = text(kSyncCannotRead);
            return;
        }
        try {
            // A damaged file is not written to: what the import adds would be lost with it.
            if (const auto problem = damagedStore()) {
                failure = *problem;
                return;
            }
            auto& db = store();
            // A smaller page cache for the import: the incoming uuids land all over the key
            // index, and a full 64 MiB cache would stay with the program afterwards.
            CacheLimit cache(db, kImportCacheKiB);
            auto tx = db.transaction();
            // The sales are added as they are read, before the payload's kind is known; they
            // stay only when it turns out to be a sales file.
            std::optional<DatabaseHelper::Transaction> salesPart(std::in_place, db);
            SalesImportResult added;
            SyncPayload payload;
            {
                SaleAdder adder(db, added);
                std::istream in(&*reader);
                // Progress by how far into the file the reader is.
                const std::int64_t size = file.isSequential() ? 0 : file.size();
                std::int64_t count = 0;
                try {
                    payload = parseSyncPayload(in, [&](std::optional<SaleRecord>&& sale) {
                        adder.add(std::move(sale));
                        if (progress && size > 0 && ++count % 256 == 0) progress(file.pos(), size);
                    });
                } catch (const SyncPayloadError&) {
                    failure = text(kSyncNotValidFile);
                    return;  // rolls back what the file added so far
                } catch (const SyncOpenError&) {
                    failure = text(kSyncCannotRead);
                    return;
                }
            }
            if (keepSales(payload)) salesPart->commit();
            salesPart.reset();
            failure = apply(payload, added);
            if (failure) return;
            tx.commit();
        } catch (const db::DbError& e) {
            failure = dbFailure(e);
        }
    });
    return failure;
}

SalesImportResult SyncService::importSalesFromFile() {
    if (!ensureKey()) return SalesImportResult::empty();
    const auto file = ui_.openPickedFile();
    if (!file) return SalesImportResult::empty();
    return importSalesFromDevice(*file);
}

SalesImportResult SyncService::importSalesFromBytes(const QByteArray& fileBytes) {
    QBuffer buffer;
    buffer.setData(fileBytes);
    buffer.open(QIODevice::ReadOnly);
    return importSalesFromDevice(buffer);
}

SalesImportResult SyncService::importSalesFromDevice(QIODevice& file) {
    SalesImportResult result;
    const auto failure = streamImport(
        file, QStringLiteral("Importing sales\u2026"), [](const SyncPayload& p) { return p.salesIsArray; },
        [&result](const SyncPayload& p, SalesImportResult& added) -> std::optional<QString> {
            if (!p.salesIsArray) return text(kSyncNoSales);
            result = std::move(added);
            return std::nullopt;
        });
    if (failure) return SalesImportResult::failure(*failure);
    return result;
}

ImportResult SyncService::pickAndImportFile() {
    if (!ensureKey()) return {ImportKind::cancelled, text(kSyncNoPassphrase)};
    const auto file = ui_.openPickedFile();
    if (!file) return {ImportKind::cancelled, text(kSyncNoFile)};
    return importFileFromDevice(*file);
}

ImportResult SyncService::importFileBytes(const QByteArray& fileBytes) {
    QBuffer buffer;
    buffer.setData(fileBytes);
    buffer.open(QIODevice::ReadOnly);
    return importFileFromDevice(buffer);
}

ImportResult SyncService::importFileFromDevice(QIODevice& file) {
    ImportResult result;
    ImportKind failedAs = ImportKind::error;
    bool decoded = false;
    const auto failure = streamImport(
        file, QStringLiteral("Importing the sync file\u2026"),
        [](const SyncPayload& p) { return p.kind == SyncPayload::Kind::Sales && p.salesIsArray; },
        [&](const SyncPayload& p, SalesImportResult& added) -> std::optional<QString> {
            decoded = true;
            switch (p.kind) {
                case SyncPayload::Kind::Patch: {
                    // A catalogue must never be half-replaced: one bad element refuses the patch.
                    if (!p.patchValid) return text(kSyncBadPatch);
                    auto& db = store();
                    if (!p.products.isEmpty()) applyStockPatch(db, p.products);
                    for (const ExchangeRate& r : p.rates) db.setRate(r.currency, r.rate);
                    result = {ImportKind::patch, QStringLiteral("%1 product(s) and %2 rate(s) updated.")
                                                     .arg(p.products.size())
                                                     .arg(p.rates.size())};
                    return std::nullopt;
                }
                case SyncPayload::Kind::Sales:
                    if (!p.salesIsArray) return text(kSyncNoSales);
                    result = {ImportKind::sales, salesMessage(added)};
                    return std::nullopt;
                case SyncPayload::Kind::Ack:
                    if (!p.ackUuids.isEmpty()) store().markSalesSynced(p.ackUuids);
                    result = {ImportKind::ack,
                              QStringLiteral("%1 sale(s) confirmed as synced.").arg(p.ackUuids.size())};
                    return std::nullopt;
                case SyncPayload::Kind::Unrecognized:
                    break;
            }
            failedAs = ImportKind::unrecognized;
            return text(kSyncUnrecognized);
        });
    // Any file that opened as JSON counts as a sync, whatever it turned out to be.
    if (decoded) markSynced();
    if (failure) return {failedAs, *failure};
    return result;
}

QString SyncService::salesMessage(const SalesImportResult& r) {
    QString message = r.skippedCount == 0
                          ? QStringLiteral("%1 sale(s) imported.").arg(r.importedCount)
                          : QStringLiteral("%1 sale(s) imported, %2 skipped (unknown product).")
                                .arg(r.importedCount)
                                .arg(r.skippedCount);
    if (r.alreadyPresentCount > 0)
        message += QStringLiteral(" %1 sale(s) were already imported.").arg(r.alreadyPresentCount);
    if (r.invalidCount > 0)
        message += QStringLiteral(" %1 sale(s) were invalid and not imported.").arg(r.invalidCount);
    return message;
}

// --- last sync time ---

void SyncService::markSynced() {
    if (platform().preferences) Preferences::current().setLastSyncAtMs(nowMs());
}

std::optional<QDateTime> SyncService::getLastSyncTime() const {
    if (!platform().preferences) return std::nullopt;
    const auto ms = Preferences::current().lastSyncAtMs();
    if (!ms) return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*ms, Qt::LocalTime);
}

}  // namespace kestrava
