/*
 * Drives the sales history screen against a real store. Checkouts are recorded through
 * CheckoutService under a fake clock, and the screen is opened, loaded and settled. Its cards,
 * lines and totals are then read back by object name. Void dialogs are answered through
 * DialogScript, and each outcome is checked both on screen and in the store, including the
 * void_journal table. A test without the fixture covers groupSales and paymentName on their own.
 */
#include "app/screens/reports/sales_history_screen.h"
#include "app/services/checkout_service.h"
#include "app/ui/snackbar.h"
#include "gui/pos_test_support.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

class SalesHistoryTest : public PosFixture {
protected:
    // Returns the checkout's saleGroupId. Currency defaults to USD at rate 1.0, and the clock
    // moves on after each sale, so later checkouts sort as newer.
    QString sell(std::int64_t cashier, QList<CartItem> items, const QString& currency = "USD",
                 double rate = 1.0) {
        CheckoutRequest req;
        req.items = std::move(items);
        req.currency = currency;
        req.rate = rate;
        req.paymentMethod = kPaymentCash;
        req.cashierId = cashier;
        req.timestamp = now();
        clock().advance(1000);
        return CheckoutService(store()).record(req).saleGroupId;
    }
    // A filter of a cashier id opens that cashier's own list; std::nullopt opens everyone's sales,
    // as the administrator sees them. The screen is loaded and settled before it is returned.
    std::unique_ptr<SalesHistoryScreen> open(std::optional<std::int64_t> filter) {
        auto screen = std::make_unique<SalesHistoryScreen>(filter);
        screen->resize(1280, 720);
        screen->show();
        screen->loadData();
        settle();
        return screen;
    }
    static QStringList texts(QWidget* in, const char* name) {
        QStringList out;
        for (QLabel* l : in->findChildren<QLabel*>(name))
            out << (l->property("plainText").isValid() ? l->property("plainText").toString() : l->text());
        return out;
    }
};

TEST_F(SalesHistoryTest, OneCardPerCheckoutAndVoidingOneLine) {
    const Product bread = product("Bread", 1.25, 10);
    const Product milk = product("Milk 1L", 3.10, 10);
    const Product eggs = product("Eggs", 0.5, 10);
    // The checkout totals 2×1.25 + 3.10 + 4×0.5 = 7.60 USD, and at rate 18.5 that is ZAR 140.60.
    sell(cashierId(), {{bread, 2}, {milk, 1}, {eggs, 4}}, "ZAR", 18.5);
    auto screen = open(std::nullopt);

    auto cards = screen->findChildren<QWidget*>("saleCard");
    ASSERT_EQ(cards.size(), 1);
    // Rows of one checkout share a timestamp: they keep whatever order the store gives.
    QStringList names = texts(cards[0], "lineName");
    names.sort();
    EXPECT_EQ(names, QStringList({"Bread x2", "Eggs x4", "Milk 1L x1"}));
    EXPECT_EQ(texts(cards[0], "cardTotal"), QStringList({"ZAR 140.60"}));
    const QString seller = store().getUserById(cashierId())->name;
    // On the unfiltered list the header leads with the seller's name, then the payment name,
    // joined by middle dots.
    EXPECT_TRUE(texts(cards[0], "cardHeader")[0].startsWith(seller + " \u00B7 Cash \u00B7 "));

    DialogScript script;
    QString prompt, firstError;
    script.then([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Void item");
        prompt = d->findChild<QLabel*>("voidText")->text();
        auto* field = d->findChild<QPlainTextEdit*>("reasonField");
        // A reason of only spaces counts as empty and is refused. The later "  wrong item " is
        // trimmed before it is stored, which is why the card shows "Voided: wrong item".
        field->setPlainText("   ");
        // The refused confirm keeps the dialog open, so a direct click is enough. The accepting
        // one is posted with clickLater instead.
        QTest::mouseClick(d->findChild<QAbstractButton*>("Void item"), Qt::LeftButton);
        firstError = d->findChild<QLabel*>("errorText")->text();
        field->setPlainText("  wrong item ");
        clickLater(d->findChild<QAbstractButton*>("Void item"));
    });
    QWidget* milkLine = nullptr;
    for (QWidget* line : cards[0]->findChildren<QWidget*>("saleLine"))
        if (line->findChild<QLabel*>("lineName")->text() == "Milk 1L x1") milkLine = line;
    ASSERT_NE(milkLine, nullptr);
    clickLater(milkLine->findChild<QAbstractButton*>("voidButton"));
    // Waits until the script has answered and no modal widget is left, meaning the dialog has
    // closed and the void has been applied.
    waitFor([&] { return script.unanswered() == 0 && !QApplication::activeModalWidget(); },
            "the void dialog to close");
    settle();

    EXPECT_EQ(prompt, "Milk 1L x1 \u2014 this cannot be undone and will restore stock. Other items in this sale are not affected.");
    EXPECT_EQ(firstError, "A reason is required");
    // Milk started at 10 and sold 1, so after the void its stock is back to 10.
    EXPECT_EQ(stockOf(*milk.id), 10);
    EXPECT_EQ(currentSnackText(screen.get()), "Item voided, stock restored");
    cards = screen->findChildren<QWidget*>("saleCard");
    ASSERT_EQ(cards.size(), 1);
    // With the milk voided the total is (2.50 + 2.00) × 18.5 = ZAR 83.25.
    EXPECT_EQ(texts(cards[0], "cardTotal"), QStringList({"ZAR 83.25"}));
    EXPECT_EQ(texts(cards[0], "voidReason"), QStringList({"Voided: wrong item"}));
    for (QLabel* name : cards[0]->findChildren<QLabel*>("lineName"))
        EXPECT_EQ(name->text().startsWith("<s>"), name->property("plainText") == "Milk 1L x1");
    // The voided line loses its void button and the other two keep theirs.
    EXPECT_EQ(cards[0]->findChildren<QAbstractButton*>("voidButton").size(), 2);
    EXPECT_FALSE(cards[0]->property("allVoided").toBool());
}

// A return checkout (lines of negative qty and total at the sale's rate) is marked as one and
// shows what it paid back as negative amounts; the sale it came from is unchanged.
TEST_F(SalesHistoryTest, AReturnCheckoutIsMarkedAndShowsTheRefundNegative) {
    const Product bread = product("Bread", 1.25, 10);
    const Product milk = product("Milk 1L", 1.0, 10);
    // The sale is 3×1.25 + 1.00 = 4.75 USD; at 18.5 that is 87.875, shown as ZAR 87.88.
    const QString group = sell(cashierId(), {{bread, 3}, {milk, 1}}, "ZAR", 18.5);
    SaleRecord back;
    back.saleUuid = QStringLiteral("return-line");
    back.productId = *bread.id;
    back.qty = -1;
    // −1.25 USD at 18.5 is −23.125, which the card shows as ZAR −23.13.
    back.totalUsdEquiv = -1.25;
    back.currencyUsed = QStringLiteral("ZAR");
    back.rateAtSale = 18.5;
    back.ecocashCode = QStringLiteral("CASH");
    back.timestamp = now();
    back.cashierId = cashierId();
    back.saleGroupId = QStringLiteral("return-checkout");
    // Inserted straight into the store under its own group id, so it forms a second card beside
    // the sale.
    store().insertSale(back);
    auto screen = open(std::nullopt);

    const auto cards = screen->findChildren<QWidget*>("saleCard");
    ASSERT_EQ(cards.size(), 2);
    // Card order is not relied on; the return card is told apart by its returnCheckout property.
    QWidget* returned = cards[0]->property("returnCheckout").toBool() ? cards[0] : cards[1];
    QWidget* sold = returned == cards[0] ? cards[1] : cards[0];
    ASSERT_TRUE(returned->property("returnCheckout").toBool());
    EXPECT_FALSE(sold->property("returnCheckout").toBool());
    EXPECT_EQ(texts(returned, "returnMark"), QStringList{"RETURN"});
    EXPECT_TRUE(texts(sold, "returnMark").isEmpty());
    EXPECT_EQ(texts(returned, "lineName"), QStringList{"Bread x1 returned"});
    EXPECT_EQ(texts(returned, "lineAmount"), QStringList{"ZAR -23.13"});
    EXPECT_EQ(texts(returned, "cardTotal"), QStringList{"ZAR -23.13"});
    EXPECT_EQ(texts(sold, "cardTotal"), QStringList{"ZAR 87.88"});
    EXPECT_FALSE(group.isEmpty());
}

TEST_F(SalesHistoryTest, FullyVoidedCardShowsZeroStruckWithRedBorder) {
    const Product bread = product("Bread", 1.0, 10);
    sell(cashierId(), {{bread, 1}});
    // Every row is voided in the store before the screen opens, so the card is built already fully
    // voided.
    for (const SaleRecord& r : store().getSales()) store().voidSale(*r.saleUuid, "x");
    auto screen = open(cashierId());
    auto cards = screen->findChildren<QWidget*>("saleCard");
    ASSERT_EQ(cards.size(), 1);
    EXPECT_TRUE(cards[0]->property("allVoided").toBool());
    EXPECT_EQ(cards[0]->findChild<QLabel*>("cardTotal")->text(), "<s>USD 0.00</s>");
    // The test looks for this colour code in the card's stylesheet to check the border.
    EXPECT_TRUE(cards[0]->styleSheet().contains("#e5484d"));
}

TEST_F(SalesHistoryTest, CashierSeesOwnSalesWithoutNamesAdminSeesAllWithNames) {
    const Product bread = product("Bread", 1.0, 50);
    sell(cashierId(), {{bread, 1}});
    sell(adminId(), {{bread, 2}});
    // No user has id 77, so the admin list names the seller "Unknown".
    sell(77, {{bread, 3}});  // a deleted account
    auto cashier = open(cashierId());
    EXPECT_EQ(texts(cashier.get(), "lineName"), QStringList({"Bread x1"}));
    // On a cashier's own list the header starts with the payment name and carries no seller name.
    EXPECT_TRUE(texts(cashier.get(), "cardHeader")[0].startsWith("Cash \u00B7 "));

    auto admin = open(std::nullopt);
    // The admin list puts the newest first: the id-77 sale came last, so its x3 line leads.
    EXPECT_EQ(texts(admin.get(), "lineName"), QStringList({"Bread x3", "Bread x2", "Bread x1"}));
    EXPECT_TRUE(texts(admin.get(), "cardHeader")[0].startsWith("Unknown \u00B7 "));
}

// The void journal keeps who voided: the cashier on their own list, the administrator on the
// whole one.
TEST_F(SalesHistoryTest, AVoidIsJournaledUnderTheNameOfWhoeverHasTheList) {
    const Product bread = product("Bread", 1.0, 50);
    // One round on the cashier's own list, then one on the whole list. Journal entries pile up
    // over the rounds, so the second round expects a count of 2.
    for (const bool admin : {false, true}) {
        sell(cashierId(), {{bread, 1}});
        auto screen = open(admin ? std::nullopt : std::optional<std::int64_t>(cashierId()));
        DialogScript script;
        script.then([](QWidget* d) {
            d->findChild<QPlainTextEdit*>("reasonField")->setPlainText("wrong item");
            clickLater(d->findChild<QAbstractButton*>("Void item"));
        });
        // Lines already voided carry no void button, so in the second round the first button found
        // belongs to the new sale.
        clickLater(screen->findChildren<QAbstractButton*>("voidButton").first());
        const std::int64_t events = admin ? 2 : 1;
        // The void is applied only after the posted clicks run, so the journal count is polled
        // until it matches.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            auto n = store().database().prepare("SELECT count(*) FROM void_journal");
            return n.step() && n.int64(0) == events;
        }));
        auto last = store().database().prepare(
            "SELECT voided_by, approved_by FROM void_journal ORDER BY seq DESC LIMIT 1");
        ASSERT_TRUE(last.step());
        // voided_by names the holder of the list: the cashier in the first round, the
        // administrator in the second. approved_by stays empty in both.
        EXPECT_EQ(last.text(0), store().getUserById(admin ? adminId() : cashierId())->name);
        EXPECT_EQ(last.text(1), "");
    }
}

TEST_F(SalesHistoryTest, EmptyHistorySaysSo) {
    auto screen = open(std::nullopt);
    // With no sales recorded, the screen shows its empty-state label.
    EXPECT_TRUE(screen->findChild<QLabel*>("historyEmpty")->isVisible());
}

TEST(SalesGrouping, GroupIdThenUuidThenEachRowAlone) {
    auto row = [](std::optional<QString> group, std::optional<QString> uuid) {
        SaleRecord r;
        r.saleGroupId = group;
        r.saleUuid = uuid;
        return r;
    };
    // "g1" gathers a and c although they are apart. A null group falls back to the uuid, so both
    // "b" rows join. Rows whose group and uuid are empty stay alone. That gives 4 groups of 2, 2,
    // 1 and 1, in order of first appearance.
    const QList<SaleGroup> groups = groupSales({row("g1", "a"), row(std::nullopt, "b"), row("g1", "c"),
                                                row("", ""), row("", ""), row(std::nullopt, "b")});
    ASSERT_EQ(groups.size(), 4);
    EXPECT_EQ(groups[0].rows.size(), 2);
    EXPECT_EQ(groups[1].rows.size(), 2);  // same uuid
    EXPECT_EQ(groups[2].rows.size(), 1);
    EXPECT_EQ(groups[3].rows.size(), 1);
    EXPECT_EQ(paymentName("CASH"), "Cash");
    EXPECT_EQ(paymentName("CREDIT"), "Credit");
    // CASH and CREDIT have their own names; the one other code tried here maps to EcoCash.
    EXPECT_EQ(paymentName("MP260813.AB12"), "EcoCash");
}

}  // namespace
