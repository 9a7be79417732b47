/*
 * Drives the credit book list, the customer account screen and related screens through their
 * widgets against a real store, and checks what they show and what they store. Each test seeds
 * customers and entries with the LedgerScreens helpers, opens a screen with open(), then reads
 * list rows, labels and snackbars, or answers modal dialogs with ModalAnswer and DialogScript. The
 * clock is fixed at 7 March 2025, so pay-by days of 6 or 7 March count as passed and later ones do
 * not. Opening a second screen replaces the window and destroys the first, so each test touches
 * only the screen it opened last.
 */
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/ledgers/credit/credit_book_screen.h"
#include "app/screens/ledgers/credit/customer_detail_screen.h"
#include "app/screens/ledgers/money_overview_screen.h"
#include "app/ui/theme/pos_style.h"
#include "gui/credit_screens_support.h"
#include "gui/pos_test_support.h"

#include <QToolButton>

#include <string>

using namespace kestrava;
using namespace kestrava::test;

namespace {

using ledgertest::ModalAnswer;

// One day in milliseconds (24 × 60 × 60 × 1000); each row of a case is stamped one day after the
// previous one.
constexpr std::int64_t kDay = 86'400'000;

// One customer's rows and how the list and the account show them.
struct StandingCase {
    std::string name;
    std::vector<std::pair<const char*, double>> rows;  // type, dollars
    // When true, every SALE row gets a pay-by of midnight on 6 March, the day before the fixed
    // now, so an unpaid balance turns overdue; PaidInFull sets it too, to show that a settled
    // balance never does.
    bool dueYesterday;
    // Amount text of the customer's row in the credit book, such as "settled", "$0.01" or "credit
    // $5.00".
    QString listAmount;
    QColor listColour;
    // Heading, figure text and figure colour of the header card on the account screen.
    QString heading;
    QString figure;
    QColor figureColour;
    // Whether the list tag, the list alert and the account's due line must all say overdue.
    bool overdue;
};

// Lets googletest print a failing parameter as its case name rather than as raw bytes.
void PrintTo(const StandingCase& c, std::ostream* os) { *os << c.name; }

// Parameterised over StandingCase; the ledger fixture supplies the store, the clock and the
// window.
class CreditStanding : public LedgerScreens, public ::testing::WithParamInterface<StandingCase> {};

TEST_P(CreditStanding, ListRowAndAccountAgree) {
    const StandingCase& c = GetParam();
    const auto id = customer(QStringLiteral("Tariro"));
    // Rows start one day after noon on 1 February, so the first lands on 2 February and the second
    // on 3 February.
    std::int64_t at = day(2025, 2, 1);
    for (const auto& [type, usd] : c.rows) {
        // Only SALE rows can carry a pay-by day; PAYMENT and VOID rows get none.
        const bool sale = QLatin1String(type) == QLatin1String(kEntrySale);
        entry(id, type, usd, at += kDay,
              sale && c.dueYesterday ? std::optional(midnight(2025, 3, 6)) : std::nullopt);
    }

    auto* book = open(new CreditBookScreen(true, 1));
    const auto listed = rows(book->list());
    // Only one customer exists, so the list must show exactly one row.
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].amount, c.listAmount);
    EXPECT_EQ(listed[0].amountColour, c.listColour);
    EXPECT_EQ(listed[0].tag, c.overdue ? "OVERDUE" : "");
    EXPECT_EQ(listed[0].alert, c.overdue);

    // Opening the account replaces the window, so `book` is not used after this line.
    auto* detail = open(new CustomerDetailScreen(id, true, 1));
    EXPECT_EQ(detail->headerCard()->heading()->text(), c.heading);
    EXPECT_EQ(detail->headerCard()->figure()->text(), c.figure);
    // The colour is checked through the figure label's style sheet, where the screen sets it.
    EXPECT_TRUE(
        detail->headerCard()->figure()->styleSheet().contains(pos::cssColour(c.figureColour)));
    // Passes as overdue only when the line is visible and starts with the overdue wording; a
    // hidden line or a plain "Due …" line counts as not overdue.
    auto* due = detail->findChild<QLabel*>(QStringLiteral("dueLine"));
    EXPECT_EQ(due->isVisibleTo(detail) && due->text().startsWith("Overdue \u2014 was due "),
              c.overdue);
}

// Balances are shown to the cent: 10 − 9.997 leaves 0.003 and shows settled, 10 − 9.995 leaves
// half a cent and must show $0.01 owing, and 10 − 10.0045 must show settled rather than a negative
// zero; a VOID lowers the balance like a payment (10 − 4 = $6.00), and the amount is orange rather
// than red while no pay-by day has passed.
INSTANTIATE_TEST_SUITE_P(Cases, CreditStanding,
                         ::testing::Values(StandingCase{"PaidInFull",
                                                        {{"SALE", 10}, {"PAYMENT", 10}},
                                                        true,
                                                        "settled",
                                                        pos::kMutedText,
                                                        "ALL SETTLED",
                                                        "$0.00",
                                                        pos::kGreen,
                                                        false},
                                           StandingCase{"ThreeTenthsOfACentIsSettled",
                                                        {{"SALE", 10}, {"PAYMENT", 9.997}},
                                                        true,
                                                        "settled",
                                                        pos::kMutedText,
                                                        "ALL SETTLED",
                                                        "$0.00",
                                                        pos::kGreen,
                                                        false},
                                           StandingCase{"HalfACentIsOwing",
                                                        {{"SALE", 10}, {"PAYMENT", 9.995}},
                                                        false,
                                                        "$0.01",
                                                        pos::kOrange,
                                                        "OWES YOU",
                                                        "$0.01",
                                                        pos::kOrange,
                                                        false},
                                           StandingCase{"OverpaidIsCredit",
                                                        {{"SALE", 10}, {"PAYMENT", 15}},
                                                        false,
                                                        "credit $5.00",
                                                        pos::kGreen,
                                                        "HAS CREDIT WITH YOU",
                                                        "$5.00",
                                                        pos::kGreen,
                                                        false},
                                           StandingCase{"UnpaidPastItsDay",
                                                        {{"SALE", 10}},
                                                        true,
                                                        "$10.00",
                                                        pos::kRed,
                                                        "OWES YOU",
                                                        "$10.00",
                                                        pos::kRed,
                                                        true},
                                           StandingCase{"TinyOverpaymentIsNotMinusZero",
                                                        {{"SALE", 10}, {"PAYMENT", 10.0045}},
                                                        false,
                                                        "settled",
                                                        pos::kMutedText,
                                                        "ALL SETTLED",
                                                        "$0.00",
                                                        pos::kGreen,
                                                        false},
                                           StandingCase{"VoidLowersTheBalance",
                                                        {{"SALE", 10}, {"VOID", 4}},
                                                        false,
                                                        "$6.00",
                                                        pos::kOrange,
                                                        "OWES YOU",
                                                        "$6.00",
                                                        pos::kOrange,
                                                        false}),
                         [](const ::testing::TestParamInfo<StandingCase>& info) {
                             // Names each instantiated test after its case, so case names must
                             // stay valid googletest names made of letters, digits and
                             // underscores.
                             return info.param.name;
                         });

using CreditBook = LedgerScreens;

// After seeding, the summary card counts only customers with a balance: $30.00 + $12.50 = $42.50,
// two owing, with Joanna overdue. Blessing owes nothing but still appears as a list row.
TEST_F(CreditBook, SummaryCountsOwingAndOverdueWhateverTheSearch) {
    auto* book = open(new CreditBookScreen(true, 1));
    EXPECT_EQ(book->findChild<LedgerCard*>()->line()->text(), "Nobody owes you anything");
    EXPECT_EQ(text(book, "emptyText"), "No customers yet \u2014 tap the button to add one");

    const auto late = customer(QStringLiteral("Joanna"));
    entry(late, "SALE", 30, day(2025, 2, 1), midnight(2025, 3, 7));  // due today: already overdue
    const auto owes = customer(QStringLiteral("ANN"));
    entry(owes, "SALE", 12.5, day(2025, 3, 1), midnight(2025, 3, 20));
    customer(QStringLiteral("Blessing"));
    // The data was added after the screen opened, so it is reloaded by hand before the card is
    // read.
    book->loadData();

    auto* card = book->findChild<LedgerCard*>();
    EXPECT_EQ(card->figure()->text(), "$42.50");
    EXPECT_EQ(card->line()->text(), "2 customer(s) owe you \u00B7 1 overdue");
    // The summary line turns red because one customer is overdue.
    EXPECT_TRUE(card->line()->styleSheet().contains(pos::cssColour(pos::kRed)));

    auto* search = book->findChild<QLineEdit*>(QStringLiteral("search"));
    // Matching ignores case and looks inside names: "ann" finds Joanna and ANN but not Blessing.
    QTest::keyClicks(search, "ann");
    EXPECT_EQ(titles(book->list()), QStringList({"Joanna", "ANN"}));
    // The summary card still covers every customer, not just the search hits.
    EXPECT_EQ(card->figure()->text(), "$42.50");
    search->clear();
    QTest::keyClicks(search, "zzz");
    EXPECT_EQ(book->list()->rows()->rowCount(), 0);
    EXPECT_EQ(text(book, "emptyText"), "No match");
    search->clear();
    // Clearing the search brings back all three customers, including Blessing with no balance.
    EXPECT_EQ(book->list()->rows()->rowCount(), 3);
}

TEST_F(CreditBook, TappingARowOpensTheAccountAndTheListReloadsWhenItCloses) {
    const auto id = customer(QStringLiteral("Rudo"), QStringLiteral("0772 000 111"));
    entry(id, "SALE", 8, day(2025, 3, 1));
    auto* book = open(new CreditBookScreen(false, 2));
    // The caption joins the phone number and the date of the newest entry.
    EXPECT_EQ(rows(book->list())[0].caption, "0772 000 111 \u00B7 last activity 2025-03-01");

    // The payment is stored behind the open list's back; only a reload can turn its row to
    // settled.
    entry(id, "PAYMENT", 8, day(2025, 3, 2));
    tapRow(book->list(), 0);
    settle();  // the pushed account closes at once in this window
    // pushScreen records the object name, which shows that the tap opened the account.
    EXPECT_EQ(window->pushed, QStringList{"CustomerDetailScreen"});
    EXPECT_EQ(amounts(book->list()), QStringList{"settled"});
}

TEST_F(CreditBook, AddingACustomerStoresItAndOpensItsAccount) {
    auto* book = open(new CreditBookScreen(true, 1));
    {
        // ModalAnswer fills in the dialog that the click opens; the braces end its scope right
        // after that click.
        ModalAnswer answer([](QDialog& d) {
            // Spaces around the name are typed on purpose: the stored name must come back trimmed.
            type(d, "name", QStringLiteral("  Nyasha  "));
            press(d, "save");
        });
        click(book, "addCustomer");
    }
    settle();
    ASSERT_EQ(book->summaries().size(), 1);
    EXPECT_EQ(book->summaries()[0].customer.name, "Nyasha");
    // Saving a new customer goes straight on to that customer's account screen.
    EXPECT_EQ(window->pushed, QStringList{"CustomerDetailScreen"});
}

TEST_F(CreditBook, GoingBackFromTheNoticeClosesTheBook) {
    // Clearing the acknowledgement that SetUp sets makes the book show its single-device notice
    // when it opens.
    Preferences::current().setLedgerSingleDeviceAck(false);
    DialogScript script;
    // The script answers the notice by pressing goBack.
    script.then(
        [](QWidget* d) { clickLater(d->findChild<QPushButton*>(QStringLiteral("goBack"))); });
    open(new CreditBookScreen(true, 1));
    // The notice is answered asynchronously, so the test waits until the window has been asked to
    // pop.
    waitFor([&] { return window->pops > 0; }, "the book to close");
    settle();
    // Exactly one pop: going back must close the book and nothing more.
    EXPECT_EQ(window->pops, 1);
    EXPECT_EQ(script.titles(), QStringList{"Single-device feature"});
}

TEST_F(CreditBook, AStoreFailureIsShownInRed) {
    auto* book = open(new CreditBookScreen(true, 1));
    // Dropping the entries table makes the next load fail inside the store.
    store().database().exec("DROP TABLE credit_entries");
    book->loadData();
    EXPECT_EQ(snack(book), "Could not load the credit book");
}

// --- the account ---

using CustomerAccount = LedgerScreens;

TEST_F(CustomerAccount, HistoryShowsTitlesAmountsWhoAndPayBy) {
    const auto id = customer(QStringLiteral("Farai"));
    // The first stored user serves as the recorder, so the caption can name who added the row.
    const auto admin = store().getAllUsers().first();
    // An opening balance of $10.00 entered in ZAR at 18.5, with no group and a pay-by of 20 March;
    // it shows as "+ ZAR 185.00 ($10.00)" titled "Debt added".
    store().insertCreditEntry(CreditEntry{std::nullopt, id, kEntrySale, 10.0, "ZAR", 18.5,
                                          "Opening balance", std::nullopt, admin.id,
                                          midnight(2025, 3, 20), day(2025, 3, 1)});
    // The sale and the void share group-1, the shape of rows written by a checkout; they show as
    // Credit sale and Voided item, and neither can be deleted.
    entry(id, "SALE", 6, day(2025, 3, 2), {}, "USD", 1.0, QStringLiteral("group-1"));
    entry(id, "VOID", 2, day(2025, 3, 3), {}, "USD", 1.0, QStringLiteral("group-1"),
          QStringLiteral("Voided: Soap x1"));
    // $5.00 paid in ZiG at 30 per dollar, so the row shows ZiG 150.00 with $5.00 beside it.
    entry(id, "PAYMENT", 150.0 / 30.0, day(2025, 3, 4), {}, "ZiG", 30.0);

    auto* account = open(new CustomerDetailScreen(id, true, 1));
    const auto history = rows(account->history());
    ASSERT_EQ(history.size(), 4);
    // History is newest first, the reverse of the order entered.
    EXPECT_EQ(titles(account->history()),
              QStringList({"Payment", "Voided item", "Credit sale", "Debt added"}));
    EXPECT_EQ(history[0].amount, "\u2212 ZiG 150.00  ($5.00)");
    EXPECT_EQ(history[0].amountColour, pos::kGreen);
    // A USD row shows only the dollar figure, with no converted amount.
    EXPECT_EQ(history[1].amount, "\u2212 $2.00");
    EXPECT_EQ(history[1].amountColour, pos::kMutedText);
    EXPECT_FALSE(history[1].deletable) << "rows of a checkout sale change only through the sale";
    EXPECT_FALSE(history[2].deletable);
    EXPECT_EQ(history[3].amount, "+ ZAR 185.00  ($10.00)");
    EXPECT_EQ(history[3].amountColour, pos::kOrange);
    EXPECT_EQ(history[3].body, "Opening balance");
    EXPECT_EQ(history[3].caption,
              "2025-03-01 \u00B7 by " + admin.name + " \u00B7 pay by 2025-03-20");
    EXPECT_TRUE(history[3].deletable);
    // 20 March is after the fixed now, so the due line shows plainly, not as overdue.
    EXPECT_EQ(text(account, "dueLine"), "Due 2025-03-20");
}

TEST_F(CustomerAccount, ACashierSeesNoDeleteButtons) {
    const auto id = customer(QStringLiteral("Farai"));
    entry(id, "SALE", 10, day(2025, 3, 1));
    auto* account = open(new CustomerDetailScreen(id, false, 2));
    // Opened with false, the screen hides the customer Delete button and every row's bin while
    // Edit stays.
    EXPECT_FALSE(account->findChild<QToolButton*>(QStringLiteral("Delete"))->isVisibleTo(account));
    EXPECT_TRUE(account->findChild<QToolButton*>(QStringLiteral("Edit"))->isVisibleTo(account));
    EXPECT_FALSE(rows(account->history())[0].deletable);
}

TEST_F(CustomerAccount, PaymentThroughTheDialogIsStoredWithWhoRecordedIt) {
    const auto id = customer(QStringLiteral("Farai"));
    entry(id, "SALE", 10, day(2025, 3, 1), midnight(2025, 3, 3));
    // The last argument, 7, is what the stored payment records as its user.
    auto* account = open(new CustomerDetailScreen(id, true, 7));
    // The sale fell due on 3 March, before the fixed now, so the figure starts red.
    EXPECT_TRUE(account->headerCard()->figure()->styleSheet().contains(pos::cssColour(pos::kRed)));
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Payment from Farai");
            type(d, "amount", QStringLiteral("10"));
            press(d, "confirm");
        });
        click(account, "recordPayment");
    }
    // The newest entry comes first, so index 0 is the payment just recorded.
    const auto stored = store().getCreditEntries(id);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].type, "PAYMENT");
    EXPECT_EQ(stored[0].userId, 7);
    // Paid in full: no longer overdue although the row keeps its pay-by day.
    EXPECT_EQ(account->headerCard()->heading()->text(), "ALL SETTLED");
    EXPECT_FALSE(account->headerCard()->figure()->styleSheet().contains(pos::cssColour(pos::kRed)));
}

TEST_F(CustomerAccount, DeletingARowAsksFirst) {
    const auto id = customer(QStringLiteral("Farai"));
    entry(id, "SALE", 10, day(2025, 3, 1));
    auto* account = open(new CustomerDetailScreen(id, true, 1));
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Delete this entry?");
            EXPECT_EQ(d.findChild<QLabel*>("text")->text(),
                      "Use this to correct a mistake. The balance will be recalculated.");
            press(d, "cancel");
        });
        // tapBin clicks the row's bin, which opens the confirmation.
        tapBin(account->history(), 0);
    }
    // Cancelling leaves the sale stored.
    EXPECT_EQ(store().getCreditEntries(id).size(), 1);
    {
        ModalAnswer answer([](QDialog& d) { press(d, "confirm"); });
        tapBin(account->history(), 0);
    }
    EXPECT_TRUE(store().getCreditEntries(id).isEmpty());
    EXPECT_EQ(text(account, "historyEmpty"), "Nothing recorded yet.");
}

TEST_F(CustomerAccount, ACustomerWithHistoryIsNotDeleted) {
    const auto id = customer(QStringLiteral("Farai"));
    entry(id, "SALE", 10, day(2025, 3, 1));
    auto* account = open(new CustomerDetailScreen(id, true, 1));
    {
        ModalAnswer answer([](QDialog& d) {
            EXPECT_EQ(d.findChild<QLabel*>("text")->text(),
                      "Remove Farai. Only possible when they have no history.");
            press(d, "confirm");
        });
        // Confirming is still refused because the sale is on record; the screen stays open and
        // nothing is popped.
        click(account, "Delete");
    }
    EXPECT_TRUE(store().getCustomer(id));
    EXPECT_EQ(snack(account), "This customer has history, so they can't be deleted");
    EXPECT_EQ(window->pops, 0);

    const auto empty = customer(QStringLiteral("Tino"));
    // Opening the second account replaces the window, so pops counts from zero again for it.
    auto* other = open(new CustomerDetailScreen(empty, true, 1));
    {
        ModalAnswer answer([](QDialog& d) { press(d, "confirm"); });
        click(other, "Delete");
    }
    EXPECT_FALSE(store().getCustomer(empty));
    // Deleting a customer with no entries removes the customer and closes the account screen.
    EXPECT_EQ(window->pops, 1);
}

// Share service that records the text and subject handed to shareText and reports success; every
// other kind of share reports failure.
class RecordingShare : public ShareService {
  public:
    bool shareFile(const QString&, const QString&) override { return false; }
    bool shareImage(const QString&) override { return false; }
    bool shareText(const QString& t, const QString& s) override {
        text = t;
        subject = s;
        return true;
    }
    bool sharePdf(const QByteArray&, const QString&) override { return false; }
    QString text, subject;
};

TEST_F(CustomerAccount, ShareStatementHandsOverTheExactText) {
    auto share = std::make_shared<RecordingShare>();
    // Installs the recorder so the screen's share reaches it.
    platform().share = share;
    auto settings = store().getBusinessSettings();
    settings.businessName = QStringLiteral("Mai Tendai Store");
    store().saveBusinessSettings(settings);
    const auto id = customer(QStringLiteral("Farai"));
    // Sale entered in ZAR at 18.5 and described as Bread; the statement still lists it in dollars
    // as +$10.00.
    entry(id, "SALE", 10, day(2025, 3, 1), {}, "ZAR", 18.5, {}, QStringLiteral("Bread"));
    // A $15.00 USD payment with no description, which leaves a trailing space after its amount in
    // the statement line.
    entry(id, "PAYMENT", 15, day(2025, 3, 2));

    auto* account = open(new CustomerDetailScreen(id, true, 1));
    click(account, "Share statement");
    EXPECT_EQ(share->subject, "Statement for Farai");
    // "As at" uses the fixed now; for this history of 10 − 15 the balance line reads settled.
    EXPECT_EQ(share->text,
              "Mai Tendai Store\nStatement for Farai\nAs at 2025-03-07\n"
              "-----------------------------\n"
              "2025-03-01  +$10.00  Bread\n2025-03-02  -$15.00  \n"
              "-----------------------------\nBalance: settled\n");
    EXPECT_EQ(snack(account), "Statement copied \u2014 paste it into a chat or message");
}

// Paid off January, new credit due in April: nowhere overdue in March.
TEST_F(CreditBook, PaidOffJanuaryIsOverdueNowhere) {
    const auto id = customer(QStringLiteral("Chipo"));
    entry(id, "SALE", 40, day(2025, 1, 5), midnight(2025, 1, 31));
    entry(id, "PAYMENT", 40, day(2025, 1, 25));
    // Only the February sale is open, and it is due 15 April, after the fixed now.
    entry(id, "SALE", 25, day(2025, 2, 20), midnight(2025, 4, 15));

    auto* book = open(new CreditBookScreen(true, 1));
    // Every place that counts overdue customers is checked in turn: the book's tag and summary,
    // the account's due line, the money overview and the till's count.
    EXPECT_EQ(rows(book->list())[0].tag, "");
    EXPECT_EQ(book->findChild<LedgerCard*>()->line()->text(), "1 customer(s) owe you");
    auto* account = open(new CustomerDetailScreen(id, true, 1));
    EXPECT_EQ(text(account, "dueLine"), "Due 2025-04-15");
    auto* overview = open(new MoneyOverviewScreen(1));
    EXPECT_EQ(overview->owedToYouCard()->line()->text(), "1 customer(s)");
    // The till screen is built directly, outside the window, and loads its own data.
    CashierPosScreen pos(1, true);
    pos.loadData();
    EXPECT_EQ(pos.overdueCount(), 0);
}

}  // namespace
