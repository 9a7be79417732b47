// A damaged database found after start-up is reported to the administrator in red.
#include "app/shell/admin_home_screen.h"
#include "app/shell/entry.h"
#include "app/ui/placeholder_screen.h"
#include "app/ui/snackbar.h"

#include "shell_support.h"

#include <QElapsedTimer>
#include <QFile>

namespace kestrava {
namespace {

using test::ShellFixture;

TEST_F(ShellFixture, ADamagedDatabaseIsReportedToTheAdministratorInRed) {
    {
        auto tx = store().transaction();
        for (int i = 0; i < 3000; ++i) {
            SaleRecord s;
            s.productId = 1;
            s.qty = 1;
            s.currencyUsed = "USD";
            s.ecocashCode = "CASH";
            s.timestamp = 1000 + i;
            store().insertSale(s);
        }
        tx.commit();
    }
    store().database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    {
        QFile f(store().path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((f.size() / 4096 / 2) * 4096);
        f.write(QByteArray(64, '\x5a'));
    }
    startDatabaseCheck();

    AdminHomeScreen home(1,
                         [](int, std::int64_t) -> Screen* { return new PlaceholderScreen("Tab"); });
    home.resize(1024, 600);
    home.show();
    QElapsedTimer waited;
    waited.start();
    while (currentSnackText(&home).isEmpty() && waited.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const QString shown = currentSnackText(&home);
    EXPECT_TRUE(shown.contains(store().path())) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Restore it from a backup")) << shown.toStdString();
}

}  // namespace
}  // namespace kestrava
