/*
 * Exercises the supplier ledger screens through their dialogs, with ModalAnswer filling each modal
 * and LedgerScreens helpers reading history rows, header cards and snack messages. Recording a
 * purchase with part paid now writes a purchase, a payment and an expense for the paid amount.
 * Deleting a payment removes its expense, and the header shows YOU OWE, OVERPAID or PAID UP. Other
 * tests cover a payment in rand converted to dollars, a failed save that leaves nothing behind,
 * the list's owed total, the notes hint, and refusal to delete a supplier with history.
 */
#include "app/screens/ledgers/suppliers/supplier_detail_screen.h"
#include "app/screens/ledgers/suppliers/suppliers_screen.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "app/ui/theme/pos_style.h"
#include "gui/credit_screens_support.h"

#include <QToolButton>

using namespace kestrava;
using namespace kestrava::test;

namespace {

using ledgertest::ModalAnswer;
using Suppliers = LedgerScreens;

// Records a purchase through the dialog: amount and paid now in `currency`.
void recordPurchase(SupplierDetailScreen* screen, const QString& amount, const QString& paidNow,
                    const QString& currency = QStringLiteral("USD")) {
    // Captures the strings and screen by copy; the answer runs when click() opens the dialog
    // below.
    ModalAnswer answer([=](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Purchase from Rice Co");
        d.findChild<QPlainTextEdit*>(QStringLiteral("description"))
            ->setPlainText(QStringLiteral("Rice 10kg x5"));
        d.findChild<QComboBox*>(QStringLiteral("currency"))->setCurrentText(currency);
        LedgerScreens::type(d, "amount", amount);
        LedgerScreens::type(d, "paidNow", paidNow);
        LedgerScreens::press(d, "confirm");
    });
    // Opens the modal, which the answer fills and confirms before click returns.
    LedgerScreens::click(screen, "recordPurchase");
}

TEST_F(Suppliers, PurchaseWithPartPaidNowWritesPurchasePaymentAndExpense) {
    const auto id = supplier(QStringLiteral("Rice Co"));
    auto* account = open(new SupplierDetailScreen(id));
    // Shows an em dash while no purchase exists.
    EXPECT_EQ(text(account, "lastPurchase"), "\u2014");
    recordPurchase(account, QStringLiteral("120"), QStringLiteral("50"));

    // The payment is listed above the purchase it was recorded with.
    EXPECT_EQ(titles(account->history()), QStringList({"Payment", "Purchase"}));
    EXPECT_EQ(rows(account->history())[0].body, "Paid at time of purchase");
    EXPECT_EQ(amounts(account->history()), QStringList({"\u2212 $50.00", "+ $120.00"}));
    EXPECT_EQ(account->headerCard()->heading()->text(), "YOU OWE");
    // 120 owed minus 50 paid now gives 70.
    EXPECT_EQ(account->headerCard()->figure()->text(), "$70.00");
    EXPECT_EQ(text(account, "totalPurchased"), "$120.00");
    EXPECT_EQ(text(account, "lastPurchase"), "2025-03-07 \u00B7 $120.00");
    const auto expenses = store().getExpenses();
    ASSERT_EQ(expenses.size(), 1);
    EXPECT_EQ(expenses[0].description, "Payment to Rice Co");
    EXPECT_EQ(expenses[0].category, "Stock / Goods");
    // Only the amount paid now (50) becomes an expense, not the whole purchase.
    EXPECT_DOUBLE_EQ(expenses[0].amountUsdEquiv, 50.0);

    // Deleting the purchase leaves the payment: overpaid. Deleting the payment takes its expense.
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.findChild<QLabel*>("text")->text(),
                      "Use this to correct a mistake. The amount owed will be recalculated.");
            press(d, "confirm");
        });
        // Row 1 is the purchase; its confirmation speaks of recalculating, not of an expense.
        tapBin(account->history(), 1);
    }
    // Only the 50 payment remains, so the balance becomes overpaid by 50.
    EXPECT_EQ(account->headerCard()->heading()->text(), "OVERPAID");
    EXPECT_EQ(account->headerCard()->figure()->text(), "$50.00");
    EXPECT_EQ(store().getExpenses().size(), 1);
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.findChild<QLabel*>("text")->text(),
                      "Use this to correct a mistake. The matching expense will be removed too.");
            press(d, "confirm");
        });
        // Row 0 is now the payment; deleting it takes its expense and leaves a zero balance.
        tapBin(account->history(), 0);
    }
    EXPECT_TRUE(store().getExpenses().isEmpty());
    EXPECT_EQ(account->headerCard()->heading()->text(), "PAID UP");
}

TEST_F(Suppliers, PaidInFullIsPaidUpInTheListToo) {
    const auto id = supplier(QStringLiteral("Rice Co"));
    auto* account = open(new SupplierDetailScreen(id));
    // Paid in full: 100 minus 100 leaves 0.
    recordPurchase(account, QStringLiteral("100"), QStringLiteral("100"));
    EXPECT_EQ(account->headerCard()->heading()->text(), "PAID UP");
    EXPECT_EQ(account->headerCard()->figure()->text(), "$0.00");

    supplier(QStringLiteral("Zesa Parts"));
    auto* list = open(new SuppliersScreen);
    // Both suppliers read paid up, including the one with no purchases.
    EXPECT_EQ(amounts(list->list()), QStringList({"paid up", "paid up"}));
    EXPECT_EQ(rows(list->list())[1].caption, "No purchases yet");
    EXPECT_EQ(list->card()->line()->text(), "All suppliers are paid up");
}

TEST_F(Suppliers, PaymentInRandIsConvertedAndAlsoAnExpense) {
    // At 18.5 ZAR per USD, 500 ZAR is stored as 500 / 18.5 ≈ 27.03 USD and shown beside the rand
    // amount.
    store().setRate(QStringLiteral("ZAR"), 18.5);
    const auto id = supplier(QStringLiteral("Rice Co"));
    purchase(id, 100, day(2025, 3, 1));
    auto* account = open(new SupplierDetailScreen(id));
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Payment to Rice Co");
            d.findChild<QComboBox*>(QStringLiteral("currency"))
                ->setCurrentText(QStringLiteral("ZAR"));
            type(d, "amount", QStringLiteral("500"));
            press(d, "confirm");
        });
        click(account, "recordPayment");
    }
    EXPECT_EQ(rows(account->history())[0].amount, "\u2212 ZAR 500.00  ($27.03)");
    EXPECT_NEAR(store().getSupplierEntries(id)[0].amountUsd, 500.0 / 18.5, 1e-9);
    EXPECT_NEAR(store().getExpenses()[0].amountUsdEquiv, 500.0 / 18.5, 1e-9);
    EXPECT_EQ(snack(account), "Payment recorded \u2014 also added to Expenses");
}

TEST_F(Suppliers, AFailedPurchaseWithPaymentLeavesNothingAndSaysSoInRed) {
    const auto id = supplier(QStringLiteral("Rice Co"));
    auto* account = open(new SupplierDetailScreen(id));
    // Makes every expense insert abort; because the part payment needs an expense, the whole
    // purchase must roll back.
    store().database().exec(
        "CREATE TRIGGER fail_expense BEFORE INSERT ON expenses BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END");
    recordPurchase(account, QStringLiteral("120"), QStringLiteral("50"));
    // No entry at all: the purchase and its payment are saved together or not at all.
    EXPECT_TRUE(store().getSupplierEntries(id).isEmpty());
    EXPECT_EQ(snack(account), "Could not save the purchase \u2014 nothing was recorded");
    EXPECT_EQ(text(account, "historyEmpty"), "Nothing recorded yet.");
}

TEST_F(Suppliers, ListCountsOwedSuppliersAndOpensAnAccount) {
    auto* list = open(new SuppliersScreen);
    EXPECT_EQ(text(list, "emptyText"), "No suppliers yet \u2014 tap the button to add one");
    const auto owed = supplier(QStringLiteral("Oil Ltd"));
    purchase(owed, 45.5, day(2025, 3, 2));
    const auto over = supplier(QStringLiteral("Bakery"));
    purchase(over, 5, day(2025, 2, 2));
    // Bakery bought 5 and paid 8, so it is overpaid by 3 and not counted as owed.
    store().insertSupplierPayment({*store().getSupplier(over), 8, "USD", 1.0, "", day(2025, 2, 3)});
    list->loadData();
    // The card totals only what is owed, which is Oil Ltd's 45.50.
    EXPECT_EQ(list->card()->figure()->text(), "$45.50");
    EXPECT_EQ(list->card()->line()->text(), "1 supplier(s) waiting to be paid");
    EXPECT_EQ(amounts(list->list()), QStringList({"$45.50", "overpaid $3.00"}));
    EXPECT_EQ(rows(list->list())[0].caption, "last purchase 2025-03-02");
    tapRow(list->list(), 0);
    // Tapping a row pushes the detail screen onto the fixture's window.
    EXPECT_EQ(window->pushed, QStringList{"SupplierDetailScreen"});
}

// The contact dialog's notes hint fits who it is about: a supplier supplies, a customer buys.
TEST_F(Suppliers, TheNotesHintSaysWhatTheySupply) {
    QStringList hints;
    // Records each dialog's notes placeholder, then rejects so nothing is saved.
    const auto note = [&hints](QDialog& d) {
        hints << d.findChild<QPlainTextEdit*>(QStringLiteral("notes"))->placeholderText();
        d.reject();
    };
    auto* list = open(new SuppliersScreen);
    {
        ModalAnswer answer(note);
        click(list, "addSupplier");
    }
    auto* account = open(new SupplierDetailScreen(supplier(QStringLiteral("Oil Ltd"))));
    {
        ModalAnswer answer(note);
        click(account, "Edit");
    }
    {
        ModalAnswer answer(note);
        // The same contact dialog used for a customer must say "what they buy".
        promptContactDetails(account, QStringLiteral("New Customer"));
    }
    EXPECT_EQ(hints, (QStringList{"Notes \u2014 address, what they supply\u2026 (optional)",
                                  "Notes \u2014 address, what they supply\u2026 (optional)",
                                  "Notes \u2014 address, what they buy\u2026 (optional)"}));
}

TEST_F(Suppliers, ASupplierWithHistoryIsNotDeleted) {
    const auto id = supplier(QStringLiteral("Oil Ltd"));
    purchase(id, 5, day(2025, 3, 2));
    auto* account = open(new SupplierDetailScreen(id));
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Delete supplier?");
            EXPECT_EQ(d.findChild<QLabel*>("text")->text(),
                      "Remove Oil Ltd. Only possible when there is no history.");
            // Confirming requests the delete, but with a purchase on file the screen refuses with
            // a snack and the supplier stays.
            press(d, "confirm");
        });
        click(account, "Delete");
    }
    EXPECT_EQ(snack(account), "This supplier has history, so it can't be deleted");
    EXPECT_TRUE(store().getSupplier(id));
}

TEST_F(Suppliers, DeletingAPaymentTakesItsExpenseWithIt) {
    const auto id = supplier(QStringLiteral("Rice Co"));
    purchase(id, 80, day(2025, 3, 1));
    // A payment inserted straight into the store still creates its expense, as the next check
    // shows.
    store().insertSupplierPayment(DatabaseHelper::SupplierPayment{
        *store().getSupplier(id), 30, "USD", 1.0, "Cash", day(2025, 3, 2)});
    ASSERT_EQ(store().getExpenses().size(), 1);
    auto* account = open(new SupplierDetailScreen(id));
    ASSERT_EQ(titles(account->history()), (QStringList{"Payment", "Purchase"}));
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Delete this entry?");
            EXPECT_EQ(d.findChild<QLabel*>("text")->text(),
                      "Use this to correct a mistake. The matching expense will be removed too.");
            press(d, "confirm");
        });
        // Row 0 is the payment.
        tapBin(account->history(), 0);
    }
    const QList<SupplierEntry> left = store().getSupplierEntries(id);
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left.first().type, kEntryPurchase);
    EXPECT_TRUE(store().getExpenses().isEmpty());
    // Only the purchase is left, so 80 is owed.
    EXPECT_EQ(account->headerCard()->figure()->text(), "$80.00");
}

}  // namespace
