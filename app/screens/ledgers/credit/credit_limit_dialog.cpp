/*
 * Builds, runs and reads back the modal credit-limit dialog, and formats a limit as display text.
 * askCreditLimit lays out a title, a hint, the amount field, a hidden error line and Cancel and
 * Save buttons, then blocks in exec. Save and Return both run one confirm step. It accepts with no
 * limit on empty text, accepts with a cent-rounded amount on valid text, or shows an error and
 * keeps the dialog open. A rejected dialog gives nothing; an accepted one gives an answer whose
 * empty limit means no limit.
 */
#include "app/screens/ledgers/credit/credit_limit_dialog.h"

#include "app/ui/theme/pos_style.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/money.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrava {

QString creditLimitText(std::optional<double> limitUsd) {
    return limitUsd ? QStringLiteral("Credit limit ") + usd(*limitUsd)
                    : QStringLiteral("No credit limit");
}

std::optional<CreditLimitAnswer> askCreditLimit(QWidget* parent, const QString& customerName,
                                                std::optional<double> current) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("CreditLimitDialog"));
    dialog.setWindowTitle(QStringLiteral("Credit limit"));
    dialog.setMinimumWidth(360);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QStringLiteral("Credit limit for ") + customerName, &dialog);
    title->setWordWrap(true);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    auto* hint = new QLabel(
        QStringLiteral("In US dollars. A credit sale that would take the balance over it needs "
                       "the administrator's PIN. Leave empty for no limit."),
        &dialog);
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    layout->addWidget(hint);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("limitField"));
    field->setPlaceholderText(QStringLiteral("No limit"));
    field->setAccessibleName(QStringLiteral("Credit limit in US dollars"));
    // The current limit is prefilled in cents form, so saving it untouched parses back to the same
    // amount.
    if (current) field->setText(centsMoney(*current));
    layout->addWidget(field);
    auto* error = new QLabel(&dialog);
    error->setObjectName(QStringLiteral("errorText"));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kRed)));
    error->hide();
    layout->addWidget(error);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("Cancel"));
    cancel->setProperty("variant", "text");
    // With auto-default off on both buttons, Return in the field reaches only the returnPressed
    // connection below, not a button click.
    cancel->setAutoDefault(false);
    auto* save = new QPushButton(QStringLiteral("Save"), &dialog);
    save->setObjectName(QStringLiteral("Save"));
    save->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    // Filled in by confirm through its reference capture; read only when the dialog was accepted.
    CreditLimitAnswer answer;
    const auto confirm = [&] {
        const QString text = field->text().trimmed();
        // Whitespace-only text is trimmed to empty and counts as removing the limit.
        if (text.isEmpty()) {
            answer.limitUsd.reset();
            dialog.accept();
            return;
        }
        const MoneyInput input = parseMoneyInput(text);
        if (!input.ok()) {
            // A too-large amount gets its own message; any other parse failure gets the general
            // one.
            error->setText(input.error == MoneyInputError::TooLarge
                               ? tooLargeMessage()
                               : QStringLiteral("Enter an amount of 0 or more, or leave it empty"));
            error->show();
            // Showing the error line adds height, so the dialog is grown to keep it in view.
            growToFit(&dialog);
            return;
        }
        // The stored limit is rounded to cents.
        answer.limitUsd = roundCents(input.value);
        dialog.accept();
    };
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(save, &QPushButton::clicked, &dialog, confirm);
    QObject::connect(field, &QLineEdit::returnPressed, &dialog, confirm);
    // Any edit hides a shown error until the next failed confirm.
    QObject::connect(field, &QLineEdit::textChanged, error, &QLabel::hide);
    field->setFocus();
    // Selecting the prefilled value lets the first keystroke replace it.
    field->selectAll();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return answer;
}

}  // namespace kestrava
