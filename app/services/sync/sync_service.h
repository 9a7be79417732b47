#pragma once

#include "app/models/product.h"
#include "app/models/sale_record.h"
#include "app/services/sync/ack_list.h"
#include "app/services/sync/key_manager.h"
#include "app/services/sync/sync_container.h"
#include "app/services/sync/sync_payloads.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QIODevice;

namespace kestrava {

class DatabaseHelper;
class SealedWriter;

// What the sync operations ask of the user. The desktop shows dialogs (app/ui/dialogs/sync_dialogs.h);
// the command line answers from its arguments and the terminal.
class SyncUi {
public:
    virtual ~SyncUi() = default;
    // The passphrase as typed (untrimmed), or none when cancelled.
    virtual std::optional<QString> askPassphrase() = 0;
    // The bytes of the file the user picked, or none when nothing was picked.
    virtual std::optional<QByteArray> pickFile() = 0;
    // The picked file as a device to read from, or none when nothing was picked. Sales files are
    // read from it a piece at a time; override it to read from the file itself instead of
    // holding its bytes.
    virtual std::unique_ptr<QIODevice> openPickedFile();
    // A sync file was saved (the "File ready to send" dialog, when the screen is still shown).
    virtual void fileReady(const QString& fileName, const QString& folder) = 0;
    // The key could not be kept beyond this run; told once per run.
    virtual void keyKeptForThisRunOnly() = 0;
    // Runs the heavy part of an operation (store, JSON, cipher, file). The desktop runs it off
    // the UI thread behind a progress dialog; exceptions reach the caller either way.
    virtual void runBusy(const QString& label, const std::function<void()>& work) {
        (void)label;
        work();
    }
    // The same, for work that can say how far it is: `done` of `total` steps.
    using Progress = std::function<void(std::int64_t done, std::int64_t total)>;
    virtual void runBusyWithProgress(const QString& label,
                                     const std::function<void(const Progress&)>& work) {
        runBusy(label, [&work] { work([](std::int64_t, std::int64_t) {}); });
    }
};

struct SalesImportResult {
    // How many of the skipped sales are kept to show: a file for another shop can hold
    // hundreds of thousands.
    static constexpr qsizetype kSkippedShown = 10;
    // Sales not added because their product is unknown here (a sale the file holds twice
    // counts once), and the first kSkippedShown of them.
    qint64 skippedCount = 0;
    QList<SaleRecord> skippedSales;
    std::optional<QString> errorMessage;
    // Sales of the file that were already on this device (an earlier import of the same sales).
    // A sale the file holds twice counts once.
    int alreadyPresentCount = 0;
    // Elements of the file that are not well-formed sales.
    int invalidCount = 0;
    // Sales added, with or without a uuid.
    int importedCount = 0;
    // Every sale of the file that is now on this device, added now or before: what the
    // acknowledgement names. Kept outside memory when large.
    std::shared_ptr<AckList> acknowledged = std::make_shared<AckList>();

    static SalesImportResult empty() { return {}; }
    static SalesImportResult failure(const QString& message) {
        SalesImportResult r;
        r.errorMessage = message;
        return r;
    }
    const AckList& ack() const { return *acknowledged; }
};

enum class ImportKind { patch, sales, ack, unrecognized, cancelled, error };

struct ImportResult {
    ImportKind kind = ImportKind::error;
    QString message;
};

inline constexpr const char* kSyncNotValidFile = "That file doesn't look like a valid sync file.";
inline constexpr const char* kSyncNoSales = "That file doesn't contain any sales \u2014 wrong file picked?";
inline constexpr const char* kSyncUnrecognized =
    "That file wasn't recognized as a stock patch, sales, or ack file.";
inline constexpr const char* kSyncNoPassphrase = "No passphrase entered.";
inline constexpr const char* kSyncNoFile = "No file selected.";
inline constexpr const char* kSyncBadPatch =
    "That stock patch has a product or rate with missing or wrong fields, so nothing was changed.";
inline constexpr const char* kSyncKeyNotKept =
    "No system keyring is available, so the sync key is kept only until Kestrava closes. You "
    "will be asked for the passphrase again next time.";

// Replaces the catalogue with the given products in one transaction (products without an id
// get a new one); sales rows are not touched.
void applyStockPatch(DatabaseHelper& store, const QList<Product>& products);

// The device-sync operations. Each screen action makes a fresh service, so no key outlives it.
class SyncService {
public:
    explicit SyncService(SyncUi& ui, DatabaseHelper* store = nullptr, SecretStore* secrets = nullptr);

    // Replaces Documents/"Kestrava Sync" as the save folder.
    void setSaveFolder(const QString& folder) { saveFolder_ = folder; }
    QString saveFolder() const;

    bool ensureKey();
    void resetSyncPassphrase();

    QByteArray encryptPayload(const QByteArray& plainText);
    // Throws on any failure (no key, not Base64, bad padding); decodes UTF-8 leniently.
    QString decryptPayload(const QByteArray& base64);
    // None when nothing was picked; throws SyncReadException.
    std::optional<QString> pickAndDecryptPayload();
    // Opens a received file's bytes; throws SyncReadException.
    QString decryptFileBytes(const QByteArray& bytes);
    // Writes the file atomically into the save folder and tells the user; returns its path.
    // Throws std::runtime_error naming the folder and the cause (a full disk, what the system
    // said) when it could not be saved; nothing is then left under the file's name.
    QString shareAsFile(const QByteArray& content, const QString& fileName);

    // The exports answer the saved file's path, or none when the passphrase was not given (or,
    // for the acknowledgement, when there is nothing to acknowledge).
    std::optional<QString> exportUnsyncedSales(const QString& userName);
    std::optional<QString> exportProductsAndRates(const QString& userName);
    // Written a piece at a time, however many sales it names.
    std::optional<QString> exportAckFile(const AckList& saleUuids, const QString& userName);

    SalesImportResult importSalesFromFile();
    SalesImportResult importSalesFromBytes(const QByteArray& fileBytes);
    // Reads, decrypts and imports a sales file a piece at a time: memory stays flat whatever
    // its size.
    SalesImportResult importSalesFromDevice(QIODevice& file);
    // Any kind of file, read, decrypted and imported a piece at a time like a sales file, with
    // the same checks of the file.
    ImportResult pickAndImportFile();
    ImportResult importFileBytes(const QByteArray& fileBytes);
    ImportResult importFileFromDevice(QIODevice& file);

    void markSynced();
    std::optional<QDateTime> getLastSyncTime() const;

    // " sale(s) imported." and friends, for the side-menu path and the command line.
    static QString salesMessage(const SalesImportResult& result);

    // The "kept for this run only" notice is told once per run; this starts the count again
    // (a test is a run of its own).
    static void forgetKeyNotKeptNotice();

  private:
    DatabaseHelper& store() const;
    std::int64_t nowMs() const;
    std::optional<QString> exportPayload(const char* kind, const QString& userName,
                                         const std::function<QByteArray()>& buildJson);
    // Seals what `writeJson` writes straight into the file.
    QString exportStreamed(const char* kind, const QString& userName,
                           const std::function<void(SealedWriter&)>& writeJson);
    // Saves the file atomically in the save folder (created readable by this user only);
    // `write` answers false when a write failed.
    QString saveSyncFile(const QString& fileName, const std::function<bool(QIODevice&)>& write);
    std::optional<QString> damagedStore();
    // Runs `apply` on a payload inside the import's one transaction.
    using PayloadStep = std::function<std::optional<QString>(const SyncPayload&, SalesImportResult& added)>;
    // The one way a received file is read: the container checked whole first, a damaged
    // database refused before anything is written, then the payload parsed a piece at a time,
    // each sale of its "sales" array added as it completes (kept only when `keepSales` says so
    // once the payload is known), then `apply`. Answers the message of a failure; nothing of
    // the file is then left in the database.
    std::optional<QString> streamImport(QIODevice& file, const QString& label,
                                        const std::function<bool(const SyncPayload&)>& keepSales,
                                        const PayloadStep& apply);

    SyncUi& ui_;
    DatabaseHelper* store_;
    KeyManager keys_;
    QString saveFolder_;
};

}  // namespace kestrava
