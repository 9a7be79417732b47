// The till's checkout: payment, recording the sale, and the receipt offered afterwards.
#include "app/screens/till/cashier_pos_screen.h"

#include "app/db/database_helper.h"
#include "app/platform/preferences.h"
#include "app/screens/till/credit_limit_gate.h"
#include "app/screens/till/receipt_printing.h"
#include "app/services/checkout_service.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_image_service.h"
#include "app/ui/dialogs/checkout_dialogs.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "app/ui/dialogs/single_device_notice.h"
#include "app/ui/snackbar.h"
#include "app/utils/money.h"

#include <QApplication>
#include <QDateTime>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include <exception>

namespace kestrava {

// Runs a sale as a chain of modal prompts: the payment method, that method's detail, a credit
// check, then recording, the drawer and the receipt. Any cancelled prompt, or the screen being
// destroyed during one, returns early and keeps the cart.
void CashierPosScreen::checkout() {
    // Does nothing for an empty cart, or when a checkout is already running, for example a second
    // click while a dialog is open.
    if (cart_.isEmpty() || checkoutRunning_) return;
    if (!usableRate(rates_, activeCurrency_)) {
        showSnack(this, setRateFirstMessage(activeCurrency_), SnackKind::Error);
        return;
    }
    checkoutRunning_ = true;
    completeSale_->setEnabled(false);
    QPointer<CashierPosScreen> self(this);
    // The guard runs on every return: it clears checkoutRunning_ and calls refreshCart. It
    // captures the QPointer rather than this, so it is skipped when the screen is gone.
    const auto release = qScopeGuard([self] {
        if (CashierPosScreen* screen = self.data()) {
            screen->checkoutRunning_ = false;
            screen->refreshCart();
        }
    });

    // Each branch below is chosen by the returned method string: EcoCash asks for a code, credit
    // asks for a customer, and every other method asks for the cash tendered.
    const std::optional<QString> method = choosePaymentMethod(this);
    if (!self || !method) return;

    std::optional<double> cashTendered;
    QString paymentDetail;
    std::optional<CreditChoice> credit;
    if (*method == QLatin1String(kPaymentEcoCash)) {
        const std::optional<QString> code = promptEcoCashCode(this);
        if (!self || !code) return;
        paymentDetail = *code;
    } else if (*method == QLatin1String(kPaymentCredit)) {
        // A credit sale first needs the single-device notice acknowledged; refusing it ends the
        // checkout.
        const bool acknowledged = ensureSingleDeviceAcknowledged(this);
        if (!self || !acknowledged) return;
        DatabaseHelper* store = &DatabaseHelper::instance();
        // A store error while choosing the customer ends the checkout, not the program; the
        // cart stays for another try.
        try {
            credit = showCreditCustomerPicker(
                this, [store] { return store->getCustomerSummaries(); },
                [store](QWidget* parent) { return promptNewCustomer(parent, *store); },
                QDateTime::fromMSecsSinceEpoch(nowMs()).date());
        } catch (const std::exception& e) {
            if (self)
                showSnack(this,
                          QStringLiteral("Could not open the credit book: ") +
                              QString::fromUtf8(e.what()),
                          SnackKind::Error, kSnackImportFailureMs);
            return;
        }
        if (!self || !credit) return;
        paymentDetail = credit->customer.name;
    } else {
        cashTendered = promptCashTendered(this, cartTotalInActiveCurrency(), activeCurrency_);
        if (!self || !cashTendered) return;
    }

    if (credit) {
        // The credit limit is checked in USD on the cart converted at the active currency's rate,
        // before anything is stored.
        const double saleUsd =
            chargeAmount(cartCharge(cart_, rateFor(activeCurrency_, rates_)).usdCents());
        const bool allowed = allowCreditSale(this, userId_, credit->customer, saleUsd);
        if (!self || !allowed) return;
    }

    // The rate and the time are read once and used for both the receipt and the stored sale, so
    // the two always agree.
    const double rate = rateFor(activeCurrency_, rates_);
    const std::int64_t timestamp = nowMs();
    ReceiptInputs inputs;
    inputs.cashTendered = cashTendered;
    inputs.cashierId = userId_;
    inputs.cashierName = cashierName_;
    inputs.currency = activeCurrency_;
    inputs.paymentDetail = paymentDetail;
    inputs.items = cart_;
    const CheckoutCharge charge = cartCharge(cart_, rate);
    inputs.total = chargeAmount(charge.cents());
    inputs.rate = rate;
    inputs.totalUsd = chargeAmount(charge.usdCents());
    inputs.paymentMethod = *method;
    inputs.saleTime = QDateTime::fromMSecsSinceEpoch(timestamp);
    // The group id is made here so the receipt can print its reference.
    const QString saleGroupId = CheckoutService::newSaleGroupId();
    inputs.reference = receiptReference(saleGroupId);
    const QString receiptText = ReceiptService::buildReceipt(inputs);

    CheckoutRequest request;
    request.saleGroupId = saleGroupId;
    request.items = inputs.items;
    request.currency = inputs.currency;
    request.rate = rate;
    request.paymentMethod = *method;
    // Only EcoCash sales store a code; for credit, paymentDetail holds the customer's name and is
    // left out here.
    request.ecocashCode = *method == QLatin1String(kPaymentEcoCash) ? paymentDetail : QString();
    request.cashierId = userId_;
    request.timestamp = timestamp;
    if (credit) {
        request.customerId = credit->customer.id;
        request.dueDate = credit->dueDateMs();
    }
    try {
        CheckoutService(DatabaseHelper::instance()).record(request);
    } catch (const std::exception&) {
        // Nothing of the sale was stored; the cart stays for another try.
        showSnack(this,
                  QStringLiteral("Sale not saved \u2014 nothing was recorded. Please try again."),
                  SnackKind::Error, kSnackImportFailureMs);
        return;
    }

    // The change is given while the receipt is offered: the drawer opens now.
    openDrawerAfterSale(this, *method);

    // The cart is cleared and the flash highlight dropped only after a successful record, then
    // loadData reads the screen's data again.
    cart_.clear();
    flashTimer_.stop();
    flashProductId_.reset();
    refreshCart();
    loadData();
    // Stops without a snack or a receipt if the screen was destroyed during the reload.
    if (!self) return;
    showSnack(this,
              credit ? QStringLiteral("Sale recorded on ") + credit->customer.name +
                           QStringLiteral("'s credit")
                     : QStringLiteral("Sale completed"),
              SnackKind::Success);
    offerReceipt(inputs, receiptText);
}

void CashierPosScreen::offerReceipt(const ReceiptInputs& inputs, const QString& receiptText) {
    // Change is worked out only for cash sales; for other methods the dialog gets an empty string.
    const QString change = inputs.cashTendered
                               ? inputs.currency + QLatin1Char(' ') +
                                     centsText(cashChangeCents(*inputs.cashTendered, inputs.total))
                               : QString();
    QPointer<CashierPosScreen> self(this);
    // Both callbacks capture a copy of inputs and a QPointer, so a click after the screen is
    // destroyed does nothing.
    ReceiptOfferDialog dialog(
        receiptText, change,
        [self, inputs] {
            if (self) self->printReceipt(inputs);
        },
        [self, inputs] {
            if (self) self->shareReceipt(inputs);
        },
        this);
    dialog.exec();
}

void CashierPosScreen::printReceipt(const ReceiptInputs& inputs) {
    printReceiptOn(this, businessSettings_, inputs);
}

void CashierPosScreen::shareReceipt(const ReceiptInputs& inputs) {
    QPointer<CashierPosScreen> self(this);
    try {
        const QByteArray png = ReceiptImageService::buildReceiptImage(businessSettings_, inputs);
        ReceiptImageService::shareReceiptImage(png);
    } catch (const std::exception& e) {
        // The sale is recorded; only the picture did not go out. Said over the receipt dialog,
        // which is still open.
        QWidget* over = QApplication::activeModalWidget();
        // When no modal widget is active, the message falls back to this screen; if that is gone
        // too, nothing is shown.
        if (!over) over = self.data();
        if (over)
            showSnack(over, QStringLiteral("Receipt not shared: ") + QString::fromUtf8(e.what()),
                      SnackKind::Error, kSnackImportFailureMs);
    }
}

}  // namespace kestrava
