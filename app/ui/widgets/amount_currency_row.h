#pragma once

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QWidget;

namespace kestrava {

// The amount field with its error under it, and the currency box beside them: how the ledger's
// entry dialog and the expense dialog ask for money.
struct AmountCurrencyRow {
    QHBoxLayout* layout = nullptr;  // for the caller's form to take
    QLineEdit* amount = nullptr;
    QLabel* amountError = nullptr;  // hidden until there is something to say
    QComboBox* currency = nullptr;  // the ledger currencies, the first chosen
};

// How the row's columns sit when the error makes it taller: both at the top, or only the
// currency box (the amount's column then takes the row's height).
enum class AmountRowAlignment { BothAtTop, CurrencyAtTop };

AmountCurrencyRow makeAmountCurrencyRow(QWidget* parent, AmountRowAlignment alignment);

}  // namespace kestrava
