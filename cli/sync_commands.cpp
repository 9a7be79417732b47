// Device sync from the command line: the same operations as the application, no widgets.
#include "cli/cli.h"
#include "cli/terminal.h"

#include "app/db/database_helper.h"
#include "app/services/sync_secret_store.h"
#include "app/utils/money.h"
#include "app/services/sync_service.h"

#include <QBuffer>
#include <QFile>

namespace kestrava::cli {
namespace {

class CliSyncUi final : public SyncUi {
public:
    std::optional<QByteArray> file;
    // A sales file is read from disk a piece at a time instead.
    std::optional<QString> path;

    std::optional<QString> askPassphrase() override {
        const QByteArray env = qgetenv("KESTRAVA_SYNC_PASSPHRASE");
        if (!env.isEmpty()) return QString::fromUtf8(env);
        return readHiddenLine("Shared sync passphrase: ");
    }
    std::optional<QByteArray> pickFile() override { return file; }
    std::unique_ptr<QIODevice> openPickedFile() override {
        if (!path) return SyncUi::openPickedFile();
        auto f = std::make_unique<QFile>(*path);
        if (!f->open(QIODevice::ReadOnly)) return std::make_unique<QBuffer>();  // reads as empty
        return f;
    }
    void fileReady(const QString&, const QString&) override {}
    void keyKeptForThisRunOnly() override {
        err(QStringLiteral("No system keyring is available: the sync key is kept for this run only."));
    }
};

// The keyring when one answers; otherwise the key lives for this run only.
SecretStore& secrets() {
    static KeyringSecretStore store;
    return store;
}

QString userName(Context& ctx) { return ctx.takeOption(QStringLiteral("--user")).value_or(QString()); }

int exportWith(Context& ctx, bool sales) {
    const QString user = userName(ctx);
    const auto dir = ctx.takeOption(QStringLiteral("--dir"));
    CliSyncUi ui;
    SyncService sync(ui, &DatabaseHelper::instance(), &secrets());
    if (dir) sync.setSaveFolder(*dir);
    const auto path = sales ? sync.exportUnsyncedSales(user) : sync.exportProductsAndRates(user);
    if (!path) {
        err(QString::fromUtf8(kSyncNoPassphrase));
        return 1;
    }
    out(*path);
    return 0;
}

int runExportSales(Context& ctx) { return exportWith(ctx, true); }
int runExportPatch(Context& ctx) { return exportWith(ctx, false); }

// The FILE argument, checked to be readable; none (after saying why) otherwise.
std::optional<QString> fileArg(Context& ctx) {
    if (ctx.args.isEmpty()) {
        err(QStringLiteral("a FILE is required"));
        return std::nullopt;
    }
    QFile f(ctx.args.takeFirst());
    if (!f.open(QIODevice::ReadOnly)) {
        err(QStringLiteral("Could not open %1: %2").arg(f.fileName(), f.errorString()));
        return std::nullopt;
    }
    return f.fileName();
}

std::optional<QByteArray> readFileArg(Context& ctx) {
    const auto path = fileArg(ctx);
    if (!path) return std::nullopt;
    QFile f(*path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    return f.readAll();
}

int runImport(Context& ctx) {
    CliSyncUi ui;
    ui.file = readFileArg(ctx);
    if (!ui.file) return 1;
    SyncService sync(ui, &DatabaseHelper::instance(), &secrets());
    const ImportResult result = sync.pickAndImportFile();
    const bool ok = result.kind == ImportKind::patch || result.kind == ImportKind::sales ||
                    result.kind == ImportKind::ack;
    if (ok) out(result.message);
    else err(result.message);
    return ok ? 0 : 1;
}

int runImportSales(Context& ctx) {
    const QString user = userName(ctx);
    const auto dir = ctx.takeOption(QStringLiteral("--dir"));
    CliSyncUi ui;
    ui.path = fileArg(ctx);
    if (!ui.path) return 1;
    SyncService sync(ui, &DatabaseHelper::instance(), &secrets());
    if (dir) sync.setSaveFolder(*dir);
    if (!sync.ensureKey()) {
        err(QString::fromUtf8(kSyncNoPassphrase));
        return 1;
    }
    const SalesImportResult result = sync.importSalesFromFile();
    if (result.errorMessage) {
        err(*result.errorMessage);
        return 1;
    }
    out(SyncService::salesMessage(result));
    for (const SaleRecord& s : result.skippedSales)
        out(QStringLiteral("\u2022 product #%1, qty %2, %3 %4")
                .arg(s.productId)
                .arg(s.qty)
                .arg(s.currencyUsed, centsMoney(s.totalUsdEquiv * s.rateAtSale)));
    if (const auto path = sync.exportAckFile(result.ack(), user)) out(*path);
    return 0;
}

int runResetPassphrase(Context&) {
    CliSyncUi ui;
    SyncService(ui, &DatabaseHelper::instance(), &secrets()).resetSyncPassphrase();
    out(QStringLiteral("The sync passphrase was cleared; it will be asked for at the next sync."));
    return 0;
}

const Registration exportSales{"export-sales",
                               "export-sales [--user NAME] [--dir DIR]   save unsynced sales as a sync file",
                               &runExportSales};
const Registration exportPatch{"export-patch",
                               "export-patch [--user NAME] [--dir DIR]   save catalogue and rates as a sync file",
                               &runExportPatch};
const Registration importFile{"import", "import FILE               import a stock patch, sales or ack file",
                              &runImport};
const Registration importSales{
    "import-sales", "import-sales FILE [--user NAME] [--dir DIR]   import sales, save the acknowledgement",
    &runImportSales};
const Registration resetPassphrase{"reset-passphrase", "reset-passphrase          forget the sync key",
                                   &runResetPassphrase};

}  // namespace
}  // namespace kestrava::cli
