// The checkout's dialogs as a cashier meets them: Cancel and Enter, the credit picker's
// selection, the pay-by calendar, button order and what a disabled button looks like.
#include "app/screens/settings/admin_rates_screen.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/dialogs/checkout_dialogs.h"
#include "gui/pos_test_support.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCommandLinkButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <cstdlib>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// Each test runs under the application's dark theme; the stylesheet in place before is saved and
// put back in TearDown, so later tests in the same process start from it again.
class PosDialogsTest : public ::testing::Test {
  protected:
    // The style the application runs with, so the tests see what the cashier sees.
    void SetUp() override {
        previous_ = qApp->styleSheet();
        qApp->setStyleSheet(AppTheme::darkTheme().styleSheet);
    }
    void TearDown() override { qApp->setStyleSheet(previous_); }
    QString previous_;
};

TEST_F(PosDialogsTest, PaymentMethodHasCancelAndEnterChoosesTheFocusedTile) {
    // Each then() answer is meant for one dialog, in the order the two choosePaymentMethod calls
    // below open them: the first is cancelled, and in the second Return is pressed on the focused
    // ECOCASH tile.
    DialogScript script;
    script.then([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("Cancel")); })
        .then([](QWidget* d) {
            auto* ecocash = d->findChild<QCommandLinkButton*>("ECOCASH");
            ecocash->setFocus();
            QTest::keyClick(ecocash, Qt::Key_Return);
        });
    EXPECT_EQ(choosePaymentMethod(nullptr), std::nullopt);
    EXPECT_EQ(choosePaymentMethod(nullptr), std::optional<QString>("ECOCASH"));
    // No stray dialogs means no dialog opened beyond the two that were answered.
    EXPECT_EQ(script.strays(), 0);
}

TEST_F(PosDialogsTest, EnterClosesSaleCompletedThroughDone) {
    int printed = 0;
    // The print callback only counts its calls, so the test can show that Enter never prints the
    // receipt.
    ReceiptOfferDialog dialog("KESTRAVA\n...", "USD 2.50", [&] { ++printed; }, {});
    dialog.show();
    // Makes the dialog the active window, so the key press meets it the way it would on the till.
    QApplication::setActiveWindow(&dialog);
    settle();
    auto* done = dialog.findChild<QPushButton*>("Done");
    EXPECT_TRUE(done->isDefault());
    // With no focused child, Return goes to the dialog itself, and the dialog's default-button
    // handling still applies.
    QWidget* focus = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
    QTest::keyClick(focus, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
    // Enter must close the dialog through Done without running the print action.
    EXPECT_EQ(printed, 0);
}

// Builds count customers with ids 1..count and two-digit zero-padded names, all owing the same
// balance; for example, i = 0 gives id 1 and "Customer 01", and i = 29 gives "Customer 30".
QList<CustomerSummary> summaries(int count, double balance) {
    QList<CustomerSummary> out;
    for (int i = 0; i < count; ++i) {
        CustomerSummary s;
        s.customer.id = i + 1;
        s.customer.name = QStringLiteral("Customer %1").arg(i + 1, 2, 10, QLatin1Char('0'));
        s.balance = balance;
        out << s;
    }
    return out;
}

TEST_F(PosDialogsTest, NewCustomerIsScrolledToHighlightedAndNamedByTheButton) {
    QList<CustomerSummary> book = summaries(30, 5.0);
    // The loader captures book by reference, so the customer the adder appends is in the list the
    // next time the picker loads it.
    CreditCustomerPicker picker([&] { return book; },
                                [&](QWidget*) {
                                    CustomerSummary added;
                                    added.customer.id = 99;
                                    added.customer.name = "Zanele New";
                                    book << added;  // no balance: sorts to the bottom
                                    return std::optional<Customer>(added.customer);
                                },
                                QDate(2025, 3, 7));
    picker.show();
    settle();
    auto* list = picker.findChild<QListWidget*>("customerList");
    auto* chosen = picker.findChild<QLabel*>("chosenCustomer");
    auto* sell = picker.findChild<QPushButton*>("Sell on credit");
    // No customer is chosen at the start, so selling on credit is not possible yet.
    EXPECT_FALSE(sell->isEnabled());
    EXPECT_FALSE(chosen->text().contains("Zanele"));

    QTest::mouseClick(picker.findChild<QPushButton*>("New customer"), Qt::LeftButton);
    settle();
    // After the add, the new customer is expected to be the last row of the reloaded list.
    QListWidgetItem* last = list->item(list->count() - 1);
    ASSERT_EQ(last->text(), "Zanele New");
    EXPECT_TRUE(last->isSelected());
    // The row's rectangle must lie inside the viewport, which shows it was scrolled into view and
    // not only selected.
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(last)));
    EXPECT_TRUE(sell->isEnabled());
    EXPECT_EQ(chosen->text(), "To: Zanele New");
    EXPECT_TRUE(chosen->isVisible());
    ASSERT_TRUE(picker.choice());
    EXPECT_EQ(picker.choice()->customer.id, 99);
}

// Names are drawn in the text colour; only the "owes" line is orange.
TEST_F(PosDialogsTest, CustomerNamesAreNotOrangeOnlyTheOwesLine) {
    // One customer owing 12.5 and no adder; the fixed size keeps the row geometry stable for the
    // pixel checks.
    CreditCustomerPicker picker([] { return summaries(1, 12.5); }, {}, QDate(2025, 3, 7));
    picker.resize(460, 480);
    picker.show();
    settle();
    auto* list = picker.findChild<QListWidget*>("customerList");
    const QRect row = list->visualItemRect(list->item(0));
    const QImage shot = list->viewport()->grab().toImage();
    // Maps logical pixels to the grabbed image's device pixels; on a 2x screen an 800-pixel-wide
    // image of a 400-pixel viewport gives scale 2, so logical x = 10 reads image pixel 20.
    const qreal scale = qreal(shot.width()) / list->viewport()->width();
    auto orangeIn = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = row.left(); x < row.right(); ++x) {
                const QColor c = shot.pixelColor(int(x * scale), int(y * scale));
                // A pixel counts as orange when red > 200, green is 101–169 and blue < 90: (255,
                // 140, 0) counts, while light text such as (230, 230, 230) fails the green bound.
                if (c.red() > 200 && c.green() > 100 && c.green() < 170 && c.blue() < 90) ++n;
            }
        return n;
    };
    // The top half of the row holds the name and the bottom half holds the owes line; stopping at
    // mid - 1 keeps one pixel clear of the boundary.
    const int mid = row.top() + row.height() / 2;
    EXPECT_EQ(orangeIn(row.top(), mid - 1), 0);  // the name's line
    EXPECT_GT(orangeIn(mid, row.bottom()), 10);  // "owes $12.50"
    // The amount owed is also in the accessible text, so it does not depend on colour alone.
    EXPECT_TRUE(list->item(0)->data(Qt::AccessibleTextRole).toString().contains("owes $12.50"));
}

TEST_F(PosDialogsTest, PayByCalendarShowsEveryWeekRowAndGreysDaysBeforeToday) {
    // A fixed today keeps the dates three days either side within March 2025, the page shown
    // below.
    const QDate today(2025, 3, 12);
    DialogScript script;
    bool allRows = false;
    QColor pastColour, futureColour;
    script.then([&](QWidget* d) {
        auto* calendar = d->findChild<QCalendarWidget*>("calendar");
        calendar->setCurrentPage(2025, 3);
        settle();
        // The calendar's day grid is its internal table view.
        auto* view = calendar->findChild<QTableView*>();
        // The day names and six week rows, all inside the view.
        const int rows = view->model()->rowCount();
        // Row 0 holds the day names and rows 1–6 the weeks; the last row must start at or below
        // the top of the viewport and end within its height.
        allRows = rows == 7 && view->rowViewportPosition(rows - 1) >= 0 &&
                  view->rowViewportPosition(rows - 1) + view->rowHeight(rows - 1) <=
                      view->viewport()->height();
        // The colours are read from the calendar's per-date formats, not from pixels.
        pastColour = calendar->dateTextFormat(today.addDays(-3)).foreground().color();
        futureColour = calendar->dateTextFormat(today.addDays(3)).foreground().color();
        EXPECT_EQ(calendar->minimumDate(), today);
        // The queued reject closes the dialog after this answer returns, so pickDate returns
        // nullopt.
        QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
    });
    // A shown window serves as the dialog's parent.
    QWidget window;
    window.resize(500, 500);
    window.show();
    EXPECT_EQ(pickDate(&window, "Pay by", today, today.addDays(3650), today.addDays(7)),
              std::nullopt);
    EXPECT_TRUE(allRows);
    // Greyed: darker and less saturated than the light text of the days that can be picked.
    EXPECT_LT(pastColour.lightness(), AppTheme::text().lightness() - 60);
    // The future day may carry no colour of its own (invalid), but it must not share the past
    // days' grey.
    EXPECT_FALSE(futureColour.isValid() && futureColour == pastColour);
}

TEST_F(PosDialogsTest, SetRateShowsCancelThenSave) {
    DialogScript script;
    int cancelX = -1, saveX = -1;
    script.then([&](QWidget* d) {
        auto* cancel = d->findChild<QPushButton*>("cancelRate");
        auto* save = d->findChild<QPushButton*>("saveRate");
        ASSERT_NE(cancel, nullptr);
        ASSERT_NE(save, nullptr);
        // Mapping each button's origin into dialog coordinates makes the two x values comparable,
        // whatever layouts the buttons sit in.
        cancelX = cancel->mapTo(d, QPoint()).x();
        saveX = save->mapTo(d, QPoint()).x();
        clickLater(cancel);
    });
    // The positions are recorded before the Cancel click, and the cancel gives nullopt.
    EXPECT_EQ(askRate(nullptr, "ZAR", 18.5), std::nullopt);
    EXPECT_LT(cancelX, saveX);
}

// A disabled primary button must not look like a live one: no accent fill.
TEST_F(PosDialogsTest, DisabledButtonsLookDisabled) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* live = new QPushButton("Complete Sale", &window);
    auto* dead = new QPushButton("Complete Sale", &window);
    // Both buttons have the same text, so any difference in fill comes only from the disabled
    // state.
    dead->setEnabled(false);
    layout->addWidget(live);
    layout->addWidget(dead);
    window.resize(500, 80);
    window.show();
    settle();
    auto fill = [](QPushButton* b) {
        const QImage img = b->grab().toImage();
        // Samples at a tenth of the width and mid height, away from the centred text and the
        // rounded ends.
        return img.pixelColor(img.width() / 10, img.height() / 2);
    };
    // Sum of the per-channel RGB differences, from 0 to 765; for example, (10, 20, 30) against (0,
    // 0, 0) gives 60.
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
               std::abs(a.blue() - b.blue());
    };
    EXPECT_LT(distance(fill(live), AppTheme::accent()), 30);
    EXPECT_GT(distance(fill(dead), AppTheme::accent()), 200);
    // It takes the colour of the card it sits on instead.
    EXPECT_LT(distance(fill(dead), AppTheme::surfaceHigh()), 40);
}

}  // namespace
