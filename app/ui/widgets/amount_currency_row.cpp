/*
 * Builds the amount and currency row as widgets parented to the caller's widget, plus a layout
 * with no parent. It returns them together so the caller can put the layout in its form and still
 * reach each field. The amount's column stacks the line edit over its hidden error label, and the
 * currency box sits beside that column.
 */
#include "app/ui/widgets/amount_currency_row.h"

#include "app/utils/ledger/ledger_format.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kestrava {

AmountCurrencyRow makeAmountCurrencyRow(QWidget* parent, AmountRowAlignment alignment) {
    AmountCurrencyRow out;
    out.layout = new QHBoxLayout;
    out.layout->setSpacing(8);

    auto* amountColumn = new QVBoxLayout;
    amountColumn->setSpacing(4);
    out.amount = new QLineEdit(parent);
    out.amount->setObjectName(QStringLiteral("amount"));
    out.amount->setPlaceholderText(QStringLiteral("Amount"));
    out.amount->setAccessibleName(QStringLiteral("Amount"));
    out.amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    amountColumn->addWidget(out.amount);
    out.amountError = new QLabel(parent);
    out.amountError->setObjectName(QStringLiteral("amountError"));
    out.amountError->setWordWrap(true);
    out.amountError->setProperty("role", QStringLiteral("error"));
    out.amountError->hide();
    amountColumn->addWidget(out.amountError);
    // The amount column takes two parts of the row's width to the currency's one. With BothAtTop
    // both columns keep to the top when the error label shows; otherwise only the currency box is
    // pinned there.
    if (alignment == AmountRowAlignment::BothAtTop) amountColumn->setAlignment(Qt::AlignTop);
    out.layout->addLayout(amountColumn, 2);

    out.currency = new QComboBox(parent);
    out.currency->setObjectName(QStringLiteral("currency"));
    out.currency->setAccessibleName(QStringLiteral("Currency"));
    out.currency->addItems(ledgerCurrencies());
    out.currency->setCurrentIndex(0);
    if (alignment == AmountRowAlignment::BothAtTop) {
        auto* currencyColumn = new QVBoxLayout;
        currencyColumn->addWidget(out.currency);
        currencyColumn->setAlignment(Qt::AlignTop);
        out.layout->addLayout(currencyColumn, 1);
    } else {
        out.layout->addWidget(out.currency, 1, Qt::AlignTop);
    }
    return out;
}

}  // namespace kestrava
