#pragma once

#include "cli_process.h"
#include "store_fixture.h"

#include "app/models/sale_record.h"

#include <QUuid>

namespace kestrava::testing {

// A store with products and helpers to ring up sale lines and to touch the file behind the
// store's back, as someone with a database tool would.
class SalesStoreTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        bread_ = store().insertProduct(Product{std::nullopt, "Bread", 0.8, 1.25, 100, {}, {}, {}});
        milk_ =
            store().insertProduct(Product{std::nullopt, "Milk \"2L\"", 1.0, 1.5, 100, {}, {}, {}});
    }

    static SaleRecord line(std::int64_t productId, std::int64_t qty, double totalUsd,
                           std::int64_t at, const QString& currency = "USD", double rate = 1.0,
                           const QString& code = "CASH", std::int64_t cashier = 2) {
        SaleRecord r;
        r.productId = productId;
        r.qty = qty;
        r.currencyUsed = currency;
        r.rateAtSale = rate;
        r.totalUsdEquiv = totalUsd;
        r.ecocashCode = code;
        r.timestamp = at;
        r.cashierId = cashier;
        r.saleGroupId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        return r;
    }

    // Runs SQL on a connection of its own, outside the store.
    void tamper(const QByteArray& sql) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(dbPath().toUtf8().constData(), &raw), SQLITE_OK);
        db::Connection c(raw);
        c.exec(sql.constData());
    }

    struct VerifyRun {
        int exit;
        QString out;  // standard output and error
    };
    // `kestrava-cli verify` on the store's file (or `file`), in an environment of its own;
    // `inChild` runs in the child before the program starts.
    VerifyRun verify(const QStringList& extra, const std::function<void()>& inChild = {},
                     const QString& file = {}) {
        const CliRun r = runCli(QStringList{"--db", file.isEmpty() ? dbPath() : file, "verify"} + extra,
                                privateCliEnvironment(dir_.filePath("home")), inChild);
        return {r.code, r.out + r.err};
    }

    std::int64_t bread_ = 0;
    std::int64_t milk_ = 0;
};

}  // namespace kestrava::testing
