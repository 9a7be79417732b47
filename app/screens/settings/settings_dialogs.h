#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kestrava {

// "Add Cashier": a name and a 4-digit PIN. `create` makes the account, or answers why the PIN
// was refused ("PIN already in use"), shown under the PIN field with the dialog kept open; an
// empty answer means the cashier was added. True when a cashier was added. `create` may throw;
// the dialog then stays open.
bool askAddCashier(QWidget* parent,
                   const std::function<QString(const QString& name, const QString& pin)>& create);

// "Rename Cashier": the trimmed new name, or none when cancelled.
std::optional<QString> askCashierName(QWidget* parent, const QString& current);

struct NewPinOptions {
    bool typeTwice = false;  // a second field that must match ("The two PINs differ")
    QString note;            // a line above the field, when set
    // When set, "Save" hands it the PIN: it saves it, or answers why not, shown under the field
    // with the dialog kept open; an empty answer means saved. It may throw; the dialog then
    // stays open. Without it, the dialog itself refuses an initial PIN before closing.
    std::function<QString(const QString& pin)> apply;
};

// The change-PIN dialog titled `title`: the new PIN (four digits), or none when cancelled.
std::optional<QString> askNewPin(QWidget* parent, const QString& title,
                                 const NewPinOptions& options = {});

}  // namespace kestrava
