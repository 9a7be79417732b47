/*
 * Drives the cashier's till screen through its own widgets: taps on product rows, the plus and
 * minus buttons on cart lines, the currency chips, the search field and scripted barcode dialogs.
 * Each test seeds the store through PosFixture first and then calls open(), because the screen
 * reads the store once, in loadData, when it is opened. Further cases cover the alert rows. The
 * admin sees money rows that the cashier does not. Two parameterised suites pin down when the sync
 * alert shows and when voided sales make a cashier an anomaly.
 */
#include "app/models/ledger.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/till/pos_product_list.h"
#include "app/ui/snackbar.h"
#include "gui/pos_test_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// The fixture builds each screen on the heap at a fixed 1280x720, so the row positions that tap
// relies on do not depend on the machine's screen.
class PosScreenTest : public PosFixture {
protected:
    // Must be called after all seeding. With admin true, the admin's id and the admin flag go to
    // the screen. The settle after loadData lets the product list fill before any tap looks for
    // rows.
    std::unique_ptr<CashierPosScreen> open(bool admin = false) {
        auto screen = std::make_unique<CashierPosScreen>(admin ? adminId() : cashierId(), admin);
        screen->resize(1280, 720);
        screen->show();
        screen->loadData();
        settle();
        return screen;
    }
    // Taps the product row showing `name`.
    void tap(CashierPosScreen& screen, const QString& name) {
        auto* list = screen.findChild<QListView*>("productList");
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data().toString() != name) continue;
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
            return;
        }
        FAIL() << "no row " << name.toStdString();
    }
    // Returns the label text as shown, for example "$ 5.60" in dollars or "R 103.60" after the ZAR
    // chip is clicked.
    QString total(CashierPosScreen& screen) { return child<QLabel>(&screen, "totalLabel")->text(); }
    QString snack(CashierPosScreen& screen) { return currentSnackText(&screen); }
};

TEST_F(PosScreenTest, CartIsLimitedByStockWithTheMessages) {
    // Bread has 3 in stock and Candles has none, so both refusal messages can be reached.
    product("Bread", 1.25, 3);
    product("Candles", 0.5, 0);
    auto screen = open();

    // Three taps on the same product give one line of quantity 3, not three lines.
    for (int i = 0; i < 3; ++i) tap(*screen, "Bread");
    ASSERT_EQ(screen->cart().size(), 1);
    EXPECT_EQ(screen->cart()[0].qty, 3);
    // The added product flashes for a moment (kFlashMs): looked at before the loop turns again.
    EXPECT_EQ(screen->flashProductId(), screen->cart()[0].product.id);
    // The fourth tap would exceed the 3 in stock: the quantity stays 3 and the snack bar says why.
    tap(*screen, "Bread");
    EXPECT_EQ(screen->cart()[0].qty, 3);
    EXPECT_EQ(snack(*screen), "Only 3 in stock");
    // Plus on the line is refused the same way.
    clickLater(child(screen.get(), "Increase"));
    settle();
    EXPECT_EQ(screen->cart()[0].qty, 3);

    // With zero stock the product gets its own message and adds no line, so the cart keeps its
    // single Bread line.
    tap(*screen, "Candles");
    EXPECT_EQ(snack(*screen), "Candles is out of stock");
    EXPECT_EQ(screen->cart().size(), 1);

    // The row shows the check and the badge; the flash ends by itself.
    auto* list = screen->findChild<QListView*>("productList");
    // Bread is the first row of the list model, and its in-cart role reports the 3 held. waitFor
    // then polls until the flash id is cleared without further input.
    const QModelIndex bread = list->model()->index(0, 0);
    EXPECT_EQ(bread.data(PosProductModel::InCartQtyRole).toLongLong(), 3);
    EXPECT_TRUE(waitFor([&] { return !screen->flashProductId(); }, "the flash to end"));
}

// An empty cart hides the cart strip and disables Complete Sale. Two taps give quantity 2, and two
// Decrease clicks take it to 0, which removes the only line.
TEST_F(PosScreenTest, MinusOnTheLastLineEmptiesTheCartAndDisablesCompleteSale) {
    product("Bread", 1.25, 5);
    auto screen = open();
    auto* complete = child<QPushButton>(screen.get(), "completeSale");
    auto* strip = screen->findChild<QWidget*>("cartStrip");
    EXPECT_FALSE(complete->isEnabled());
    EXPECT_FALSE(strip->isVisible());

    tap(*screen, "Bread");
    tap(*screen, "Bread");
    EXPECT_TRUE(complete->isEnabled());
    EXPECT_TRUE(strip->isVisible());
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(child(screen.get(), "Decrease"), Qt::LeftButton);
        settle();
    }
    EXPECT_TRUE(screen->cart().isEmpty());
    EXPECT_FALSE(strip->isVisible());
    EXPECT_FALSE(complete->isEnabled());
    // The empty total still shows the dollar symbol, a space and two decimals.
    EXPECT_EQ(total(*screen), "$ 0.00");
}

TEST_F(PosScreenTest, TotalFollowsTheActiveCurrencyAndKeepsTheCart) {
    // The rates are per US dollar. The cart below is 2 x 1.25 + 3.10 = 5.60 USD, so ZAR gives 5.60
    // x 18.5 = 103.60 and ZiG gives 5.60 x 27 = 151.20.
    store().setRate("ZAR", 18.5);
    store().setRate("ZiG", 27);
    product("Bread", 1.25, 10);
    product("Milk 1L", 3.10, 10);
    auto screen = open();
    tap(*screen, "Bread");
    tap(*screen, "Bread");
    tap(*screen, "Milk 1L");
    EXPECT_EQ(total(*screen), "$ 5.60");
    QTest::mouseClick(child(screen.get(), "chip_ZAR"), Qt::LeftButton);
    EXPECT_EQ(total(*screen), "R 103.60");
    QTest::mouseClick(child(screen.get(), "chip_ZiG"), Qt::LeftButton);
    EXPECT_EQ(total(*screen), "ZiG 151.20");
    // Changing the currency keeps both lines, and only the chip clicked last stays checked.
    EXPECT_EQ(screen->cart().size(), 2);
    EXPECT_TRUE(child(screen.get(), "chip_ZiG")->isChecked());
    EXPECT_FALSE(child(screen.get(), "chip_ZAR")->isChecked());
    // A line's amount is US dollars whatever the currency.
    EXPECT_EQ(screen->findChildren<QLabel*>("cartAmount").first()->text(), "$2.50");
}

TEST_F(PosScreenTest, SearchMatchesNamesCaseInsensitively) {
    product("White bread", 1.0, 4);
    product("Milk", 1.0, 4);
    auto screen = open();
    auto* search = child<QLineEdit>(screen.get(), "productSearch");
    auto* empty = child<QLabel>(screen.get(), "productsEmpty");
    // The leading spaces and the capitals still match "White bread". The filtered list and the
    // list view's model must agree on one row.
    QTest::keyClicks(search, "  BREAD");
    ASSERT_EQ(screen->filteredProducts().size(), 1);
    EXPECT_EQ(screen->filteredProducts()[0].name, "White bread");
    EXPECT_EQ(screen->findChild<QListView*>("productList")->model()->rowCount(), 1);
    // A search that matches nothing makes the empty label visible with the search wording, not the
    // empty-catalogue wording.
    search->setText("sugar");
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), "No products match your search");
}

TEST_F(PosScreenTest, EmptyCatalogueSaysSoWhateverTheSearch) {
    auto screen = open();
    auto* empty = child<QLabel>(screen.get(), "productsEmpty");
    // With no products at all, the empty-catalogue text wins over the search text, both before and
    // after something is typed.
    EXPECT_EQ(empty->text(), "No products yet \u2014 add stock from Admin");
    child<QLineEdit>(screen.get(), "productSearch")->setText("x");
    EXPECT_EQ(empty->text(), "No products yet \u2014 add stock from Admin");
}

TEST_F(PosScreenTest, ScannedCodeFindsTheProductOrSaysWhatWasScanned) {
    Product p;
    p.name = "Sugar 2kg";
    p.retailPriceUsd = 2.2;
    p.qtyStock = 5;
    p.barcode = "6001234";
    store().insertProduct(p);
    auto screen = open();

    DialogScript script;
    // Builds one dialog step for the text given. The step checks the title, fills barcodeField and
    // queues returnPressed, so the signal is delivered inside the scan dialog's own event loop.
    auto type = [](const QString& text) {
        return [text](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Scan barcode");
            auto* field = d->findChild<QLineEdit*>("barcodeField");
            field->setText(text);
            QMetaObject::invokeMethod(field, "returnPressed", Qt::QueuedConnection);
        };
    };
    // The three steps are used up by the three scans in order. "  999 " is reported trimmed as
    // "999", " 6001234" matches Sugar 2kg, and an all-blank entry does nothing.
    script.then(type("  999 ")).then(type(" 6001234")).then(type("   "));
    screen->scanBarcodeToCart();
    EXPECT_EQ(snack(*screen), "No product found for barcode \"999\"");
    screen->scanBarcodeToCart();
    ASSERT_EQ(screen->cart().size(), 1);
    EXPECT_EQ(screen->cart()[0].product.name, "Sugar 2kg");
    // A marker message, so the check after the blank scan shows that no new snack replaced it.
    showSnack(screen.get(), "-");
    screen->scanBarcodeToCart();  // blank: nothing happens
    EXPECT_EQ(snack(*screen), "-");
    EXPECT_EQ(screen->cart().size(), 1);
    EXPECT_EQ(script.strays(), 0);
}

TEST_F(PosScreenTest, AlertsForStockExpirySyncOverdueAndVoids) {
    // One day in milliseconds. Low sits exactly at its threshold of 2 and counts as low. Yoghurt
    // expires in one day and Milk expired 7 days ago, and together they give "2 item(s) expiring".
    const std::int64_t day = 86'400'000;
    Product low;
    low.name = "Low";
    low.qtyStock = 2;
    low.lowStockThreshold = 2;
    store().insertProduct(low);
    Product soon;
    soon.name = "Yoghurt";
    soon.qtyStock = 9;
    soon.expiryDate = now() + day;
    store().insertProduct(soon);
    Product gone;
    gone.name = "Milk";
    gone.qtyStock = 9;
    gone.expiryDate = now() - 7 * day;
    const std::int64_t milk = store().insertProduct(gone);
    // The last sync was two days ago, which is enough for the sync alert. The credit sale of 12.50
    // was due yesterday, so it counts as overdue.
    platform().preferences->setValue(Preferences::kLastSyncAtMs, QVariant::fromValue<qint64>(now() - 2 * day));
    Customer c;
    c.name = "Corner Shop";
    const std::int64_t customer = store().insertCustomer(c);
    CreditEntry e;
    e.customerId = customer;
    e.type = kEntrySale;
    e.amountUsd = 12.5;
    e.currencyUsed = "USD";
    e.dueDate = now() - day;
    e.timestamp = now() - 3 * day;
    store().insertCreditEntry(e);
    // Three voided lines today worth 4.00 make the cashier an anomaly.
    for (int i = 0; i < 3; ++i) {
        SaleRecord r;
        r.saleUuid = QString("void-%1").arg(i);
        r.productId = milk;
        r.qty = 1;
        r.currencyUsed = "USD";
        // The voided amounts are 2.00 + 1.00 + 1.00 = 4.00, all timestamped within the last second
        // and all by the seeded cashier.
        r.totalUsdEquiv = i == 0 ? 2.0 : 1.0;
        r.ecocashCode = "CASH";
        r.timestamp = now() - 1000 + i;
        r.cashierId = cashierId();
        store().insertSale(r);
        store().voidSale(*r.saleUuid, "mistake");
    }
    const QString cashierName = store().getUserById(cashierId())->name;

    // The admin gets all five rows in this fixed order, and the alertText labels on screen must
    // match alertTexts() one for one.
    auto admin = open(true);
    EXPECT_EQ(admin->alertTexts(),
              QStringList({"1 item(s) low on stock.", "2 item(s) expiring within 7 days.",
                           "It's been 2 day(s) since the last sync \u2014 time to sync with the other device.",
                           "1 customer(s) are past their pay-by date \u2014 $12.50 overdue (Credit Book).",
                           cashierName + " voided 3 sale(s) today ($4.00) \u2014 worth a quick check-in."}));
    QStringList shown;
    for (QLabel* l : admin->findChildren<QLabel*>("alertText")) shown << l->text();
    EXPECT_EQ(shown, admin->alertTexts());

    // The cashier never sees the money rows.
    auto cashier = open(false);
    // Leaving out the two rows that carry dollar amounts (overdue credit and voids) leaves the
    // cashier 3 rows.
    EXPECT_EQ(cashier->alertTexts().size(), 3);
}

// agoMs empty means no last-sync time is written at all. days is the expected daysSinceSync(), and
// its presence is also whether the alert box is visible.
struct SyncAge {
    const char* name;
    std::optional<std::int64_t> agoMs;
    std::optional<int> days;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const SyncAge& c, std::ostream* os) { *os << c.name; }

class PosSyncAlertTest : public PosScreenTest, public ::testing::WithParamInterface<SyncAge> {};

// No other alert is seeded here, so the alert box's visibility follows the sync age alone. 47
// hours gives no alert, exactly 48 hours gives 2, and 10 days plus 5 ms gives 10.
TEST_P(PosSyncAlertTest, ShowsOnlyFromTwoDays) {
    if (GetParam().agoMs)
        platform().preferences->setValue(Preferences::kLastSyncAtMs,
                                         QVariant::fromValue<qint64>(now() - *GetParam().agoMs));
    auto screen = open();
    EXPECT_EQ(screen->daysSinceSync(), GetParam().days);
    EXPECT_EQ(screen->findChild<QWidget*>("alertBox")->isVisible(), GetParam().days.has_value());
}

INSTANTIATE_TEST_SUITE_P(Ages, PosSyncAlertTest,
                         ::testing::Values(SyncAge{"Never", std::nullopt, std::nullopt},
                                           SyncAge{"OneDay23h", 47 * 3'600'000LL, std::nullopt},
                                           SyncAge{"TwoDays", 48 * 3'600'000LL, 2},
                                           SyncAge{"TenDays", 10 * 86'400'000LL + 5, 10}),
                         [](const auto& info) { return std::string(info.param.name); });

// amounts are the totals of sales voided today by one cashier, and anomaly is whether that cashier
// must be reported.
struct VoidCase {
    const char* name;
    std::vector<double> amounts;
    bool anomaly;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const VoidCase& c, std::ostream* os) { *os << c.name; }

class PosAnomalyTest : public PosScreenTest, public ::testing::WithParamInterface<VoidCase> {};

// Bread has 50 in stock so every sale can reference it. Each sale is stamped 10 ms ago so it falls
// today, and is then voided by its uuid.
TEST_P(PosAnomalyTest, ThreeVoidsOrTenDollarsToday) {
    const std::int64_t id = *product("Bread", 1.0, 50).id;
    int n = 0;
    for (double amount : GetParam().amounts) {
        SaleRecord r;
        r.saleUuid = QString("v%1").arg(n++);
        r.productId = id;
        r.qty = 1;
        r.currencyUsed = "USD";
        r.totalUsdEquiv = amount;
        r.ecocashCode = "CASH";
        r.timestamp = now() - 10;
        r.cashierId = 99;  // no such user
        store().insertSale(r);
        store().voidSale(*r.saleUuid, "x");
    }
    auto screen = open(true);
    ASSERT_EQ(screen->anomalies().size(), GetParam().anomaly ? 1 : 0);
    if (GetParam().anomaly) {
        // User 99 does not exist, so the name falls back to "Cashier #" and the id.
        EXPECT_EQ(screen->anomalies()[0].cashierName, "Cashier #99");
    }
}

// ThreeSmall reaches three voids with only 4.00. OneOfTen is a single void of exactly 10.00.
// TwoUnderTen is two voids totalling 9.99, which meets neither limit.
INSTANTIATE_TEST_SUITE_P(Cases, PosAnomalyTest,
                         ::testing::Values(VoidCase{"ThreeSmall", {1.0, 1.5, 1.5}, true},
                                           VoidCase{"OneOfTen", {10.0}, true},
                                           VoidCase{"TwoUnderTen", {5.0, 4.99}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
