// Device sync from the command line: the same operations as the application, no widgets.
#include "cli/cli.h"
#include "cli/terminal.h"

#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/services/sync/sync_secret_store.h"
#include "app/utils/money.h"
#include "app/services/sync/sync_service.h"

#include <QDir>
#include <QFile>

#include <stdexcept>

namespace kestrava::cli {
namespace {

// Drives SyncService without widgets. The passphrase comes from the environment or the terminal,
// and the file to read is whatever the command put in path before the service needs it.
class CliSyncUi final : public SyncUi {
public:
    // The file named on the command line, read from disk a piece at a time.
    QString path;

    // A non-empty KESTRAVA_SYNC_PASSPHRASE wins and the terminal is never touched. An empty or
    // unset one falls through to a hidden prompt, which yields nothing at the end of input.
    std::optional<QString> askPassphrase() override {
        const QByteArray env = qgetenv("KESTRAVA_SYNC_PASSPHRASE");
        if (!env.isEmpty()) return QString::fromUtf8(env);
        return readHiddenLine("Shared sync passphrase: ");
    }
    // There is no picker here because the command chooses the file itself, so this always reports
    // that nothing was picked.
    std::optional<QByteArray> pickFile() override { return std::nullopt; }
    // Opens path afresh on each call and hands ownership to the caller. A file that cannot be
    // opened becomes a runtime_error carrying the native-separator path and the system's reason.
    std::unique_ptr<QIODevice> openPickedFile() override {
        auto f = std::make_unique<QFile>(path);
        if (!f->open(QIODevice::ReadOnly))
            throw std::runtime_error(QStringLiteral("Could not open %1: %2")
                                         .arg(QDir::toNativeSeparators(path), f->errorString())
                                         .toStdString());
        return f;
    }
    // Nothing to show here, because the export commands print the saved path themselves.
    void fileReady(const QString&, const QString&) override {}
    // Written to standard error so that standard output keeps only the command's result.
    void keyKeptForThisRunOnly() override {
        err(QStringLiteral("No system keyring is available: the sync key is kept for this run only."));
    }
};

// The keyring when one answers; otherwise the key lives for this run only.
SecretStore& secrets() {
    // A function-local static, built on first use and shared by every command in this process.
    static KeyringSecretStore store;
    return store;
}

// An absent --user gives an empty name rather than an error.
QString userName(Context& ctx) { return ctx.takeOption(QStringLiteral("--user")).value_or(QString()); }

// Shared by both export commands; sales picks unsynced sales over the catalogue-and-rates patch.
// When --dir is given, it is set on the service before the export so the file is saved there.
int exportWith(Context& ctx, bool sales) {
    const QString user = userName(ctx);
    const auto dir = ctx.takeOption(QStringLiteral("--dir"));
    CliSyncUi ui;
    SyncService sync(ui, &DatabaseHelper::instance(), &secrets());
    if (dir) sync.setSaveFolder(*dir);
    const auto path = sales ? sync.exportUnsyncedSales(user) : sync.exportProductsAndRates(user);
    // An export that yields no path is reported as the missing-passphrase message, with a failed
    // exit.
    if (!path) {
        err(QString::fromUtf8(kSyncNoPassphrase));
        return kExitFailed;
    }
    // Only the path goes to standard output, so a script can capture it.
    out(QDir::toNativeSeparators(*path));
    return kExitOk;
}

int runExportSales(Context& ctx) { return exportWith(ctx, true); }
int runExportPatch(Context& ctx) { return exportWith(ctx, false); }

// The FILE argument, checked to be readable before the passphrase is asked for.
std::optional<QString> fileArg(Context& ctx) {
    // Takes the first remaining positional argument; the caller relies on one being there.
    const QString path = ctx.args.takeFirst();
    // Never opened but through SQLite: closing a descriptor of our own drops its locks.
    if (db::namesDatabaseFile(path, ctx.dbPath)) {
        err(QStringLiteral("Could not open %1: it is the database itself, not a sync file")
                .arg(QDir::toNativeSeparators(path)));
        return std::nullopt;
    }
    // Opened only to prove the file is readable. The QFile closes when it goes out of scope, and
    // the same path is returned for the service to open again.
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("Could not open %1: %2").arg(QDir::toNativeSeparators(f.fileName()), f.errorString()));
        return std::nullopt;
    }
    return f.fileName();
}

// The file is checked before the service is built, so an unreadable path fails without asking for
// a passphrase.
int runImport(Context& ctx) {
    CliSyncUi ui;
    const auto path = fileArg(ctx);
    if (!path) return kExitFailed;
    ui.path = *path;
    SyncService sync(ui, &DatabaseHelper::instance(), &secrets());
    const ImportResult result = sync.pickAndImportFile();
    // Only a patch, sales or ack result counts as success; any other kind goes to standard error
    // with a failed exit.
    const bool ok = result.kind == ImportKind::patch || result.kind == ImportKind::sales ||
                    result.kind == ImportKind::ack;
    if (ok) out(result.message);
    else err(result.message);
    return ok ? kExitOk : kExitFailed;
}

// skippedSales may hold fewer records than skippedCount; the rest are summed up in one closing
// line. With 12 skipped and 10 listed, that line reads "… and 2 more skipped sale(s)".
void printSkipped(const SalesImportResult& result) {
    // The amount is in the sale's own currency. A totalUsdEquiv of 2.50 at a rateAtSale of 4000
    // hands 10000 to centsMoney.
    for (const SaleRecord& s : result.skippedSales)
        out(QStringLiteral("\u2022 product #%1, qty %2, %3 %4")
                .arg(s.productId)
                .arg(s.qty)
                .arg(s.currencyUsed, centsMoney(s.totalUsdEquiv * s.rateAtSale)));
    if (const qint64 more = result.skippedCount - result.skippedSales.size(); more > 0)
        out(QStringLiteral("\u2026 and %1 more skipped sale(s)").arg(more));
}

// Options are taken before fileArg so that the FILE argument is what remains first.
int runImportSales(Context& ctx) {
    const QString user = userName(ctx);
    const auto dir = ctx.takeOption(QStringLiteral("--dir"));
    CliSyncUi ui;
    const auto path = fileArg(ctx);
    if (!path) return kExitFailed;
    ui.path = *path;
    SyncService sync(ui, &DatabaseHelper::instance(), &secrets());
    if (dir) sync.setSaveFolder(*dir);
    // The key is settled before the import starts, so a missing passphrase stops the command
    // before any sale is read.
    if (!sync.ensureKey()) {
        err(QString::fromUtf8(kSyncNoPassphrase));
        return kExitFailed;
    }
    const SalesImportResult result = sync.importSalesFromFile();
    if (result.errorMessage) {
        err(*result.errorMessage);
        return kExitFailed;
    }
    out(SyncService::salesMessage(result));
    printSkipped(result);
    // The sales are committed by now: a failure from here on must not read as "nothing done".
    try {
        // When the acknowledgement export gives no path, nothing is printed and the command still
        // exits OK.
        if (const auto ackPath = sync.exportAckFile(result.ack(), user))
            out(QDir::toNativeSeparators(*ackPath));
    } catch (const std::exception& e) {
        err(QStringLiteral("The sales were imported, but the acknowledgement could not be saved: %1 "
                           "Importing the same file again adds nothing twice and saves it.")
                .arg(QString::fromUtf8(e.what())));
        // Kept distinct from kExitFailed so a caller can tell the imported-but-unacknowledged case
        // apart.
        return kExitAckNotSaved;
    }
    return kExitOk;
}

int runResetPassphrase(Context&) {
    CliSyncUi ui;
    // A temporary service is enough, since it is needed only for this one call.
    SyncService(ui, &DatabaseHelper::instance(), &secrets()).resetSyncPassphrase();
    out(QStringLiteral("The sync passphrase was cleared; it will be asked for at the next sync."));
    return kExitOk;
}

constexpr const char* kPassphraseNote =
    "The sync passphrase is read from KESTRAVA_SYNC_PASSPHRASE or asked on the terminal.";

// Each Registration pairs a command name with its usage line, handler, database use and note. The
// exports use DatabaseUse::Checked, the imports DatabaseUse::Existing, and the reset
// DatabaseUse::None.
const Registration exportSales{"export-sales",
                               "export-sales [--user NAME] [--dir DIR]   save unsynced sales as a sync file",
                               &runExportSales, DatabaseUse::Checked, kPassphraseNote};
const Registration exportPatch{"export-patch",
                               "export-patch [--user NAME] [--dir DIR]   save catalogue and rates as a sync file",
                               &runExportPatch, DatabaseUse::Checked, kPassphraseNote};
const Registration importFile{"import", "import FILE               import a stock patch, sales or ack file",
                              &runImport, DatabaseUse::Existing, kPassphraseNote};
const Registration importSales{
    "import-sales", "import-sales FILE [--user NAME] [--dir DIR]   import sales, save the acknowledgement",
    &runImportSales, DatabaseUse::Existing,
    "The sync passphrase is read from KESTRAVA_SYNC_PASSPHRASE or asked on the terminal.\n"
    "Exits 3 when the sales were imported but the acknowledgement could not be saved;\n"
    "importing the same file again adds nothing twice and saves it."};
const Registration resetPassphrase{"reset-passphrase", "reset-passphrase          forget the sync key",
                                   &runResetPassphrase, DatabaseUse::None};

}  // namespace
}  // namespace kestrava::cli
