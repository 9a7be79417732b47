#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace kestrava {

// "Add Cashier": a name and a 4-digit PIN. `create` makes the account and answers false when an
// active account already has that PIN; the dialog then stays open with "PIN already in use".
// True when a cashier was added. `create` may throw; the dialog then stays open.
bool askAddCashier(QWidget* parent,
                   const std::function<bool(const QString& name, const QString& pin)>& create);

// "Rename Cashier": the trimmed new name, or none when cancelled.
std::optional<QString> askCashierName(QWidget* parent, const QString& current);

struct NewPinOptions {
    bool typeTwice = false;  // a second field that must match ("The two PINs differ")
    QString note;            // a line above the field, when set
    // When set, "Save" hands it the PIN: false (the PIN is taken) keeps the dialog open with
    // "PIN already in use" under the field. It may throw; the dialog then stays open.
    std::function<bool(const QString& pin)> apply;
};

// The change-PIN dialog titled `title`: the new PIN (four digits), or none when cancelled.
std::optional<QString> askNewPin(QWidget* parent, const QString& title,
                                 const NewPinOptions& options = {});

}  // namespace kestrava
