/*
 * Fills the store with a demo shop inside one transaction. It writes the settings, rates,
 * products, cashiers and customers, then about ninety days of checkouts rung through
 * CheckoutService in time order. It then voids a few recent sales and adds credit payments,
 * supplier purchases and payments, and running costs. Last, it sets each product's stock to its
 * closing count. A fixed seed drives every random choice, and it refuses to run on a store with
 * sales unless forced.
 */
#include "app/services/demo_seed.h"

#include "app/db/database_helper.h"
#include "app/db/void_journal.h"
#include "app/services/checkout_service.h"

#include <QDateTime>
#include <QMap>
#include <QTimeZone>

#include <algorithm>
#include <random>

namespace kestrava {

namespace {

// Days are stepped as fixed 24-hour spans from local midnight.
constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;

// Prices are in dollars, and popularity only counts against the other products.
struct DemoProduct {
    const char* name;
    double cost;
    double retail;
    int finalStock;
    int lowThreshold;   // 0: none
    int expiresInDays;  // 0: does not expire; negative: already expired
    int popularity;     // relative weight in sales
};

// A corner shop's shelves. Final stock is what the shelf holds after three months of trade.
const DemoProduct kProducts[] = {
    {"White Bread 700g", 0.70, 1.00, 14, 10, 3, 30},
    {"Brown Bread 700g", 0.75, 1.10, 6, 10, 2, 18},
    {"Fresh Milk 1L", 0.85, 1.20, 22, 12, 5, 28},
    {"Fresh Milk 500ml", 0.48, 0.70, 9, 10, 4, 14},
    {"Maas 1L", 1.00, 1.45, 11, 6, 6, 10},
    {"Eggs (tray of 30)", 3.60, 4.80, 5, 4, 12, 8},
    {"Eggs (half dozen)", 0.80, 1.10, 18, 8, 12, 16},
    {"Mealie Meal 10kg", 6.20, 7.80, 12, 5, 0, 14},
    {"Mealie Meal 2kg", 1.40, 1.90, 30, 10, 0, 18},
    {"Rice 2kg", 2.10, 2.80, 24, 8, 0, 14},
    {"Rice 5kg", 4.80, 6.30, 7, 4, 0, 6},
    {"Sugar 2kg", 1.90, 2.50, 28, 10, 0, 20},
    {"Sugar 1kg", 1.00, 1.35, 3, 8, 0, 16},
    {"Cooking Oil 2L", 3.20, 4.20, 16, 6, 0, 14},
    {"Cooking Oil 750ml", 1.30, 1.80, 21, 8, 0, 12},
    {"Salt 1kg", 0.40, 0.65, 35, 10, 0, 6},
    {"Flour 2kg", 1.70, 2.30, 19, 6, 0, 8},
    {"Baked Beans 410g", 0.70, 1.00, 40, 12, 400, 14},
    {"Pilchards in Tomato 400g", 1.05, 1.50, 26, 10, 500, 12},
    {"Kapenta 500g", 2.30, 3.20, 8, 5, 90, 6},
    {"Soya Mince 100g", 0.25, 0.40, 60, 20, 200, 16},
    {"Peanut Butter 375ml", 1.60, 2.20, 12, 5, 180, 8},
    {"Jam 450g", 1.45, 2.00, 10, 4, 240, 5},
    {"Margarine 500g", 1.35, 1.90, 13, 6, 40, 10},
    {"Tea Bags (100)", 1.80, 2.50, 15, 5, 365, 8},
    {"Instant Coffee 100g", 2.90, 3.90, 6, 3, 365, 4},
    {"Cremora 400g", 1.90, 2.60, 2, 4, 200, 5},
    {"Cola 2L", 1.20, 1.70, 36, 12, 150, 22},
    {"Cola 500ml", 0.50, 0.80, 48, 24, 150, 26},
    {"Orange Drink 2L", 1.10, 1.60, 20, 8, 120, 10},
    {"Mineral Water 500ml", 0.30, 0.50, 72, 24, 300, 20},
    {"Mineral Water 5L", 1.10, 1.60, 14, 6, 300, 6},
    {"Mazoe Orange 2L", 2.60, 3.50, 9, 4, 200, 8},
    {"Energy Drink 500ml", 0.70, 1.10, 30, 12, 180, 12},
    {"Potato Chips 125g", 0.55, 0.85, 34, 12, 60, 14},
    {"Maputi 50g", 0.12, 0.25, 80, 30, 45, 18},
    {"Biscuits 200g", 0.65, 1.00, 27, 10, 120, 12},
    {"Sweets (bag)", 0.55, 0.90, 19, 8, 300, 8},
    {"Bath Soap 175g", 0.55, 0.85, 33, 10, 0, 12},
    {"Washing Bar 500g", 0.80, 1.20, 25, 8, 0, 10},
    {"Washing Powder 1kg", 2.10, 2.90, 11, 5, 0, 8},
    {"Dishwashing Liquid 750ml", 1.20, 1.70, 10, 4, 0, 6},
    {"Toothpaste 100ml", 0.95, 1.40, 17, 6, 540, 6},
    {"Toilet Paper (4 pack)", 1.40, 2.00, 20, 8, 0, 10},
    {"Petroleum Jelly 250ml", 1.10, 1.60, 12, 4, 0, 5},
    {"Body Lotion 400ml", 2.30, 3.20, 8, 3, 0, 4},
    {"Sanitary Pads (10)", 0.90, 1.30, 22, 8, 0, 6},
    {"Candles (6 pack)", 0.90, 1.30, 15, 5, 0, 6},
    {"Matches (10 box)", 0.30, 0.50, 40, 10, 0, 8},
    {"Paraffin 1L", 1.10, 1.50, 0, 5, 0, 6},
    {"AA Batteries (4)", 1.40, 2.10, 9, 4, 0, 4},
    {"Airtime Voucher $1", 0.95, 1.00, 50, 10, 0, 18},
    {"Airtime Voucher $5", 4.75, 5.00, 20, 5, 0, 6},
    {"Tomatoes (kg)", 0.80, 1.20, 7, 5, 4, 12},
    {"Onions (kg)", 0.70, 1.10, 12, 5, 14, 10},
    {"Potatoes 7.5kg", 4.50, 6.00, 4, 3, 21, 6},
    {"Cabbage (head)", 0.40, 0.70, 6, 4, 5, 8},
    {"Bananas (bunch)", 0.90, 1.40, 3, 4, 3, 8},
    {"Beef Stew (kg)", 4.60, 6.20, 5, 3, -1, 6},
    {"Chicken Pieces 2kg", 5.20, 7.00, 6, 3, 8, 7},
    {"Yoghurt 500ml", 0.95, 1.40, 8, 5, 6, 6},
};

// One layout serves both customers and suppliers. An empty notes string is stored as it is.
struct DemoParty {
    const char* name;
    const char* phone;
    const char* notes;
};

const DemoParty kCustomers[] = {
    {"Mai Chipo", "+263 77 210 4471", "Pays at month end"},
    {"Baba Farai", "+263 71 880 1902", ""},
    {"Tatenda Ncube", "+263 78 331 0274", "Builder on Harare Drive"},
    {"Grace Mutasa", "+263 77 604 5518", ""},
    {"Sekuru Jonasi", "+263 73 455 9012", "Collects for the church kitchen"},
    {"Nyasha Dube", "+263 77 990 3385", ""},
};

const DemoParty kSuppliers[] = {
    {"Harare Wholesale Traders", "+263 24 277 0811", "Groceries, weekly delivery on Tuesday"},
    {"Greenfields Dairy", "+263 77 512 6604", "Milk and maas, daily"},
    {"Mbare Musika Fresh Produce", "+263 71 224 9050", "Vegetables, cash on collection"},
};

// A 13-digit barcode with a correct check digit.
QString ean13(int index) {
    // "600" followed by a nine-digit, zero-padded number stepped by 7919 per index, giving 12
    // digits. The barcodes are the same on every run, so a rerun finds the products it made
    // before.
    QString digits = QStringLiteral("600%1").arg(710000000 + index * 7919, 9, 10, QChar('0'));
    digits.truncate(12);
    int sum = 0;
    // Weights alternate 1 and 3. For index 0, "600710000000" sums to 6 + 21 + 1 = 28, so the check
    // digit is (10 - 8) % 10 = 2.
    for (int i = 0; i < 12; ++i) sum += digits.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return digits + QString::number((10 - sum % 10) % 10);
}

std::int64_t localStartOfDay(std::int64_t ms) {
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms);
    // Local midnight of the day that ms falls in.
    return QDateTime(t.date(), QTime(0, 0)).toMSecsSinceEpoch();
}

}  // namespace

DemoSeedSummary seedDemoShop(DatabaseHelper& store, std::int64_t nowMs, bool force) {
    // The check runs before any write, so a refusal leaves the store untouched.
    if (!force && !store.getSales().isEmpty())
        throw DemoSeedRefused("the database already has sales; use --force to add the demo shop anyway");

    // With a fixed seed the same standard library gives the same shop on every run.
    std::mt19937 rng(20240611u);
    auto chance = [&rng](double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; };
    // Both ends are included, so between(1, 3) may give 1, 2 or 3.
    auto between = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    DemoSeedSummary summary;
    auto tx = store.transaction();
    // The ninety days end at today's local midnight. Today itself is also traded, up to the
    // current minute.
    const std::int64_t today = localStartOfDay(nowMs);
    const std::int64_t start = today - 90 * kDayMs;

    BusinessSettings business = store.getBusinessSettings();
    business.businessName = QStringLiteral("Sunrise Corner Store");
    business.address = QStringLiteral("14 Market Street, Harare");
    business.phone = QStringLiteral("+263 77 123 4567");
    business.contact = QStringLiteral("Open daily 7am to 8pm");
    // These overwrite the shop's own settings and rates.
    store.saveBusinessSettings(business);
    store.setRate(QString::fromLatin1(kCurrencyZar), 18.45);
    store.setRate(QString::fromLatin1(kCurrencyZig), 26.80);
    // The same rates as just set, so the sales and expenses use the rates the store holds.
    const QMap<QString, double> rates = {{kCurrencyZar, 18.45}, {kCurrencyZig, 26.80}};

    // Products: stock is set high enough for three months of sales and counted back at the end.
    QList<Product> products;
    QList<int> weights;
    int index = 0;
    for (const DemoProduct& d : kProducts) {
        const QString barcode = ean13(index++);
        Product p;
        // A product already there under the barcode is used as it stands. It is neither changed
        // nor counted.
        if (auto existing = store.getProductByBarcode(barcode)) {
            p = *existing;
        } else {
            p.name = QString::fromUtf8(d.name);
            p.costPriceUsd = d.cost;
            p.retailPriceUsd = d.retail;
            // 2000 is enough that no sale runs short. The real shelf counts are set at the end.
            p.qtyStock = 2000;
            p.barcode = barcode;
            if (d.lowThreshold > 0) p.lowStockThreshold = d.lowThreshold;
            // Expiry falls at 17:00 that many days from today. For example, -1 makes it yesterday,
            // so the item is already expired.
            if (d.expiresInDays != 0) p.expiryDate = today + d.expiresInDays * kDayMs + 17 * 3600 * 1000LL;
            p.id = store.insertProduct(p);
            ++summary.products;
        }
        products.append(p);
        weights.append(d.popularity);
    }
    // Products are drawn in proportion to popularity. For example, weight 30 comes up about five
    // times as often as weight 6.
    std::discrete_distribution<int> pickProduct(weights.begin(), weights.end());

    // Cashiers: the seeded one plus two named ones.
    const char* const names[] = {"Tendai Moyo", "Rudo Chikore"};
    for (int i = 0; i < 2; ++i) {
        // Only cashiers that createCashier reports as made are counted.
        if (store.createCashier(QString::fromUtf8(names[i]), QString::fromLatin1(kDemoCashierPins[i])))
            ++summary.cashiers;
    }
    QList<std::int64_t> cashierIds;
    // Every active cashier with an id takes sales, including ones already in the store.
    for (const AppUser& u : store.getAllCashiers())
        if (u.active && u.id) cashierIds.append(*u.id);

    QList<std::int64_t> customerIds;
    for (int i = 0; i < static_cast<int>(std::size(kCustomers)); ++i) {
        Customer c;
        c.name = QString::fromUtf8(kCustomers[i].name);
        c.phone = QString::fromUtf8(kCustomers[i].phone);
        c.notes = QString::fromUtf8(kCustomers[i].notes);
        // Customers are inserted on each run, their creation dates three days apart from the
        // start.
        c.createdAt = start + i * 3 * kDayMs;
        customerIds.append(store.insertCustomer(c));
        ++summary.customers;
    }

    // Three months of trade, day by day, in time order so the sales chain follows the clock.
    CheckoutService checkout(store);
    QList<QString> voidable;
    for (std::int64_t day = start; day < today + kDayMs; day += kDayMs) {
        const QDate date = QDateTime::fromMSecsSinceEpoch(day).date();
        // Qt numbers Monday 1 to Sunday 7, so Friday to Sunday are the busy days.
        const bool busy = date.dayOfWeek() >= 5;
        const int sales = between(busy ? 14 : 8, busy ? 24 : 16);
        QList<std::int64_t> times;
        // Sales run 7:00 to 19:00. Today's window ends at the current minute, and a run before
        // 7:00 skips today, since the end would be 420 minutes or less.
        const std::int64_t lastMinute = day == today ? qMin<std::int64_t>((nowMs - day) / 60000, 19 * 60)
                                                     : 19 * 60;
        if (lastMinute <= 7 * 60) continue;
        for (int i = 0; i < sales; ++i) times.append(day + between(7 * 60, static_cast<int>(lastMinute)) * 60000LL);
        // Times are sorted so each day's checkouts are recorded in clock order.
        std::sort(times.begin(), times.end());
        for (std::int64_t at : times) {
            CheckoutRequest request;
            const int lines = between(1, chance(0.3) ? 4 : 2);
            for (int l = 0; l < lines; ++l) {
                const Product& p = products.at(pickProduct(rng));
                // A product drawn twice is dropped, so a checkout may have fewer lines than drawn.
                const bool again = std::any_of(request.items.begin(), request.items.end(),
                                               [&p](const CartItem& c) { return c.product.id == p.id; });
                if (!again) request.items.append(CartItem{p, between(1, chance(0.2) ? 3 : 1)});
            }
            const int currency = between(0, 99);
            // 0 to 61 is dollars (62%), 62 to 84 is kCurrencyZar (23%) and the rest is
            // kCurrencyZig (15%).
            request.currency = QString::fromLatin1(currency < 62 ? kCurrencyUsd : currency < 85 ? kCurrencyZar : kCurrencyZig);
            request.rate = rateFor(request.currency, rates);
            request.cashierId = cashierIds.at(between(0, static_cast<int>(cashierIds.size()) - 1));
            request.timestamp = at;
            const int method = between(0, 99);
            // 0 to 6 is credit (7%), always in dollars at rate 1, due 7 to 30 days after the
            // sale's day. Without customers these draws fall to the next branch.
            if (method < 7 && !customerIds.isEmpty()) {
                request.paymentMethod = QString::fromLatin1(kPaymentCredit);
                request.currency = QString::fromLatin1(kCurrencyUsd);
                request.rate = 1.0;
                request.customerId = customerIds.at(between(0, static_cast<int>(customerIds.size()) - 1));
                request.dueDate = localStartOfDay(at) + between(7, 30) * kDayMs;
                ++summary.creditSales;
            } else if (method < 27) {
                request.paymentMethod = QString::fromLatin1(kPaymentEcoCash);
                // The code is built from the sale's date and a random four-hex-digit number.
                request.ecocashCode = QStringLiteral("MP%1.%2")
                                          .arg(date.toString(QStringLiteral("yyMMdd")))
                                          .arg(QString::number(between(0x1000, 0xFFFF), 16).toUpper());
            } else {
                request.paymentMethod = QString::fromLatin1(kPaymentCash);
            }
            const CheckoutResult result = checkout.record(request);
            summary.saleRows += static_cast<int>(result.saleRowIds.size());
            // A few of the last days' sales are taken back.
            if (request.paymentMethod != QLatin1String(kPaymentCredit) && day >= today - 3 * kDayMs &&
                chance(0.12))
                voidable.append(result.saleGroupId);
        }
    }

    // Those sales taken back line by line, through the till's own void, each a few minutes after
    // it was rung up: on the sale's day, so no day's drawer pays back what another day took.
    if (!voidable.isEmpty()) {
        QSet<QString> groups(voidable.begin(), voidable.end());
        const char* const reasons[] = {"Customer changed mind", "Rang up the wrong item", "Price dispute"};
        int r = 0;
        for (const SaleRecord& s : store.getSalesBetween(start, nowMs + kDayMs)) {
            if (s.saleGroupId && groups.contains(*s.saleGroupId) && s.saleUuid) {
                // The voids come 10, 17, 24, 31 or 38 minutes after the sale, in turn, but never
                // later than now.
                const std::int64_t at =
                    std::min<std::int64_t>(s.timestamp + (10 + (r % 5) * 7) * 60000LL, nowMs);
                // The demo shop is made from the command line.
                store.voidSale(*s.saleUuid, QString::fromUtf8(reasons[r++ % 3]),
                               VoidBy{QString::fromLatin1(db::kVoidedByCommandLine), {}, at});
                ++summary.voidedRows;
            }
        }
    }

    // Customers pay some of what they owe; a couple stay overdue.
    for (int i = 0; i < customerIds.size(); ++i) {
        double owed = 0.0;
        for (const CreditEntry& e : store.getCreditEntries(customerIds.at(i))) owed += e.signedUsd();
        // Customers 1 and 4 skip paying, and so does anyone who owes nothing.
        if (owed <= 0.0 || i % 3 == 1) continue;  // every third customer has paid nothing yet
        CreditEntry pay;
        pay.customerId = customerIds.at(i);
        pay.type = QString::fromLatin1(kEntryPayment);
        // Even-indexed customers pay 60% and the others pay all, floored to whole dollars. For
        // example, 23.70 owed at index 0 gives floor(14.22) = 14.
        pay.amountUsd = std::floor(owed * (i % 2 == 0 ? 0.6 : 1.0));
        pay.currencyUsed = QString::fromLatin1(kCurrencyUsd);
        pay.description = QStringLiteral("Cash payment");
        pay.timestamp = today - between(1, 10) * kDayMs + 10 * 3600 * 1000LL;
        // An amount under a dollar floors to 0, and no payment is written.
        if (pay.amountUsd > 0) store.insertCreditEntry(pay);
    }

    // Suppliers: weekly purchases, paid partly at once and partly later.
    for (int i = 0; i < static_cast<int>(std::size(kSuppliers)); ++i) {
        Supplier s;
        s.name = QString::fromUtf8(kSuppliers[i].name);
        s.phone = QString::fromUtf8(kSuppliers[i].phone);
        s.notes = QString::fromUtf8(kSuppliers[i].notes);
        s.createdAt = start;
        s.id = store.insertSupplier(s);
        ++summary.suppliers;
        // Each supplier's purchases start one day later than the previous supplier's and repeat
        // weekly until today.
        for (std::int64_t day = start + (i + 1) * kDayMs; day < today; day += 7 * kDayMs) {
            // between gives whole dollars, so the rounding keeps amounts such as 250.00. The first
            // supplier's purchases are larger.
            const double amount = std::round(between(i == 0 ? 180 : 40, i == 0 ? 420 : 120) * 100.0) / 100.0;
            // Purchases are made at 9:00 and paid an hour later.
            const std::int64_t at = day + 9 * 3600 * 1000LL;
            store.insertSupplierEntry(SupplierEntry{std::nullopt, *s.id, kEntryPurchase, amount,
                                                       kCurrencyUsd, 1.0, QStringLiteral("Weekly stock"),
                                                       std::nullopt, at});
            // The last few weeks are still owed.
            if (day < today - 20 * kDayMs) {
                store.insertSupplierPayment({s, amount, kCurrencyUsd, 1.0,
                                             QStringLiteral("Paid on delivery"), at + 3600 * 1000LL});
                ++summary.expenses;
            }
        }
    }

    // Running costs.
    struct Cost {
        const char* description;
        const char* category;
        double usd;
        const char* currency;
        int everyDays;
    };
    const Cost costs[] = {
        {"Shop rent", "Rent", 350.0, kCurrencyUsd, 30},
        {"ZESA electricity tokens", "Utilities", 42.0, kCurrencyZig, 10},
        {"Water bill", "Utilities", 15.0, kCurrencyUsd, 30},
        {"Kombi fare to wholesaler", "Transport", 6.0, kCurrencyZar, 7},
        {"Shop assistant wages", "Wages", 180.0, kCurrencyUsd, 30},
        {"Plastic bags and till rolls", "Other", 9.5, kCurrencyUsd, 14},
    };
    for (const Cost& c : costs) {
        // Each cost repeats every everyDays from the third day, at 11:00. The dollar amount is
        // fixed, and the currency and rate only record how it was paid.
        for (std::int64_t day = start + 2 * kDayMs; day < today; day += c.everyDays * kDayMs) {
            Expense e;
            e.description = QString::fromUtf8(c.description);
            e.category = QString::fromUtf8(c.category);
            e.currencyUsed = QString::fromLatin1(c.currency);
            e.rateAtEntry = rateFor(e.currencyUsed, rates);
            e.amountUsdEquiv = c.usd;
            e.timestamp = day + 11 * 3600 * 1000LL;
            store.insertExpense(e);
            ++summary.expenses;
        }
    }

    // The closing stock count.
    index = 0;
    for (const DemoProduct& d : kProducts) {
        const Product& planned = products.at(index++);
        // Each product's count is re-read by barcode so that it reflects the store after the
        // sales, not the copy held here.
        if (!planned.id) continue;
        if (auto now = store.getProductByBarcode(*planned.barcode)) {
            // This replaces whatever the sales left with the planned closing count. For example,
            // Paraffin ends at 0.
            now->qtyStock = d.finalStock;
            store.updateProduct(*now);
        }
    }
    tx.commit();
    return summary;
}

}  // namespace kestrava
