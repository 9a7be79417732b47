/*
 * Builds the modal dialogs the settings screen uses to add a cashier, rename one and choose a new
 * PIN. Each dialog is laid out by frame(), which gives a heading, an empty column for fields and
 * Cancel and confirm buttons, with only Cancel wired (to reject). The caller fills the column and
 * connects confirm to its own checks. An empty name or a PIN that is not four digits shows a red
 * label under its field and keeps the dialog open. The dialog accepts only when the caller's
 * callback, or the built-in initial-PIN check, answers with empty text, and results are read once
 * exec() returns Accepted.
 */
#include "app/screens/settings/settings_dialogs.h"

#include "app/ui/widgets/form_field.h"

#include "app/services/access/first_start.h"
#include "app/services/access/new_pin.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/utils/pin_rules.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// A dialog with a heading, a column for its fields, and "Cancel" and a confirm button.
struct DialogFrame {
    // `fields` is where each dialog adds its own widgets; `confirm` is left unconnected so each
    // dialog decides when it accepts.
    QVBoxLayout* fields = nullptr;
    QPushButton* confirm = nullptr;
};

DialogFrame frame(QDialog& dialog, const QString& title, const QString& confirmText,
                  const char* name) {
    dialog.setObjectName(QString::fromLatin1(name));
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(380);
    auto* col = new QVBoxLayout(&dialog);
    col->setContentsMargins(24, 20, 24, 16);
    col->setSpacing(8);
    auto* heading = new QLabel(title, &dialog);
    heading->setStyleSheet(
        QStringLiteral("font-size: 18px; font-weight: 700; margin-bottom: 6px;"));
    heading->setWordWrap(true);
    col->addWidget(heading);
    auto* fields = new QVBoxLayout;
    fields->setSpacing(6);
    col->addLayout(fields);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 10, 0, 0);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setProperty("variant", QStringLiteral("text"));
    // Cancel never becomes the default button on focus, so Enter in a field presses confirm, which
    // setDefault makes the dialog's default.
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(confirmText, &dialog);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    confirm->setDefault(true);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(confirm);
    col->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return {fields, confirm};
}

// Starts hidden and stays so until setError gives it text; the object name lets it be found by
// name.
QLabel* errorText(const char* name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 12px;").arg(pos::cssColour(pos::kRed)));
    l->hide();
    return l;
}

// Empty text both clears and hides the label, so setError(label, {}) is how an earlier message is
// withdrawn.
void setError(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// What the PIN alone shows; whether another account holds it is for the store to say.
NewPinCheck initialPinCheck(const QString& pin) {
    // Used only when no `apply` callback is given, so newPinRefusal is handed either Initial or Ok
    // from this PIN alone.
    return isInitialPin(pin) ? NewPinCheck::Initial : NewPinCheck::Ok;
}

}  // namespace

bool askAddCashier(QWidget* parent,
                   const std::function<QString(const QString&, const QString&)>& create) {
    QDialog dialog(parent);
    const DialogFrame f =
        frame(dialog, QStringLiteral("Add Cashier"), QStringLiteral("Add"), "addCashierDialog");
    auto* name = makeFormField(QStringLiteral("Cashier's name"), "nameField", &dialog);
    auto* nameError = errorText("nameError", &dialog);
    auto* pin = makePinField(QStringLiteral("4-digit PIN"), "pinField", &dialog);
    auto* pinError = errorText("pinError", &dialog);
    f.fields->addWidget(name);
    f.fields->addWidget(nameError);
    f.fields->addWidget(pin);
    f.fields->addWidget(pinError);
    // Checks run in order (name, PIN format, then `create`), and each failing branch clears the
    // other field's message so only one error shows at a time.
    QObject::connect(f.confirm, &QPushButton::clicked, &dialog, guarded(&dialog, [&] {
                         const QString n = name->text().trimmed();
                         const QString p = pin->text().trimmed();
                         if (n.isEmpty()) {
                             setError(nameError, QStringLiteral("Enter a name"));
                             setError(pinError, {});
                             return;
                         }
                         if (!isFourDigitPin(p)) {
                             setError(nameError, {});
                             setError(pinError, QStringLiteral("Enter exactly 4 digits"));
                             return;
                         }
                         // The lambda captures by reference; `dialog`, the fields and `create`
                         // live on this stack frame until exec() returns, so those references stay
                         // valid while the handler can run.
                         const QString refused = create(n, p);
                         if (!refused.isEmpty()) {
                             setError(nameError, {});
                             setError(pinError, refused);
                             return;
                         }
                         dialog.accept();
                     }));
    // Focus starts on the name because it is the first thing checked.
    name->setFocus();
    return dialog.exec() == QDialog::Accepted;
}

std::optional<QString> askCashierName(QWidget* parent, const QString& current) {
    QDialog dialog(parent);
    const DialogFrame f = frame(dialog, QStringLiteral("Rename Cashier"), QStringLiteral("Save"),
                                "renameCashierDialog");
    auto* name = makeFormField(QStringLiteral("Cashier's name"), "nameField", &dialog);
    name->setText(current);
    name->selectAll();
    f.fields->addWidget(name);
    QString result;
    // A name that trims to empty makes Save do nothing and shows no message; the dialog stays open
    // until a real name is entered or Cancel is pressed.
    QObject::connect(f.confirm, &QPushButton::clicked, &dialog, [&] {
        result = name->text().trimmed();
        if (!result.isEmpty()) dialog.accept();
    });
    name->setFocus();
    // `result` is read only after Accepted, and accept is reached only with a non-empty name, so
    // the returned name is never empty.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return result;
}

std::optional<QString> askNewPin(QWidget* parent, const QString& title,
                                 const NewPinOptions& options) {
    QDialog dialog(parent);
    const DialogFrame f = frame(dialog, title, QStringLiteral("Save"), "changePinDialog");
    if (!options.note.isEmpty()) {
        auto* note = new QLabel(options.note, &dialog);
        note->setObjectName(QStringLiteral("pinNote"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kOrange)));
        f.fields->addWidget(note);
    }
    auto* pin = makePinField(QStringLiteral("New 4-digit PIN"), "pinField", &dialog);
    auto* pinError = errorText("pinError", &dialog);
    f.fields->addWidget(pin);
    f.fields->addWidget(pinError);
    // Both stay null unless `typeTwice`; every later use tests them first.
    QLineEdit* again = nullptr;
    QLabel* againError = nullptr;
    if (options.typeTwice) {
        again = makePinField(QStringLiteral("Type the new PIN again"), "pinAgainField", &dialog);
        againError = errorText("pinAgainError", &dialog);
        f.fields->addWidget(again);
        f.fields->addWidget(againError);
    }
    QString result;
    QObject::connect(f.confirm, &QPushButton::clicked, &dialog, guarded(&dialog, [&] {
        const QString p = pin->text().trimmed();
        // Format is checked before the match: with "12a4" the first field shows the error and any
        // earlier mismatch message on the second field is cleared.
        if (!isFourDigitPin(p)) {
            setError(pinError, QStringLiteral("Enter exactly 4 digits"));
            if (againError) setError(againError, {});
            return;
        }
        setError(pinError, {});
        if (againError) setError(againError, {});
        // The second entry is trimmed too, so "1234 " matches "1234".
        if (again && again->text().trimmed() != p) {
            setError(againError, QStringLiteral("The two PINs differ"));
            return;
        }
        // Without `apply`, the refusal text comes from newPinRefusal on the PIN alone; whether
        // another account already holds the PIN is not checked on this path.
        const QString refused =
            options.apply ? options.apply(p) : newPinRefusal(initialPinCheck(p));
        if (!refused.isEmpty()) {
            setError(pinError, refused);
            return;
        }
        // Set only just before accept, so a cancelled dialog returns nullopt and never a PIN that
        // failed a check.
        result = p;
        dialog.accept();
    }));
    pin->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return result;
}

}  // namespace kestrava
