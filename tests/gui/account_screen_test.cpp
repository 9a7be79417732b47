// Customers and suppliers are edited through the same account screen: the new contact details
// reach the store (the record keeps its id and creation time) and show on the screen at once.
#include "app/screens/ledgers/credit/customer_detail_screen.h"
#include "app/screens/ledgers/suppliers/supplier_detail_screen.h"
#include "gui/credit_screens_support.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <functional>
#include <ostream>
#include <string>

using namespace kestrava;
using namespace kestrava::test;

namespace {

using ledgertest::ModalAnswer;

// One row of the parameterised suite: a name for test output, the edit dialog's expected title,
// and three callbacks that create an account, open its screen and read it back from the store as a
// Party, so one test body serves both kinds.
struct AccountKind {
    const char* name;
    const char* editTitle;
    std::function<std::int64_t(LedgerScreens&, const QString&)> add;
    std::function<AccountScreen*(LedgerScreens&, std::int64_t)> open;
    std::function<std::optional<Party>(DatabaseHelper&, std::int64_t)> read;
};

// gtest calls PrintTo to describe a parameter, and printing only the name keeps failure messages
// from trying to show the function objects.
void PrintTo(const AccountKind& kind, std::ostream* out) {
    *out << kind.name;
}

class AccountEditTest : public LedgerScreens, public ::testing::WithParamInterface<AccountKind> {};

TEST_P(AccountEditTest, NewContactDetailsAreStoredAndShown) {
    const AccountKind& kind = GetParam();
    const std::int64_t id = kind.add(*this, QStringLiteral("Old Name"));
    // The record is read before editing so its id and creation time can be compared with the
    // stored record afterwards.
    const std::optional<Party> before = kind.read(store(), id);
    ASSERT_TRUE(before);
    AccountScreen* account = kind.open(*this, id);
    {
        // The answer is set up before the click because the edit dialog opens modally from inside
        // click(); the lambda checks the title and the prefilled name, fills the fields and
        // presses save.
        ModalAnswer answer([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), kind.editTitle);
            EXPECT_EQ(d.findChild<QLineEdit*>("name")->text(), "Old Name");
            type(d, "name", QStringLiteral("New Name"));
            type(d, "phone", QStringLiteral("0772 000 111"));
            d.findChild<QPlainTextEdit*>("notes")->setPlainText(QStringLiteral("Pays Fridays"));
            press(d, "save");
        });
        // The ModalAnswer's block ends right after this click, so it is set up for this edit
        // alone.
        click(account, "Edit");
    }
    // Read again after the dialog has closed, so the values come from the store and not from the
    // dialog.
    const std::optional<Party> after = kind.read(store(), id);
    ASSERT_TRUE(after);
    EXPECT_EQ(after->id, before->id);
    EXPECT_EQ(after->createdAt, before->createdAt);
    EXPECT_EQ(after->name, "New Name");
    EXPECT_EQ(after->phone, "0772 000 111");
    EXPECT_EQ(after->notes, "Pays Fridays");
    // The same screen pointer is checked without reopening it, so these lines show whether the
    // open screen updated its own labels after the save.
    EXPECT_EQ(text(account, "screenTitle"), "New Name");
    EXPECT_EQ(text(account, "phone"), "0772 000 111");
    EXPECT_EQ(text(account, "notes"), "Pays Fridays");
}

INSTANTIATE_TEST_SUITE_P(
    BothKinds, AccountEditTest,
    ::testing::Values(
        AccountKind{"Customer", "Edit Customer",
                    [](LedgerScreens& t, const QString& name) { return t.customer(name); },
                    [](LedgerScreens& t, std::int64_t id) -> AccountScreen* {
                        return t.open(new CustomerDetailScreen(id, true, 1));
                    },
                    [](DatabaseHelper& store, std::int64_t id) -> std::optional<Party> {
                        // The looked-up customer is turned into a Party for the shared test body;
                        // an empty lookup gives nullopt, which stops the test at ASSERT_TRUE.
                        if (auto c = store.getCustomer(id)) return *c;
                        return std::nullopt;
                    }},
        AccountKind{"Supplier", "Edit Supplier",
                    [](LedgerScreens& t, const QString& name) { return t.supplier(name); },
                    [](LedgerScreens& t, std::int64_t id) -> AccountScreen* {
                        return t.open(new SupplierDetailScreen(id));
                    },
                    [](DatabaseHelper& store, std::int64_t id) -> std::optional<Party> {
                        if (auto s = store.getSupplier(id)) return *s;
                        return std::nullopt;
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
