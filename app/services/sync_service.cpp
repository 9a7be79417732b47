#include "app/services/sync_service.h"

#include "app/db/database_helper.h"
#include "app/platform/preferences.h"

#include <QDir>
#include <QSaveFile>

#include <atomic>
#include <set>

namespace kestrava {

namespace {

constexpr const char* kSaleExistsSql = "SELECT 1 FROM sales WHERE sale_uuid = ?";

// The user hears once per run that the key will not outlive it.
std::atomic<bool> toldKeyNotKept{false};

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

QString dbFailure(const std::exception& e) {
    return QStringLiteral("Nothing was imported: the database reported an error (%1).")
        .arg(QString::fromUtf8(e.what()));
}

}  // namespace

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
    tx.commit();
}

SyncService::SyncService(SyncUi& ui, DatabaseHelper* store, SecretStore* secrets)
    : ui_(ui), store_(store), keys_(secrets) {}

DatabaseHelper& SyncService::store() const { return store_ ? *store_ : DatabaseHelper::instance(); }

std::int64_t SyncService::nowMs() const {
    const auto& clock = platform().clock;
    return clock ? clock->nowMs() : QDateTime::currentMSecsSinceEpoch();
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
    const QString folder = saveFolder();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("Could not create the folder %1").arg(folder).toStdString());
    const QString path = QDir(folder).filePath(fileName);
    // Written beside the final name and renamed over it, so a crash never leaves half a file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Could not save %1: %2").arg(path, file.errorString()).toStdString());
    ui_.fileReady(fileName, QDir::toNativeSeparators(folder));
    return path;
}

// --- exports ---

std::optional<QString> SyncService::exportPayload(const char* kind, const QString& userName,
                                                  const std::function<QByteArray()>& buildJson) {
    const QByteArray key = keys_.getKey();
    const QString fileName = friendlyFilename(
        text(kind), userName, QDateTime::fromMSecsSinceEpoch(nowMs(), Qt::LocalTime));
    QByteArray sealed;
    ui_.runBusy(QStringLiteral("Preparing the sync file\u2026"),
                [&] { sealed = sealPayload(buildJson(), key); });
    const QString path = shareAsFile(sealed, fileName);
    markSynced();
    return path;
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

std::optional<QString> SyncService::exportAckFile(const QStringList& saleUuids, const QString& userName) {
    if (!ensureKey()) return std::nullopt;
    if (saleUuids.isEmpty()) return std::nullopt;
    return exportPayload("Ack", userName, [&saleUuids] { return ackPayloadJson(saleUuids); });
}

// --- imports ---

SalesImportResult SyncService::addSales(std::vector<std::optional<SaleRecord>>& sales,
                                        const SyncUi::Progress& progress) {
    SalesImportResult result;
    auto& db = store();
    std::set<std::int64_t> productIds;
    for (const Product& p : db.getProducts())
        if (p.id) productIds.insert(*p.id);

    // All sales of a file land together or not at all.
    auto tx = db.transaction();
    auto& conn = db.database();
    const auto total = static_cast<std::int64_t>(sales.size());
    std::int64_t done = 0;
    for (auto& element : sales) {
        if (progress) progress(done++, total);
        if (!element) {
            ++result.invalidCount;
            continue;
        }
        const SaleRecord& sale = *element;
        if (sale.saleUuid) {
            auto exists = conn.cached(kSaleExistsSql);
            exists.bind(1, *sale.saleUuid);
            if (exists.step()) {
                result.alreadyPresentUuids.append(*sale.saleUuid);
                continue;
            }
        }
        if (!productIds.count(sale.productId)) {
            result.skippedSales.append(sale);
            continue;
        }
        db.insertSale(sale);
        ++result.importedCount;
        if (sale.saleUuid) result.importedUuids.append(*sale.saleUuid);
    }
    tx.commit();
    return result;
}

SalesImportResult SyncService::importSalesFromFile() {
    if (!ensureKey()) return SalesImportResult::empty();
    const auto bytes = ui_.pickFile();
    if (!bytes) return SalesImportResult::empty();
    return importSalesFromBytes(*bytes);
}

SalesImportResult SyncService::importSalesFromBytes(const QByteArray& fileBytes) {
    QByteArray key;
    try {
        key = keys_.getKey();
    } catch (const SyncKeyError&) {
        return SalesImportResult::failure(text(kSyncCannotRead));
    }
    SalesImportResult result;
    ui_.runBusyWithProgress(QStringLiteral("Importing sales\u2026"),
                            [&](const SyncUi::Progress& progress) {
                                QByteArray plain;
                                try {
                                    plain = openPayload(strictUtf8(fileBytes).toLatin1(), key);
                                } catch (const SyncReadException& e) {
                                    result = SalesImportResult::failure(e.message());
                                    return;
                                } catch (const std::exception&) {
                                    result = SalesImportResult::failure(text(kSyncCannotRead));
                                    return;
                                }
                                SyncPayload payload;
                                try {
                                    // Malformed UTF-8 becomes U+FFFD rather than failing.
                                    payload = parseSyncPayload(QString::fromUtf8(plain).toUtf8());
                                } catch (const SyncPayloadError&) {
                                    result = SalesImportResult::failure(text(kSyncNotValidFile));
                                    return;
                                }
                                if (!payload.salesIsArray) {
                                    result = SalesImportResult::failure(text(kSyncNoSales));
                                    return;
                                }
                                try {
                                    result = addSales(payload.sales, progress);
                                } catch (const db::DbError& e) {
                                    result = SalesImportResult::failure(dbFailure(e));
                                }
                            });
    return result;
}

ImportResult SyncService::pickAndImportFile() {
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
            plain = openPayload(strictUtf8(fileBytes).toLatin1(), key);
        } catch (const SyncReadException& e) {
            early = ImportResult{ImportKind::error, e.message()};
            return;
        } catch (const std::exception&) {
            early = ImportResult{ImportKind::error, text(kSyncCannotRead)};
            return;
        }
        try {
            payload = parseSyncPayload(QString::fromUtf8(plain).toUtf8());
        } catch (const SyncPayloadError&) {
            early = ImportResult{ImportKind::error, text(kSyncNotValidFile)};
        }
    });
    if (early) return *early;

    markSynced();

    switch (payload.kind) {
        case SyncPayload::Kind::Patch: {
            // A catalogue must never be half-replaced: one bad element refuses the whole patch.
            if (!payload.patchValid) return {ImportKind::error, text(kSyncBadPatch)};
            try {
                auto& db = store();
                auto tx = db.transaction();
                if (!payload.products.isEmpty()) applyStockPatch(db, payload.products);
                for (const ExchangeRate& r : payload.rates) db.setRate(r.currency, r.rate);
                tx.commit();
            } catch (const db::DbError& e) {
                return {ImportKind::error, dbFailure(e)};
            }
            return {ImportKind::patch, QStringLiteral("%1 product(s) and %2 rate(s) updated.")
                                           .arg(payload.products.size())
                                           .arg(payload.rates.size())};
        }
        case SyncPayload::Kind::Sales: {
            SalesImportResult result;
            try {
                ui_.runBusyWithProgress(QStringLiteral("Importing sales\u2026"),
                                        [&](const SyncUi::Progress& progress) {
                                            result = addSales(payload.sales, progress);
                                        });
            } catch (const db::DbError& e) {
                return {ImportKind::error, dbFailure(e)};
            }
            return {ImportKind::sales, salesMessage(result)};
        }
        case SyncPayload::Kind::Ack:
            if (!payload.ackUuids.isEmpty()) store().markSalesSynced(payload.ackUuids);
            return {ImportKind::ack,
                    QStringLiteral("%1 sale(s) confirmed as synced.").arg(payload.ackUuids.size())};
        case SyncPayload::Kind::Unrecognized:
            break;
    }
    return {ImportKind::unrecognized, text(kSyncUnrecognized)};
}

QString SyncService::salesMessage(const SalesImportResult& r) {
    QString message = r.skippedSales.isEmpty()
                          ? QStringLiteral("%1 sale(s) imported.").arg(r.importedCount)
                          : QStringLiteral("%1 sale(s) imported, %2 skipped (unknown product).")
                                .arg(r.importedCount)
                                .arg(r.skippedSales.size());
    if (!r.alreadyPresentUuids.isEmpty())
        message += QStringLiteral(" %1 sale(s) were already imported.").arg(r.alreadyPresentUuids.size());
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
