/*
 * Builds and runs a modal "Scan barcode" dialog with one text field and Cancel and Confirm
 * buttons, and returns the entered text passed through normalizeBarcode, or nothing when the
 * dialog is not accepted. Confirm and Enter in the field both accept; Cancel and Escape reject.
 */
#include "app/ui/dialogs/barcode_input_dialog.h"

#include "app/utils/catalogue/barcode_input.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrava {

std::optional<QString> promptUsbBarcodeInput(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Scan barcode"));
    dialog.setMinimumWidth(380);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QStringLiteral("Scan barcode"), &dialog);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("barcodeField"));
    field->setPlaceholderText(QStringLiteral("Scan with USB scanner, or type it in"));
    field->setAccessibleName(QStringLiteral("Barcode"));
    field->setMinimumHeight(34);
    layout->addWidget(field);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setProperty("variant", "text");
    // Auto-default is off on both buttons, so neither becomes the dialog's default on taking focus
    // and Enter is left to the field's returnPressed connection.
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(QStringLiteral("Confirm"), &dialog);
    confirm->setAutoDefault(false);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
    // The scanner's Enter after the code submits it.
    QObject::connect(field, &QLineEdit::returnPressed, &dialog, &QDialog::accept);
    // Focus starts in the field so a scanner's keystrokes land there without a click.
    field->setFocus();
    // Any close other than accept yields nullopt; an accepted empty field still returns a value,
    // which the caller has to handle.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return normalizeBarcode(field->text());
}

}  // namespace kestrava
