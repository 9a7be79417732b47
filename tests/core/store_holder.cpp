/*
 * Runs as a second process for the tests. It reads one command per line from standard input and
 * runs it against a store on the given file, so the tests can make two programs share one
 * database. Each command runs inside its own try block, and the reply is "ok" or "error: " with
 * the exception text, so a failing command never ends the loop. The store pointer and the product
 * id persist between commands, and "sale", "startup-check", "import-check" and "identity" use the
 * store that "open" made, so "open" must come first.
 */
#include "store_holder.h"

#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/safety/backup_service.h"
#include "app/services/safety/journal_check.h"

#include <QFileInfo>
#include <QUuid>

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

namespace kestrava::testing {

namespace {

// Uses the current clock, and each call draws a fresh group id, so every "sale" command is its own
// one-line checkout.
SaleRecord cashLine(std::int64_t productId) {
    SaleRecord r;
    r.productId = productId;
    r.qty = 1;
    r.currencyUsed = QStringLiteral("USD");
    r.rateAtSale = 1.0;
    r.totalUsdEquiv = 1.25;
    r.ecocashCode = QStringLiteral("CASH");
    r.timestamp = clockNowMs();
    r.cashierId = 2;
    r.saleGroupId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return r;
}

}  // namespace

int holdStore(const char* path) {
    const QString file = QString::fromLocal8Bit(path);
    Platform p;
    p.preferences = std::make_shared<MemoryStore>();
    // Roots the fixed folders at the database file's own folder, and keeps preferences in memory
    // so the process touches no real settings.
    p.folders = std::make_shared<FixedFolders>(QFileInfo(file).absolutePath());
    setPlatform(p);
    std::unique_ptr<DatabaseHelper> store;
    std::int64_t product = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        try {
            const QString command = QString::fromStdString(line);
            // Holds everything after the first space, for example "backup /tmp/b.db" gives
            // "/tmp/b.db". Single-word commands get an empty string.
            const QString arg = command.section(' ', 1);
            if (command == "open") {
                // A repeated "open" replaces the previous store and inserts a further "Bread"
                // product, so product then holds the newest id.
                store = std::make_unique<DatabaseHelper>(file);
                product = store->insertProduct(Product{std::nullopt, "Bread", 0.8, 1.25, 100, {}, {}, {}});
            } else if (command == "sale") {
                store->insertSale(cashLine(product));
            } else if (command == "startup-check") {  // the damage check after the window opens
                store->checkIntegrity();
            } else if (command == "journal-check") {  // the settings card's journal check
                checkSalesJournalFile(file);
            } else if (command == "import-check") {  // what an import checks before it writes
                checkTablesIntegrity(*store, {QStringLiteral("sales"), QStringLiteral("products")});
            } else if (command.startsWith("backup ")) {  // "Back up now" and the automatic backup
                // A failed backup is thrown so that the catch below reports it as "error: "
                // followed by its message.
                const BackupResult r = BackupService(file).backup(arg);
                if (!r.ok) throw std::runtime_error(r.message.toStdString());
            } else if (command == "identity") {  // the backup cards and the restore list
                // Both results are discarded. Only whether these reads throw reaches the parent.
                databaseIdentity(*store);
                db::readDatabaseHeader(file);
            } else {
                throw std::runtime_error("unknown command " + line);
            }
            // endl flushes, so a parent reading the pipe sees each answer as soon as its command
            // finishes.
            std::cout << "ok" << std::endl;
        } catch (const std::exception& e) {
            std::cout << "error: " << e.what() << std::endl;
        }
    }
    return 0;
}

}  // namespace kestrava::testing
