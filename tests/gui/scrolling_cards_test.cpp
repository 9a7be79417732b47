// On a short screen the summary card is part of the list: it scrolls away with the rows and
// leaves the room to them, on Products, Expenses and the Credit Book.
#include "app/screens/ledgers/admin_expenses_screen.h"
#include "app/screens/catalogue/admin_products_screen.h"
#include "app/screens/ledgers/credit/credit_book_screen.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/screens/ledgers/ledger_widgets.h"
#include "gui/credit_screens_support.h"

#include <QListView>
#include <QScrollBar>

#include <functional>
#include <string>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// Both pointers start null, so a lookup that finds nothing fails the ASSERT_NE checks instead of
// being used.
struct Opened {
    QListView* list = nullptr;
    QWidget* card = nullptr;
};

// name labels the test; add inserts row n into the store; open builds the screen through the
// fixture and returns its list and summary card.
struct CardCase {
    const char* name;
    std::function<void(DatabaseHelper&, int)> add;  // the n-th row
    std::function<Opened(LedgerScreens&)> open;
};

// Named in test lists by the case, not by its bytes.
void PrintTo(const CardCase& c, std::ostream* os) { *os << c.name; }

// The store, the window and open() come from LedgerScreens, and each instance gets one CardCase as
// its parameter.
class ScrollingCardsTest : public LedgerScreens, public ::testing::WithParamInterface<CardCase> {};

// The rows of the list lying wholly inside its viewport.
int wholeRowsShown(QListView* list) {
    // A row counts only if its whole visual rectangle lies within the viewport, so rows cut off at
    // either edge are left out.
    int shown = 0;
    const QRect area = list->viewport()->rect();
    for (int r = 0; r < list->model()->rowCount(); ++r) {
        const QModelIndex index = list->model()->index(r, 0);
        if (!index.flags().testFlag(Qt::ItemIsEnabled)) continue;  // a header row
        if (area.contains(list->visualRect(index))) ++shown;
    }
    return shown;
}

TEST_P(ScrollingCardsTest, TheCardScrollsAwayWithTheRowsAt1024x600) {
    // Forty rows are enough to make the list scroll at 600 pixels high.
    for (int i = 0; i < 40; ++i) GetParam().add(store(), i);
    const Opened opened = GetParam().open(*this);
    ASSERT_NE(opened.list, nullptr);
    ASSERT_NE(opened.card, nullptr);
    window->resize(1024, 600);
    settle();
    QListView* list = opened.list;
    // The card lying inside the viewport shows it is part of the scrolled content, not a widget
    // fixed above the list.
    ASSERT_TRUE(list->viewport()->isAncestorOf(opened.card));
    const int cardTop = opened.card->mapTo(list->viewport(), QPoint(0, 0)).y();
    EXPECT_GE(cardTop, 0);

    list->verticalScrollBar()->setValue(120);
    settle();
    // Scrolling by 120 must move the card up by exactly 120, in step with the rows.
    EXPECT_EQ(opened.card->mapTo(list->viewport(), QPoint(0, 0)).y(), cardTop - 120);

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    settle();
    const int cardBottom =
        opened.card->mapTo(list->viewport(), QPoint(0, opened.card->height())).y();
    // At the end of the scroll the card's bottom edge is at or above the viewport top, so it has
    // left the view completely and at least 5 whole rows fill the room instead.
    EXPECT_LE(cardBottom, 0);
    EXPECT_GE(wholeRowsShown(list), 5);
}

INSTANTIATE_TEST_SUITE_P(
    OwnerLists, ScrollingCardsTest,
    ::testing::Values(
        CardCase{"Products",
                 [](DatabaseHelper& store, int i) {
                     // A product named "Item i" with price fields 1.0 and 2.0 and 10 in stock.
                     store.insertProduct(Product{std::nullopt, QStringLiteral("Item %1").arg(i),
                                                 1.0, 2.0, 10, std::nullopt, std::nullopt,
                                                 std::nullopt});
                 },
                 [](LedgerScreens& t) {
                     auto* screen = t.open(new AdminProductsScreen);
                     return Opened{screen->listView(),
                                   screen->findChild<QWidget*>(QStringLiteral("stockOverview"))};
                 }},
        CardCase{"Expenses",
                 [](DatabaseHelper& store, int i) {
                     // Each expense is 60000 earlier on the clock than the one before it, so the
                     // forty entries carry distinct times.
                     store.insertExpense(Expense{std::nullopt, QStringLiteral("Paid %1").arg(i),
                                                 QStringLiteral("Rent"), "USD", 1.0, 5.0,
                                                 LedgerScreens::now() - i * 60000});
                 },
                 [](LedgerScreens& t) {
                     auto* screen = t.open(new AdminExpensesScreen);
                     return Opened{screen->list(), screen->monthCard()};
                 }},
        CardCase{"CreditBook",
                 [](DatabaseHelper& store, int i) {
                     // Every customer gets the same fixed day; only the name differs.
                     store.insertCustomer(Customer{{std::nullopt,
                                                    QStringLiteral("Customer %1").arg(i),
                                                    {},
                                                    {},
                                                    LedgerScreens::day(2025, 1, 1)}});
                 },
                 [](LedgerScreens& t) {
                     auto* screen = t.open(new CreditBookScreen(true, 1));
                     return Opened{screen->list(), screen->findChild<LedgerCard*>()};
                 }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
