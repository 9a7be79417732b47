// The painted ledger list: amounts line up whether or not a row has its bin button.
#include "app/screens/ledgers/ledger_list.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>

namespace kestrava {
namespace {

// The rightmost column of `rect` holding a pixel of `colour` (antialiasing allowed), or -1.
int rightmostOf(const QImage& image, const QRect& rect, const QColor& colour) {
    for (int x = rect.right(); x >= rect.left(); --x)
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 30 &&
                std::abs(c.green() - colour.green()) < 30 &&
                std::abs(c.blue() - colour.blue()) < 30)
                return x;
        }
    return -1;
}

TEST(LedgerListTest, AmountsLineUpBetweenRowsWithAndWithoutTheBin) {
    const QColor amount(250, 40, 200);  // a colour nothing else in a row uses
    LedgerListView view;
    view.resize(520, 260);
    QVector<LedgerRow> rows(3);
    for (int i = 0; i < rows.size(); ++i) {
        rows[i].title = QStringLiteral("Row %1").arg(i);
        rows[i].amount = QStringLiteral("$1%1.00").arg(i);
        rows[i].amountColour = amount;
    }
    rows[1].deletable = true;
    view.rows()->setRows(rows);
    view.show();
    const QImage image = view.viewport()->grab().toImage();
    QList<int> edges;
    for (int r = 0; r < rows.size(); ++r)
        edges << rightmostOf(image, view.visualRect(view.model()->index(r, 0)), amount);
    ASSERT_GT(edges[0], 0);
    EXPECT_NEAR(edges[1], edges[0], 1);
    EXPECT_NEAR(edges[2], edges[0], 1);
    // The bin sits to the right of the amounts.
    EXPECT_LT(edges[1],
              LedgerRowDelegate::binRect(view.visualRect(view.model()->index(1, 0))).left());
}

}  // namespace
}  // namespace kestrava
