#include "app/shell/entry.h"
#include "app/db/database_files.h"

#include "app/db/database_helper.h"
#include "app/shell/safety/auto_backup.h"
#include "app/shell/kestrava_app.h"
#include "app/shell/safety/startup_restore.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"

#include <sqlite3.h>

#include <QApplication>
#include <QFutureWatcher>
#include <QLocale>
#include <QMessageBox>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <optional>

namespace kestrava {

bool sqliteLoads() {
    sqlite3* db = nullptr;
    const int rc = sqlite3_open(":memory:", &db);
    const bool ok = rc == SQLITE_OK && db != nullptr;
    sqlite3_close(db);
    return ok;
}

QStringList entryArguments(int argc, const char* const* argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

namespace {
using CheckFuture = QFuture<std::optional<QString>>;
std::optional<CheckFuture>& databaseCheck() {
    static std::optional<CheckFuture> check;
    return check;
}

void fatal(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QStringLiteral("kestrava"), text, QMessageBox::Close);
    box.exec();
}
}  // namespace

void startDatabaseCheck() {
    if (databaseCheck()) return;
    // Its own read-only connection: the till stays usable while a large file is read.
    databaseCheck() = QtConcurrent::run(safetyThread(), []() -> std::optional<QString> {
        try {
            return DatabaseHelper::instance().checkIntegrity();
        } catch (const std::exception&) {
            return std::nullopt;  // busy or unreadable now: the store's own errors will say so
        }
    });
}

void whenDatabaseChecked(QObject* context, std::function<void(const QString&)> onProblem) {
    if (!databaseCheck()) return;
    auto* watcher = new QFutureWatcher<std::optional<QString>>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context,
                     [watcher, onProblem = std::move(onProblem)] {
                         const auto problem = watcher->result();
                         watcher->deleteLater();
                         if (problem) onProblem(*problem);
                     });
    watcher->setFuture(*databaseCheck());
}

int runKestrava(QApplication& app, const QString& dbPath, const QStringList& arguments) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppTheme::apply(app);
    if (!sqliteLoads()) {
        fatal(QStringLiteral("The SQLite library could not be loaded."));
        return 1;
    }
    DatabaseHelper::configureInstance(dbPath);
    QString restored;
    try {
        DatabaseHelper::instance().database();
    } catch (const std::exception& e) {
        // Before anything else: the way back is a backup, and the damaged file is kept.
        StartupRestoreDialog offer(dbPath, QString::fromUtf8(e.what()));
        if (offer.exec() != QDialog::Accepted) return 1;
        restored = offer.message();
        DatabaseHelper::configureInstance(dbPath);
        try {
            DatabaseHelper::instance().database();
        } catch (const std::exception& again) {
            // The store's messages name the file already; say where it is only when one does not.
            const QString why = QString::fromUtf8(again.what());
            fatal(why.contains(dbPath)
                      ? QStringLiteral("The database could not be opened:\n%1").arg(why)
                      : QStringLiteral("The database could not be opened:\n%1\n\n%2")
                            .arg(dbPath, why));
            return 1;
        }
    }
    startDatabaseCheck();

    KestravaApp window(arguments);
    window.placeOnScreen(QPoint(kWindowX, kWindowY), QSize(kWindowWidth, kWindowHeight));
    window.winId();  // creates the native window
    if (!window.windowHandle()) return 1;
    // Lay out and draw the first frame before the window appears, so it never shows empty.
    window.grab();
    window.show();
    if (!restored.isEmpty()) showSnack(&window, restored, SnackKind::Success, kSnackImportFailureMs);
    // Damage found by the check after start: the same offer, over whatever is shown.
    whenDatabaseChecked(&window, [&window, dbPath](const QString& problem) {
        runGuarded(&window, [&] {
            StartupRestoreDialog offer(dbPath, problem, &window);
            if (offer.exec() != QDialog::Accepted) return;
            replacedSinceLastLook(DatabaseHelper::instance());
            window.signOut();
            showSnack(&window, offer.message(), SnackKind::Success, kSnackImportFailureMs);
        });
    });
    watchForRestores(window);
    setAutoBackupsEnabled(true);
    startAutoBackup(BackupTrigger::Start);
    const int rc = app.exec();
    // The window is gone; the last backup of the session finishes before the process does.
    startAutoBackup(BackupTrigger::Close);
    waitForAutoBackup();
    return rc == 0 ? 0 : 1;
}

}  // namespace kestrava
