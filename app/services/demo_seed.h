#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>

namespace kestrava {

class DatabaseHelper;

struct DemoSeedSummary {
    int products = 0;
    int cashiers = 0;
    int saleRows = 0;
    int voidedRows = 0;
    int creditSales = 0;
    int customers = 0;
    int suppliers = 0;
    int expenses = 0;
};

// Raised when the database already holds sales and the caller did not force the seed.
class DemoSeedRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Fills the store with a believable small shop through its ordinary operations: about 60
// products with barcodes (some low on stock or close to expiry), the two rates, two cashiers,
// three months of sales up to `nowMs` (some voided, some on credit), customers with debts and
// due dates, suppliers and expenses. The same input gives the same shop. Refuses a database
// that already has sales unless `force`.
DemoSeedSummary seedDemoShop(DatabaseHelper& store, std::int64_t nowMs, bool force = false);

// The PINs of the demo cashiers (the seeded accounts keep theirs).
inline constexpr const char* kDemoCashierPins[] = {"2580", "3690"};

}  // namespace kestrava
