// The stocktake at 1024 x 600 and 1366 x 768: the count sheet part-way through a blind count,
// its review, and the count as a past record once applied.
#include "app/db/stocktake_store.h"
#include "app/db/database_helper.h"
#include "app/models/app_user.h"
#include "app/screens/catalogue/stocktake/stocktake_model.h"
#include "app/screens/catalogue/stocktake/stocktake_record_screen.h"
#include "app/screens/catalogue/stocktake/stocktake_screen.h"

#include <QTableView>

#include <algorithm>

// Last: it takes the Qt and theme headers above as given.
#include "tools/screenshots/shooter.h"

namespace shots {

void shootStocktake(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    const QSize original = window.size();
    DatabaseHelper& store = DatabaseHelper::instance();
    for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
        window.resize(size);
        const QString prefix =
            QStringLiteral("96_stocktake_%1x%2_").arg(size.width()).arg(size.height());
        window.showHome(QString::fromLatin1(kRoleAdmin), context.adminId);
        settle();
        auto* screen = new StocktakeScreen(QStringLiteral("Owner"));
        window.pushScreen(screen);
        screen->loadData();
        screen->startCount();
        // Every fourth product counted: most as expected, some short, one found.
        StocktakeModel* sheet = screen->sheet();
        const QList<StocktakeLine> lines = sheet->lines();
        for (int i = 0; i < lines.size(); i += 4) {
            const StocktakeLine& l = lines[i];
            const std::int64_t off = i % 12 == 0 ? 2 : (i % 20 == 0 ? -1 : 0);
            sheet->setData(sheet->index(i, StocktakeModel::CountedColumn),
                           QString::number(std::max<std::int64_t>(0, l.expected - off)),
                           Qt::EditRole);
        }
        screen->scanOrSearch(lines.value(5).name.left(6));
        shooter.shot(prefix + QStringLiteral("sheet"));
        screen->showReview();
        shooter.shot(prefix + QStringLiteral("review"));
        screen->apply(true);
        const auto past = StocktakeStore(store).applied();
        if (!past.isEmpty()) {
            auto* record = new StocktakeRecordScreen(past.first().count.id);
            window.pushScreen(record);
            record->loadData();
            shooter.shot(prefix + QStringLiteral("past_count"));
            window.popScreen();
            settle(50);
        }
        window.popScreen();
        settle(50);
    }
    window.resize(original);
    settle();
}

}  // namespace shots
