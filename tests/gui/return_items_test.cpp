// "Return items" from the sales history: the dialog, the refund it shows and records, the
// drawer, the return's receipt, finding a sale by its reference, and the voids it rules out.
#include "app/db/counter/own_settings_store.h"
#include "app/screens/reports/sales_history_screen.h"
#include "app/services/checkout_service.h"
#include "app/services/counter/returns.h"
#include "app/services/printing/print_service.h"
#include "app/ui/snackbar.h"
#include "core/escpos_reader.h"
#include "gui/pos_test_support.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;
using kestrava::testing::PrintedJob;
using kestrava::testing::readEscPos;

namespace {

class ReturnItemsTest : public PosFixture {
  protected:
    void SetUp() override {
        PosFixture::SetUp();
        // The printer is a file in the test directory, created empty so job() sees only what this
        // test prints.
        device = dir.filePath("lp0");
        QFile f(device);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        platform().preferences->setValue("receipt_printer_kind", "escpos");
        platform().preferences->setValue("receipt_printer_target", "device:" + device);
    }
    PrintedJob job() const {
        QFile f(device);
        // An unopenable device file is parsed as no bytes at all.
        return readEscPos(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }
    // Bread 1.10 x3 and Milk 2.35 x1, in rand at 18.45: ZAR 104.24.
    QString sellBreadAndMilk(const QString& method = kPaymentCash) {
        bread = product("Bread", 1.10, 10);
        milk = product("Milk 1L", 2.35, 10);
        CheckoutRequest req;
        req.items = {{bread, 3}, {milk, 1}};
        req.currency = "ZAR";
        req.rate = 18.45;
        req.paymentMethod = method;
        // The EcoCash code is set only for EcoCash payments. The tests later expect it on the
        // receipt and on the return rows.
        if (method == QLatin1String(kPaymentEcoCash)) req.ecocashCode = "MP260813.AB12";
        req.cashierId = cashierId();
        req.timestamp = now();
        // saleTime keeps the sale's moment for the "Original sale" line. The clock then moves on
        // one hour (3,600,000 ms), so later records carry a later time than the sale.
        saleTime = now();
        clock().advance(3'600'000);
        return CheckoutService(store()).record(req).saleGroupId;
    }
    std::unique_ptr<SalesHistoryScreen> openHistory() {
        auto screen = std::make_unique<SalesHistoryScreen>(cashierId());
        screen->resize(1024, 600);
        screen->show();
        screen->loadData();
        settle();
        return screen;
    }
    static QSpinBox* spinFor(QWidget* dialog, const QString& name) {
        // The i-th "returnName" label pairs with spin box "returnQty<i>". A name that is not
        // listed gives null.
        const auto names = dialog->findChildren<QLabel*>("returnName");
        for (qsizetype i = 0; i < names.size(); ++i)
            if (names.at(i)->text() == name)
                return dialog->findChild<QSpinBox*>(QStringLiteral("returnQty%1").arg(i));
        return nullptr;
    }
    static QString refundShown(QWidget* dialog) {
        return dialog->findChild<QLabel*>("refundText")->text();
    }
    // In the receipt offer: print, wait for the cut, then "Done".
    DialogScript::Answer printThenDone(QString* text) {
        return [this, text](QWidget* d) {
            *text = d->findChild<QPlainTextEdit*>("receiptText")->toPlainText();
            clickLater(d->findChild<QAbstractButton*>("Print"));
            // Done is clicked only after the job shows one paper cut, so the printout is complete
            // before the dialog closes.
            waitFor([this] { return job().cuts == 1; }, "the receipt's cut");
            clickLater(d->findChild<QAbstractButton*>("Done"));
        };
    }
    std::int64_t returnLines() {
        // Return lines are stored as sales rows with negative qty. The result is −1 if the query
        // yields no row.
        auto s = store().database().prepare("SELECT COUNT(*) FROM sales WHERE qty < 0");
        return s.step() ? s.int64(0) : -1;
    }

    QString device;
    Product bread;
    Product milk;
    std::int64_t saleTime = 0;
};

TEST_F(ReturnItemsTest, APartReturnShowsAndPaysTheRefundPrintsReturnAndOpensTheDrawer) {
    sellBreadAndMilk();
    auto screen = openHistory();
    QStringList shown;
    QString error;
    QString receipt;
    int breadMost = -1;
    DialogScript script;
    script.then([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Return items");
        shown << refundShown(d);
        QSpinBox* spin = spinFor(d, "Bread");
        breadMost = spin->maximum();
        // More than was sold cannot be typed in.
        spin->setFocus();
        spin->selectAll();
        QTest::keyClicks(spin, "7");
        shown << QString::number(spin->value());
        spin->setValue(1);
        shown << refundShown(d);
        // Confirming without a reason keeps the dialog open with an error. Pressing Return in the
        // reason field then confirms.
        QTest::mouseClick(d->findChild<QAbstractButton*>("confirmReturn"), Qt::LeftButton);
        error = d->findChild<QLabel*>("errorText")->text();
        EXPECT_TRUE(d->findChild<QCheckBox*>("restockBox")->isChecked());
        auto* reason = d->findChild<QLineEdit*>("returnReason");
        reason->setFocus();
        QTest::keyClicks(reason, "Stale");
        QTest::keyClick(reason, Qt::Key_Return);
    });
    script.then(printThenDone(&receipt));
    QTest::mouseClick(screen->findChild<QAbstractButton*>("returnButton"), Qt::LeftButton);
    settle();
    ASSERT_EQ(script.unanswered(), 0);

    EXPECT_EQ(breadMost, 3);
    // One bread at 1.10 in rand at 18.45 is 20.295, shown as ZAR 20.29. With nothing chosen the
    // refund reads 0.00.
    EXPECT_EQ(shown, QStringList({"Refund: ZAR 0.00", "0", "Refund: ZAR 20.29"}));
    EXPECT_EQ(error, "A reason is required");
    // Stock was 10, three were sold and the restocked return puts one back: 8.
    EXPECT_EQ(stockOf(*bread.id), 8);
    EXPECT_EQ(returnLines(), 1);
    const QString original =
        printing::PrintService::formatDate(QDateTime::fromMSecsSinceEpoch(saleTime));
    EXPECT_TRUE(receipt.contains("RETURN\nOriginal sale: " + original + "\n")) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("Bread\n  1 x $1.10 = $1.10\n")) << receipt.toStdString();
    EXPECT_TRUE(receipt.contains("REFUND: ZAR 20.29\n")) << receipt.toStdString();
    const PrintedJob paper = job();
    // A cash refund opens the drawer once, seen as one pulse in the printed job.
    EXPECT_EQ(paper.pulses.size(), 1);
    EXPECT_TRUE(paper.texts().contains("RETURN"));
    EXPECT_TRUE(paper.texts().contains("Original sale: " + original));

    // What is left of the bread is what the dialog offers next time.
    screen = openHistory();
    DialogScript again;
    again.then([&](QWidget* d) {
        breadMost = spinFor(d, "Bread")->maximum();
        rejectLater(d);
    });
    const auto buttons = screen->findChildren<QAbstractButton*>("returnButton");
    // Only the original sale offers Return; the return's own card has no Return button.
    ASSERT_EQ(buttons.size(), 1);  // the return's own card has none
    QTest::mouseClick(buttons.first(), Qt::LeftButton);
    settle();
    // Three sold minus one returned leaves 2 to offer.
    EXPECT_EQ(breadMost, 2);

    // The return's card (the newest) reprints it as a return.
    QString reprinted;
    DialogScript reprint;
    reprint.then([&](QWidget* d) {
        reprinted = d->findChild<QPlainTextEdit*>("receiptText")->toPlainText();
        clickLater(d->findChild<QAbstractButton*>("Done"));
    });
    // The first reprint button belongs to the return's card, which is listed first as the newest.
    QTest::mouseClick(screen->findChildren<QAbstractButton*>("reprintButton").first(),
                      Qt::LeftButton);
    settle();
    EXPECT_TRUE(reprinted.contains("RETURN\nOriginal sale: " + original + "\n"))
        << reprinted.toStdString();
    EXPECT_TRUE(reprinted.contains("REFUND: ZAR 20.29\n")) << reprinted.toStdString();
}

TEST_F(ReturnItemsTest, DamagedGoodsStayOutOfStockAndAnEcoCashRefundLeavesTheDrawerShut) {
    sellBreadAndMilk(kPaymentEcoCash);
    auto screen = openHistory();
    QString receipt;
    DialogScript script;
    script.then([&](QWidget* d) {
        spinFor(d, "Milk 1L")->setValue(1);
        d->findChild<QLineEdit*>("returnReason")->setText("Leaking");
        // Clicks 8 px in at mid-height, where the box indicator sits, to untick restocking.
        QTest::mouseClick(d->findChild<QCheckBox*>("restockBox"), Qt::LeftButton, {},
                          QPoint(8, d->findChild<QCheckBox*>("restockBox")->height() / 2));
        clickLater(d->findChild<QAbstractButton*>("confirmReturn"));
    });
    script.then(printThenDone(&receipt));
    QTest::mouseClick(screen->findChild<QAbstractButton*>("returnButton"), Qt::LeftButton);
    settle();
    ASSERT_EQ(script.unanswered(), 0);
    // Restocking was off, so milk stays at 10 − 1 sold = 9. An EcoCash refund sends no drawer
    // pulse.
    EXPECT_EQ(stockOf(*milk.id), 9);
    EXPECT_TRUE(job().pulses.isEmpty());
    EXPECT_TRUE(receipt.contains("Payment: EcoCash (MP260813.AB12)")) << receipt.toStdString();
    // Return rows keep the original sale's EcoCash code.
    for (const SaleRecord& r : store().getSales()) {
        if (r.qty < 0) {
            EXPECT_EQ(r.ecocashCode, "MP260813.AB12");
        }
    }
}

// With the shop's setting on, a cashier's return waits for the administrator's PIN like a void:
// a cancelled prompt records nothing, the right PIN records the return with who approved it.
TEST_F(ReturnItemsTest, WithApprovalsOnACashiersReturnRecordsWhoApprovedIt) {
    markShopSetUp();
    own_settings::setApprovalsRequired(store(), true);
    sellBreadAndMilk();
    auto screen = openHistory();
    const auto chooseOneBread = [&](QWidget* d) {
        spinFor(d, "Bread")->setValue(1);
        d->findChild<QLineEdit*>("returnReason")->setText("Stale");
        clickLater(d->findChild<QAbstractButton*>("confirmReturn"));
    };
    {
        DialogScript script;
        script.then(chooseOneBread).then([](QWidget* d) {
            EXPECT_EQ(d->windowTitle(), "Administrator's approval");
            // Escape cancels the PIN prompt. Nothing is recorded and bread stock stays at 10 − 3 =
            // 7.
            QTest::keyClick(d->findChild<QLineEdit*>("approvalPin"), Qt::Key_Escape);
        });
        QTest::mouseClick(screen->findChild<QAbstractButton*>("returnButton"), Qt::LeftButton);
        settle();
        ASSERT_EQ(script.unanswered(), 0);
        EXPECT_EQ(returnLines(), 0);
        EXPECT_EQ(stockOf(*bread.id), 7);
    }
    QString receipt;
    DialogScript script;
    script.then(chooseOneBread).then([](QWidget* d) {
        auto* pin = d->findChild<QLineEdit*>("approvalPin");
        // The administrator's PIN approves the return, and approved_by records "Admin".
        QTest::keyClicks(pin, kOwnAdminPin);
        QTest::keyClick(pin, Qt::Key_Return);
    });
    script.then(printThenDone(&receipt));
    QTest::mouseClick(screen->findChild<QAbstractButton*>("returnButton"), Qt::LeftButton);
    settle();
    ASSERT_EQ(script.unanswered(), 0);
    EXPECT_EQ(returnLines(), 1);
    auto approved = store().database().prepare("SELECT approved_by FROM return_lines");
    ASSERT_TRUE(approved.step());
    EXPECT_EQ(approved.text(0), "Admin");
}

TEST_F(ReturnItemsTest, ASaleIsFoundByTheReferenceOnItsReceipt) {
    const QString group = sellBreadAndMilk();
    // A second, unrelated sale makes the search pick out one sale among several.
    const Product soap = product("Soap", 0.99, 10);
    CheckoutRequest other;
    other.items = {{soap, 1}};
    other.paymentMethod = kPaymentCash;
    other.cashierId = cashierId();
    other.timestamp = now();
    CheckoutService(store()).record(other);
    auto screen = openHistory();
    const QString reference = receiptReference(group);
    QStringList headers;
    int found = -1;
    DialogScript script;
    script.then([&](QWidget* d) {
        EXPECT_EQ(d->windowTitle(), "Find a sale");
        auto* field = d->findChild<QLineEdit*>("findReference");
        field->setFocus();
        // The reference is typed in lower case and still matches exactly one sale.
        QTest::keyClicks(field, reference.toLower());
        QTest::keyClick(field, Qt::Key_Return);
        found = d->findChild<QListWidget*>("findResults")->count();
        clickLater(d->findChild<QAbstractButton*>("chooseSale"));
    });
    script.then([&](QWidget* d) {
        headers << d->findChild<QLabel*>("returnHeader")->text();
        rejectLater(d);
    });
    QTest::mouseClick(screen->findChild<QAbstractButton*>("findSaleButton"), Qt::LeftButton);
    settle();
    ASSERT_EQ(script.unanswered(), 0);
    EXPECT_EQ(found, 1);
    ASSERT_EQ(headers.size(), 1);
    // Choosing the result opens the return dialog for that sale, whose header ends with its
    // reference. Rejecting it records nothing.
    EXPECT_TRUE(headers.first().endsWith("Ref " + reference)) << headers.first().toStdString();
    EXPECT_EQ(returnLines(), 0);
}

TEST_F(ReturnItemsTest, AReturnedLineCannotBeVoidedAndTheScreenSaysWhy) {
    sellBreadAndMilk();
    ReturnRequest req;
    req.original = store().getSales().first();
    const ReturnableCheckout sold = readReturnable(store(), req.original);
    // take lists one quantity per line of the returnable checkout, in its order: 1 for bread and 0
    // for the rest.
    for (const SaleRecord& line : sold.lines) req.take << (line.productId == *bread.id ? 1 : 0);
    req.reason = "Stale";
    req.cashierId = cashierId();
    req.timestamp = now();
    recordReturn(store(), req);

    auto screen = openHistory();
    QWidget* breadLine = nullptr;
    int voidButtons = 0;
    for (QWidget* line : screen->findChildren<QWidget*>("saleLine")) {
        const QString name = line->findChild<QLabel*>("lineName")->property("plainText").toString();
        voidButtons += line->findChildren<QAbstractButton*>("voidButton").size();
        if (name == "Bread x3") breadLine = line;
    }
    // Bread and milk each have a void button; the return line has none.
    EXPECT_EQ(voidButtons, 2);  // the sold lines; the return line has none
    ASSERT_NE(breadLine, nullptr);
    DialogScript script;
    script.then([](QWidget* d) {
        d->findChild<QPlainTextEdit*>("reasonField")->setPlainText("wrong item");
        clickLater(d->findChild<QAbstractButton*>("Void item"));
    });
    QTest::mouseClick(breadLine->findChild<QAbstractButton*>("voidButton"), Qt::LeftButton);
    settle();
    // Voiding a partly returned line is refused with this snack, and no sale row is marked voided.
    EXPECT_EQ(currentSnackText(screen.get()),
              "Part of this item was returned: return the rest instead of voiding it");
    for (const SaleRecord& r : store().getSales()) EXPECT_FALSE(r.voided);
}

}  // namespace
