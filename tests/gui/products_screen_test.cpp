// The administrator's products tab through its widgets: the stock overview, the rows' marks,
// the add and edit dialogs with their checks, the pack calculator, and deleting.
#include "app/screens/catalogue/admin_products_screen.h"
#include "app/screens/catalogue/pack_calculator_panel.h"
#include "app/screens/catalogue/product_dialogs.h"
#include "app/screens/catalogue/product_list.h"
#include "app/utils/ledger/ledger_format.h"

#include "gui/products_support.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QListView>
#include <QTableView>
#include <QDateTime>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace kestrava::test {
namespace {

// The store is filled through add before an AdminProductsScreen is built, because the screen loads
// its data only after it is constructed and settled.
class ProductsScreenTest : public ShellFixture {
  protected:
    // The parameters put threshold before barcode, while the Product aggregate takes barcode
    // before threshold: the id is left empty, then name, cost, retail, qty, barcode, threshold,
    // expiry.
    std::int64_t add(const QString& name, std::optional<double> cost, double retail,
                     std::int64_t qty, std::optional<std::int64_t> threshold = std::nullopt,
                     std::optional<QString> barcode = std::nullopt,
                     std::optional<std::int64_t> expiry = std::nullopt) {
        return store().insertProduct(
            Product{std::nullopt, name, cost, retail, qty, barcode, threshold, expiry});
    }
    // A missing id records a failure and returns a default Product, so later field checks fail
    // instead of crashing.
    Product stored(std::int64_t id) {
        for (const Product& p : store().getProducts())
            if (p.id == id) return p;
        ADD_FAILURE() << "no product " << id;
        return {};
    }
    QString label(QWidget& w, const char* name) { return named<QLabel>(&w, name)->text(); }
    // Opens the edit dialog of the product in `row` by clicking the row, as a person does.
    void openRow(AdminProductsScreen& screen, int row) {
        QListView* list = screen.listView();
        list->resize(600, 600);
        const QRect rect = list->visualRect(screen.listIndex(row));
        emit list->clicked(list->indexAt(rect.center()));
    }
};

TEST_F(ProductsScreenTest, EmptyCatalogueShowsZeroWorthAndTheEmptyText) {
    // Loading is deferred: the screen reports loading until settle lets it finish.
    AdminProductsScreen screen;
    EXPECT_TRUE(screen.isLoading());
    settle();
    EXPECT_FALSE(screen.isLoading());
    EXPECT_EQ(label(screen, "valuationCost"), "$ 0.00");
    EXPECT_EQ(label(screen, "valuationRetail"), "$ 0.00");
    EXPECT_EQ(label(screen, "valuationUnits"), "0 items");
    auto* empty = named<QLabel>(&screen, "productsEmpty");
    EXPECT_EQ(empty->text(), QString::fromUtf8("No products yet \u2014 tap + to add stock"));
    EXPECT_TRUE(empty->isVisibleTo(&screen));
}

TEST_F(ProductsScreenTest, ValuationCountsAProductWithoutCostAtRetailOnly) {
    // Cost is 0.80 x 10 = 8.00, because Airtime has no cost and adds nothing to it. Retail is 1.25
    // x 10 + 1.00 x 50 = 62.50. Units are 10 + 50 = 60.
    add("Bread", 0.80, 1.25, 10);
    add("Airtime", std::nullopt, 1.00, 50);
    AdminProductsScreen screen;
    settle();
    EXPECT_EQ(label(screen, "valuationCost"), "$ 8.00");
    EXPECT_EQ(label(screen, "valuationRetail"), "$ 62.50");
    EXPECT_EQ(label(screen, "valuationUnits"), "60 items");
}

TEST_F(ProductsScreenTest, RowsMarkLowStockAtTheThresholdAndShowTheExpiry) {
    // A has qty equal to its threshold and is marked low. B is one above and is not. C has qty 0
    // but no threshold, so it is not marked. The expiry is shown as year-month-day.
    const std::int64_t expiry = localMidnightMs(QDate(2026, 3, 7));
    add("A at threshold", 1, 2, 5, 5);
    add("B one above", 1, 2, 6, 5);
    add("C no threshold", 1, 2, 0, std::nullopt, std::nullopt, expiry);
    AdminProductsScreen screen;
    settle();
    auto* model = screen.catalogue();
    ASSERT_EQ(model->rowCount(), 3);
    EXPECT_TRUE(model->index(0, 0).data(CatalogueModel::LowStockRole).toBool());
    EXPECT_FALSE(model->index(1, 0).data(CatalogueModel::LowStockRole).toBool());
    EXPECT_FALSE(model->index(2, 0).data(CatalogueModel::LowStockRole).toBool());
    EXPECT_EQ(model->index(2, 0).data(CatalogueModel::ExpiryTextRole).toString(), "2026-03-07");
    EXPECT_EQ(model->index(0, 0).data(Qt::AccessibleTextRole).toString(),
              "A at threshold, Qty 5, $2.00, Low stock");
}

TEST_F(ProductsScreenTest, SearchNarrowsTheListAndSaysWhenNothingMatches) {
    add("Brown sugar 1kg", 1, 2, 3);
    add("Bread", 1, 2, 3);
    AdminProductsScreen screen;
    settle();
    // Surrounding spaces and capitals are ignored, so only "Brown sugar 1kg" remains.
    screen.searchField()->setText("  SUGAR ");
    EXPECT_EQ(screen.catalogue()->rowCount(), 1);
    // A search with no match switches the empty label to the search wording. Clearing the search
    // brings both rows back.
    screen.searchField()->setText("zzz");
    EXPECT_EQ(label(screen, "productsEmpty"), "No products match your search");
    screen.searchField()->clear();
    EXPECT_EQ(screen.catalogue()->rowCount(), 2);
}

TEST_F(ProductsScreenTest, AddKeepsTheDialogOpenOnBadInputAndSavesWhatWasFixed) {
    AdminProductsScreen screen;
    settle();
    QStringList stillOpen;
    QString message;
    ModalSteps steps({{"addProductDialog", [&](QDialog* d) {
                           EXPECT_EQ(d->windowTitle(), "Add Product");
                           // Name, retail and stock are valid here, so each failed press below is
                           // caused by the cost field alone.
                           typeInto(d, "nameField", " Sugar 2kg ");
                           typeInto(d, "retailField", "2.40");
                           typeInto(d, "stockField", "12");
                           typeInto(d, "thresholdField", "some");  // letters: no threshold
                           // Each bad cost must leave the dialog open. "inf" and "nan" are refused
                           // along with letters and a negative value.
                           for (const char* bad : {"abc", "inf", "nan", "-1"}) {
                               typeInto(d, "costField", bad);
                               press(d, "addButton");
                               if (d->isVisible()) stillOpen << bad;
                           }
                           // The form error is read after the last refusal. The name still has its
                           // spaces while the dialog is open, and they are trimmed only in what is
                           // stored.
                           message = named<QLabel>(d, "formError")->text();
                           EXPECT_EQ(fieldText(d, "nameField"), " Sugar 2kg ");  // nothing lost
                           typeInto(d, "costField", "1.75");
                           press(d, "addButton");
                       }}});
    // addProduct runs the dialog modally, and ModalSteps runs the step above inside it, so the
    // checks below see the finished save.
    screen.addProduct();
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(stillOpen, (QStringList{"abc", "inf", "nan", "-1"}));
    EXPECT_EQ(message, "Fill all fields with valid values");
    const QList<Product> products = store().getProducts();
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].name, "Sugar 2kg");
    EXPECT_EQ(products[0].costPriceUsd, 1.75);
    EXPECT_EQ(products[0].retailPriceUsd, 2.40);
    EXPECT_EQ(products[0].qtyStock, 12);
    // The letters typed as a threshold are stored as no threshold, not as zero.
    EXPECT_FALSE(products[0].lowStockThreshold);
    EXPECT_EQ(screen.catalogue()->rowCount(), 1);  // reloaded
}

TEST_F(ProductsScreenTest, EnterInAFieldChecksLikeAddAndCancelWritesNothing) {
    AdminProductsScreen screen;
    settle();
    bool openAfterEnter = false;
    ModalSteps steps({{"addProductDialog", [&](QDialog* d) {
                           typeInto(d, "nameField", "Salt");
                           // Return in the name field, with retail and stock empty, is checked
                           // like Add and leaves the dialog open. Cancel then stores nothing.
                           QTest::keyClick(named<QLineEdit>(d, "nameField"), Qt::Key_Return);
                           openAfterEnter = d->isVisible();
                           press(d, "cancelButton");
                       }}});
    screen.addProduct();
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(openAfterEnter);
    EXPECT_TRUE(store().getProducts().isEmpty());
}

TEST_F(ProductsScreenTest, BarcodeOfAnotherProductIsRefusedButItsOwnIsAccepted) {
    // Two products with barcodes 600100 and 600200. The dialog title in the step confirms that row
    // 1 opens Rice 5kg.
    add("Cooking oil 2L", 3, 4.5, 8, std::nullopt, QString("600100"));
    const std::int64_t rice = add("Rice 5kg", 5, 7, 4, std::nullopt, QString("600200"));
    AdminProductsScreen screen;
    settle();
    QString clash;
    bool openAfterClash = false;
    ModalSteps steps({{"editProductDialog", [&](QDialog* d) {
                           EXPECT_EQ(d->windowTitle(), "Rice 5kg");
                           // Another product's barcode keeps the dialog open with an error naming
                           // that product. Rice's own barcode is then accepted, and the stock
                           // change to 9 is saved with it.
                           typeInto(d, "barcodeField", "600100");
                           press(d, "saveButton");
                           openAfterClash = d->isVisible();
                           clash = named<QLabel>(d, "barcodeError")->text();
                           typeInto(d, "barcodeField", "600200");
                           typeInto(d, "stockField", "9");
                           press(d, "saveButton");
                       }}});
    openRow(screen, 1);
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(openAfterClash);
    EXPECT_EQ(clash, "That barcode is already used by \"Cooking oil 2L\"");
    EXPECT_EQ(stored(rice).qtyStock, 9);
    EXPECT_EQ(stored(rice).barcode, QString("600200"));
}

TEST_F(ProductsScreenTest, AddRefusesABarcodeAlreadyInTheCatalogue) {
    add("Cooking oil 2L", 3, 4.5, 8, std::nullopt, QString("600100"));
    AdminProductsScreen screen;
    settle();
    QString clash;
    ModalSteps steps({{"addProductDialog", [&](QDialog* d) {
                           typeInto(d, "nameField", "Oil copy");
                           typeInto(d, "retailField", "1");
                           typeInto(d, "stockField", "1");
                           // The padded code still clashes, so barcodes are trimmed before
                           // comparing. The dialog is rejected and only the first product remains.
                           typeInto(d, "barcodeField", " 600100 ");
                           press(d, "addButton");
                           clash = named<QLabel>(d, "barcodeError")->text();
                           d->reject();
                       }}});
    screen.addProduct();
    EXPECT_EQ(clash, "That barcode is already used by \"Cooking oil 2L\"");
    EXPECT_EQ(store().getProducts().size(), 1);
}

TEST_F(ProductsScreenTest, EditPrefillSavesTheSamePricesWhenOnlyTheNameChanges) {
    // Sweets has prices with three or four decimals, and they are prefilled as stored ("0.125",
    // "0.0333"). Tea's 2 and 1.5 show as "2.00" and "1.50". Changing only the name must save the
    // long prices unchanged.
    const std::int64_t id = add("Sweets", 0.125, 0.0333, 100);
    const std::int64_t two = add("Tea", 2, 1.5, 1);
    AdminProductsScreen screen;
    settle();
    QStringList prefills;
    ModalSteps steps({{"editProductDialog",
                       [&](QDialog* d) {
                           prefills << fieldText(d, "costField") << fieldText(d, "retailField")
                                    << fieldText(d, "stockField");
                           EXPECT_EQ(named<QLineEdit>(d, "stockField")->placeholderText(),
                                     "Stock qty");
                           typeInto(d, "nameField", "Sweets (loose)");
                           press(d, "saveButton");
                       }},
                      {"editProductDialog", [&](QDialog* d) {
                           prefills << fieldText(d, "costField") << fieldText(d, "retailField");
                           press(d, "cancelButton");
                       }}});
    openRow(screen, 0);
    Product tea = stored(two);
    // The second step is Tea's edit dialog, opened straight through editProduct and cancelled. It
    // only records the prefills.
    screen.editProduct(tea);
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(prefills, (QStringList{"0.125", "0.0333", "100", "2.00", "1.50"}));
    const Product after = stored(id);
    EXPECT_EQ(after.name, "Sweets (loose)");
    EXPECT_EQ(after.costPriceUsd, 0.125);
    EXPECT_EQ(after.retailPriceUsd, 0.0333);
}

TEST_F(ProductsScreenTest, ClearingTheExpiryStoresNone) {
    const std::int64_t id =
        add("Milk", 0.5, 1, 3, std::nullopt, std::nullopt, localMidnightMs(QDate(2026, 1, 2)));
    AdminProductsScreen screen;
    settle();
    QString before;
    QString after;
    bool clearShownAfter = true;
    ModalSteps steps({{"editProductDialog", [&](QDialog* d) {
                           // Clear puts the placeholder back, hides the clear button and saves the
                           // product with no expiry.
                           before = named<QLabel>(d, "expiryText")->text();
                           press(d, "expiryClear");
                           after = named<QLabel>(d, "expiryText")->text();
                           clearShownAfter = named<QToolButton>(d, "expiryClear")->isVisibleTo(d);
                           press(d, "saveButton");
                       }}});
    screen.editProduct(stored(id));
    EXPECT_EQ(before, "Expires 2026-01-02");
    EXPECT_EQ(after, "Expiry date (optional)");
    EXPECT_FALSE(clearShownAfter);
    EXPECT_FALSE(stored(id).expiryDate);
}

TEST_F(ProductsScreenTest, PickedExpiryIsStoredAsLocalMidnight) {
    AdminProductsScreen screen;
    settle();
    ModalSteps steps({{"addProductDialog",
                       [&](QDialog* d) {
                           typeInto(d, "nameField", "Yoghurt");
                           typeInto(d, "retailField", "0.9");
                           typeInto(d, "stockField", "6");
                           // The click is queued so this step returns first and the date picker
                           // opens from the dialog's event loop, where the next step, datePicker,
                           // handles it.
                           QMetaObject::invokeMethod(named<QToolButton>(d, "expiryPick"), "click",
                                                     Qt::QueuedConnection);
                       }},
                      {"datePicker",
                       [&](QDialog* d) {
                           auto* calendar = named<QCalendarWidget>(d, "calendar");
                           // The picker allows 2000-01-01 to 2100-01-01 and starts on today's date
                           // by the fake clock.
                           EXPECT_EQ(calendar->minimumDate(), QDate(2000, 1, 1));
                           EXPECT_EQ(calendar->maximumDate(), QDate(2100, 1, 1));
                           EXPECT_EQ(calendar->selectedDate(),
                                     localDate(platform().clock->nowMs()));
                           calendar->setSelectedDate(QDate(2027, 5, 31));
                           d->accept();
                       }},
                      {"addProductDialog", [&](QDialog* d) {
                           // The third step is the same add dialog after the picker has closed,
                           // now showing the picked day.
                           EXPECT_EQ(named<QLabel>(d, "expiryText")->text(), "Expires 2027-05-31");
                           press(d, "addButton");
                       }}});
    screen.addProduct();
    EXPECT_TRUE(steps.done());
    ASSERT_EQ(store().getProducts().size(), 1);
    // The picked day is stored as its local midnight, not the time at which it was picked.
    EXPECT_EQ(store().getProducts()[0].expiryDate, localMidnightMs(QDate(2027, 5, 31)));
}

// Saving untouched keeps a stored time of day; picking another day stores its midnight.
TEST_F(ProductsScreenTest, SavingKeepsTheStoredExpiryUnlessAnotherDayIsPicked) {
    // 17:00 local time on 2026-04-09. Saving untouched keeps the 17:00, while picking 2026-04-10
    // stores that day's midnight.
    const std::int64_t fivePm = QDateTime(QDate(2026, 4, 9), QTime(17, 0)).toMSecsSinceEpoch();
    const std::int64_t id = add("Yoghurt", 0.5, 0.9, 6, std::nullopt, std::nullopt, fivePm);
    AdminProductsScreen screen;
    settle();
    ModalSteps untouched({{"editProductDialog", [&](QDialog* d) { press(d, "saveButton"); }}});
    screen.editProduct(stored(id));
    EXPECT_TRUE(untouched.done());
    EXPECT_EQ(stored(id).expiryDate, fivePm);

    ModalSteps picked({{"editProductDialog",
                        [&](QDialog* d) {
                            QMetaObject::invokeMethod(named<QToolButton>(d, "expiryPick"),
                                                      "click", Qt::QueuedConnection);
                        }},
                       {"datePicker",
                        [&](QDialog* d) {
                            named<QCalendarWidget>(d, "calendar")->setSelectedDate(
                                QDate(2026, 4, 10));
                            d->accept();
                        }},
                       {"editProductDialog", [&](QDialog* d) { press(d, "saveButton"); }}});
    screen.editProduct(stored(id));
    EXPECT_TRUE(picked.done());
    EXPECT_EQ(stored(id).expiryDate, localMidnightMs(QDate(2026, 4, 10)));
}

// Every week row of the expiry picker is drawn at full height (a month spanning six weeks).
TEST_F(ProductsScreenTest, ExpiryPickerShowsAllSixWeekRows) {
    // August 2026 needs six week rows, so with the header the calendar's table has 7 rows.
    const std::int64_t id = add("Jam", 1, 2, 3, std::nullopt, std::nullopt,
                                localMidnightMs(QDate(2026, 8, 20)));  // August 2026: six rows
    AdminProductsScreen screen;
    settle();
    int rows = 0;
    QStringList tooShort;
    ModalSteps steps({{"editProductDialog",
                       [&](QDialog* d) {
                           QMetaObject::invokeMethod(named<QToolButton>(d, "expiryPick"), "click",
                                                     Qt::QueuedConnection);
                       }},
                      {"datePicker",
                       [&](QDialog* d) {
                           auto* calendar = named<QCalendarWidget>(d, "calendar");
                           auto* view = calendar->findChild<QTableView*>();
                           ASSERT_NE(view, nullptr);
                           rows = view->model()->rowCount();
                           const int text = view->fontMetrics().height();
                           // A row counts as too short if it is lower than one line of text or if
                           // its bottom runs past the viewport.
                           for (int r = 0; r < rows; ++r) {
                               const int top = view->rowViewportPosition(r);
                               if (view->rowHeight(r) < text ||
                                   top + view->rowHeight(r) > view->viewport()->height())
                                   tooShort << QString::number(r);
                           }
                           d->reject();
                       }},
                      {"editProductDialog", [&](QDialog* d) { press(d, "cancelButton"); }}});
    screen.editProduct(stored(id));
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(rows, 7);  // the day names and six weeks
    EXPECT_TRUE(tooShort.isEmpty()) << tooShort.join(", ").toStdString();
}

// Tab goes from the name to the pack calculator, then through the fields in screen order.
TEST_F(ProductsScreenTest, TabVisitsThePackCalculatorRightAfterTheName) {
    // The dialog is built directly with a default ProductCheck. The focus chain is walked from the
    // name field, collecting named, visible, enabled widgets that take Tab focus. The 200 steps
    // bound the walk if the chain loops back before eight stops are found.
    ProductDialog dialog(ProductCheck{}, nullptr);
    QStringList stops;
    QWidget* w = named<QWidget>(&dialog, "nameField");
    for (int i = 0; w && i < 200 && stops.size() < 8; ++i) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&dialog) && w->isEnabled() &&
            !w->objectName().isEmpty())
            stops << w->objectName();
        w = w->nextInFocusChain();
    }
    ASSERT_GE(stops.size(), 8);
    EXPECT_EQ(stops.mid(0, 8),
              QStringList({"nameField", "packCalculatorOpen", "costField", "retailField",
                           "stockField", "thresholdField", "barcodeField", "scanBarcodeButton"}));
}

TEST_F(ProductsScreenTest, PackCalculatorFillsCostStockAndTheChosenMarkup) {
    AdminProductsScreen screen;
    settle();
    QStringList seen;
    ModalSteps steps({{"addProductDialog", [&](QDialog* d) {
                           auto* calc = named<PackCalculator>(d, "packCalculator");
                           EXPECT_FALSE(calc->isExpanded());
                           press(d, "packCalculatorOpen");
                           EXPECT_TRUE(calc->isExpanded());
                           EXPECT_TRUE(named<QLabel>(d, "packHint")->isVisibleTo(d));
                           // 12 for a pack of 24 gives 12 / 24 = 0.50 a unit, and 4 packs x 24 =
                           // 96 starting stock. Both are written into the cost and stock fields.
                           typeInto(d, "packPriceField", "12");
                           typeInto(d, "packUnitsField", "24");
                           typeInto(d, "packCountField", "4");
                           seen << fieldText(d, "costField") << fieldText(d, "stockField")
                                << named<QLabel>(d, "packUnitCost")->text()
                                << named<QLabel>(d, "packStartingStock")->text();
                           // The chips offer 0.50 x 1.25 = 0.625, shown as $0.63, then 0.75 and
                           // 1.00. Clicking the first writes 0.63 into retail.
                           for (QPushButton* chip : calc->markupChips()) seen << chip->text();
                           calc->markupChips().first()->click();
                           seen << fieldText(d, "retailField");
                           // Collapsing changes no field; clearing the price keeps what was
                           // written.
                           press(d, "packCalculatorClose");
                           press(d, "packCalculatorOpen");
                           // Emptying the pack price leaves cost at 0.50 and units at 24, and the
                           // product is saved with those values.
                           typeInto(d, "packPriceField", "");
                           seen << fieldText(d, "costField") << fieldText(d, "packUnitsField");
                           typeInto(d, "nameField", "Soap bar");
                           press(d, "addButton");
                       }}});
    screen.addProduct();
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(seen, (QStringList{"0.50", "96", "Cost per unit: $0.50  (filled in below)",
                                 "Starting stock: 96 units  (filled in below)", "+25%  $0.63",
                                 "+50%  $0.75", "+100%  $1.00", "0.63", "0.50", "24"}));
    ASSERT_EQ(store().getProducts().size(), 1);
    const Product soap = store().getProducts()[0];
    EXPECT_EQ(soap.costPriceUsd, 0.5);
    EXPECT_EQ(soap.retailPriceUsd, 0.63);
    EXPECT_EQ(soap.qtyStock, 96);
}

TEST_F(ProductsScreenTest, EditCalculatorHasNoPackCountAndLeavesStockAlone) {
    const std::int64_t id = add("Matches", 0.05, 0.10, 40);
    AdminProductsScreen screen;
    settle();
    bool hasPacks = true;
    QString stock;
    QString cost;
    ModalSteps steps({{"editProductDialog", [&](QDialog* d) {
                           // The edit dialog's calculator has no pack count and never writes
                           // stock, which stays at 40.
                           press(d, "packCalculatorOpen");
                           hasPacks = d->findChild<QLineEdit*>("packCountField") != nullptr;
                           typeInto(d, "packPriceField", "1");
                           // With 0 units there is no unit cost, so cost stays at the prefilled
                           // 0.05. With 3 units, 1 / 3 is stored as 0.3333.
                           typeInto(d, "packUnitsField", "0");  // no unit cost: nothing written
                           cost = fieldText(d, "costField");
                           typeInto(d, "packUnitsField", "3");
                           stock = fieldText(d, "stockField");
                           press(d, "saveButton");
                       }}});
    screen.editProduct(stored(id));
    EXPECT_FALSE(hasPacks);
    EXPECT_EQ(cost, "0.05");
    EXPECT_EQ(stock, "40");
    EXPECT_EQ(stored(id).costPriceUsd, 0.3333);
}

TEST_F(ProductsScreenTest, DeletingAProductWithSalesSaysWhatItMeansAndKeepsTheSales) {
    const std::int64_t id = add("Candles", 0.2, 0.5, 10);
    SaleRecord r;
    r.productId = id;
    r.qty = 2;
    r.currencyUsed = "USD";
    r.totalUsdEquiv = 1;
    r.ecocashCode = "CASH";
    r.timestamp = 1;
    r.cashierId = 2;
    // One sale refers to the product, which makes the delete text add the sentences on the product
    // number and the other device.
    store().insertSale(r);
    AdminProductsScreen screen;
    settle();
    QString text;
    ModalSteps steps({{"editProductDialog", [&](QDialog* d) { press(d, "deleteButton"); }},
                      {"deleteProductDialog", [&](QDialog* d) {
                           EXPECT_EQ(d->windowTitle(), "Delete product?");
                           text = named<QLabel>(d, "deleteText")->text();
                           press(d, "confirmDelete");
                       }}});
    screen.editProduct(stored(id));
    EXPECT_TRUE(steps.done());
    EXPECT_TRUE(text.startsWith("This removes Candles permanently. Past sales records are kept."));
    EXPECT_TRUE(text.contains("product number"));
    EXPECT_TRUE(text.contains("other device"));
    // The product is gone but its sale stays, and the list is reloaded to zero rows.
    EXPECT_TRUE(store().getProducts().isEmpty());
    EXPECT_EQ(store().getSales().size(), 1);
    EXPECT_EQ(screen.catalogue()->rowCount(), 0);
}

TEST_F(ProductsScreenTest, CancellingTheDeleteKeepsTheProduct) {
    const std::int64_t id = add("Candles", 0.2, 0.5, 10);
    AdminProductsScreen screen;
    settle();
    QString text;
    ModalSteps steps({{"editProductDialog", [&](QDialog* d) { press(d, "deleteButton"); }},
                      {"deleteProductDialog", [&](QDialog* d) {
                           text = named<QLabel>(d, "deleteText")->text();
                           press(d, "cancelButton");
                       }}});
    screen.editProduct(stored(id));
    // Without sales the text is exactly the two sentences, and Cancel keeps the product.
    EXPECT_EQ(text, "This removes Candles permanently. Past sales records are kept.");
    EXPECT_EQ(store().getProducts().size(), 1);
}

TEST_F(ProductsScreenTest, AStoreFailureIsShownInRed) {
    AdminProductsScreen screen;
    settle();
    // Dropping the products table makes the next loadData fail, and the screen reports it with a
    // snack.
    store().database().exec("DROP TABLE products");
    screen.loadData();
    EXPECT_EQ(currentSnackText(&screen), "Could not load the products");
}

TEST_F(ProductsScreenTest, LogOutSignsOut) {
    RecordingNavigator window;
    // The screen is built with window as its parent. Pressing logoutButton must raise the window's
    // sign-out count to exactly 1.
    auto* screen = new AdminProductsScreen(&window);
    settle();
    press(screen, "logoutButton");
    EXPECT_EQ(window.signOuts, 1);
}

}  // namespace
}  // namespace kestrava::test
