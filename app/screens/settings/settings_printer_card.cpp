#include "app/screens/settings/settings_printer_card.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/till/receipt_printing.h"
#include "app/services/printing/escpos_writer.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_printer.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"
#include "app/ui/theme/pos_style.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrava {

namespace {

#if defined(Q_OS_WIN)
// Used as the example in the device field's hint and error text, and put into the device field by
// load() so it holds a path even when no device target is stored.
const QString kDefaultDevice = QStringLiteral("COM1");
#else
const QString kDefaultDevice = QStringLiteral("/dev/usb/lp0");
#endif

// These values are both the combo box rows and the stacked widget pages, added in this same order;
// load() and the index-changed handler rely on the two matching.
enum Connection { kNetwork = 0, kDevice = 1, kQueue = 2 };

// The hint doubles as the accessible name, since the field has no label of its own.
QLineEdit* field(const QString& hint, const char* name, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setPlaceholderText(hint);
    f->setAccessibleName(hint);
    f->setMinimumHeight(34);
    return f;
}

// setBuddy ties the caption to its widget, so the caption's keyboard shortcut focuses that widget.
QLabel* caption(const QString& text, QWidget* buddy, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    l->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(pos::cssColour(pos::kMutedText)));
    return l;
}

}  // namespace

ReceiptPrinterPanel::ReceiptPrinterPanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("receiptPrinterPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(8);

    col->addWidget(new QLabel(QStringLiteral("Printer"), this));
    system_ = new QRadioButton(QStringLiteral("System printer (print dialog)"), this);
    system_->setObjectName(QStringLiteral("printerSystem"));
    direct_ = new QRadioButton(QStringLiteral("Thermal printer (direct)"), this);
    direct_->setObjectName(QStringLiteral("printerDirect"));
    // The group makes the two choices exclusive; only system_'s toggled is connected below, which
    // still fires for either choice because checking one unchecks the other.
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(system_);
    kinds->addButton(direct_);
    col->addWidget(system_);
    col->addWidget(direct_);

    directBox_ = new QWidget(this);
    auto* d = new QVBoxLayout(directBox_);
    d->setContentsMargins(24, 0, 0, 0);
    d->setSpacing(6);
    connection_ = new QComboBox(directBox_);
    connection_->setObjectName(QStringLiteral("printerConnection"));
    connection_->addItems({
        QStringLiteral("Network printer"), QStringLiteral("USB printer device"),
#if defined(Q_OS_WIN)
            QStringLiteral("Windows printer (RAW)")
#else
            QStringLiteral("System queue (CUPS, raw)")
#endif
    });
    d->addWidget(caption(QStringLiteral("Connection"), connection_, directBox_));
    d->addWidget(connection_);

    where_ = new QStackedWidget(directBox_);
    auto* net = new QWidget(where_);
    auto* netRow = new QHBoxLayout(net);
    netRow->setContentsMargins(0, 0, 0, 0);
    host_ = field(QStringLiteral("Printer address (e.g. 192.168.1.50)"), "printerHost", net);
    port_ = new QSpinBox(net);
    port_->setObjectName(QStringLiteral("printerPort"));
    port_->setRange(1, 65535);
    port_->setValue(PrinterTarget::kDefaultPort);
    port_->setAccessibleName(QStringLiteral("Port"));
    port_->setMinimumHeight(34);
    netRow->addWidget(host_, 1);
    netRow->addWidget(new QLabel(QStringLiteral("Port"), net));
    netRow->addWidget(port_);
    where_->addWidget(net);
    device_ =
        field(QStringLiteral("Device (e.g. %1)").arg(kDefaultDevice), "printerDevice", where_);
    where_->addWidget(device_);
    queue_ = field(QStringLiteral("Queue name"), "printerQueue", where_);
    where_->addWidget(queue_);
    where_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    d->addWidget(where_);

    drawer_ = new QCheckBox(QStringLiteral("Open the cash drawer on cash sales"), directBox_);
    drawer_->setObjectName(QStringLiteral("cashDrawerOnCashSale"));
    d->addWidget(drawer_);
    col->addWidget(directBox_);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("printerError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kRed)));
    error_->hide();
    col->addWidget(error_);

    inUse_ = new QLabel(this);
    inUse_->setObjectName(QStringLiteral("printerInUse"));
    inUse_->setWordWrap(true);
    col->addWidget(inUse_);
    faults_ = new QLabel(this);
    faults_->setObjectName(QStringLiteral("printerFaults"));
    faults_->setWordWrap(true);
    faults_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(pos::cssColour(pos::kMutedText)));
    col->addWidget(faults_);

    auto* test = new QPushButton(QStringLiteral("Test print"), this);
    test->setObjectName(QStringLiteral("testPrintButton"));
    test->setProperty("variant", QStringLiteral("outlined"));
    test->setAutoDefault(false);
    col->addWidget(test);

    // Every field edit funnels through this; during load() the flag stops commits, so half-filled
    // widgets are never saved.
    const auto changed = [this] {
        if (!loading_) commit();
    };
    connect(system_, &QRadioButton::toggled, this, guarded(this, [this, changed] {
                showKind();
                changed();
            }));
    // The combo index selects the page with the same number (see Connection).
    connect(connection_, &QComboBox::currentIndexChanged, this, guarded(this, [this, changed] {
                where_->setCurrentIndex(connection_->currentIndex());
                changed();
            }));
    for (QLineEdit* f : {host_, device_, queue_})
        connect(f, &QLineEdit::textChanged, this, guarded(this, changed));
    connect(port_, &QSpinBox::valueChanged, this, guarded(this, changed));
    connect(drawer_, &QCheckBox::toggled, this, guarded(this, changed));
    connect(test, &QPushButton::clicked, this, guarded(this, [this] { testPrint(); }));
    load();
}

void ReceiptPrinterPanel::load() {
    loading_ = true;
    const PrinterSettings s = PrinterSettings::current();
    (s.direct ? direct_ : system_)->setChecked(true);
    drawer_->setChecked(s.drawerOnCashSale);
    // Filled before parsing, so when a network or queue target is stored, switching to the USB
    // page still shows a usable path.
    device_->setText(kDefaultDevice);
    // Network is the fallback when no target is stored or it does not parse.
    int connection = kNetwork;
    if (const auto t = PrinterTarget::parse(s.target)) {
        switch (t->kind) {
            case PrinterTarget::Kind::Network:
                host_->setText(t->host);
                port_->setValue(t->port);
                break;
            case PrinterTarget::Kind::Device:
                connection = kDevice;
                device_->setText(t->path);
                break;
            case PrinterTarget::Kind::Queue:
                connection = kQueue;
                queue_->setText(t->queue);
                break;
        }
    }
    connection_->setCurrentIndex(connection);
    // Set directly as well, because setting the combo to the index it already has fires no signal.
    where_->setCurrentIndex(connection);
    showKind();
    loading_ = false;
    // Runs after `loading_` is cleared; it only reads the settings and updates labels.
    showInUse();
}

void ReceiptPrinterPanel::showKind() {
    directBox_->setVisible(direct_->isChecked());
    error_->hide();
}

// Starts from the current settings so the stored target survives choosing the system printer,
// which needs none; returns nullopt and shows error_ when a direct target is unusable.
std::optional<PrinterSettings> ReceiptPrinterPanel::fromFields() {
    error_->hide();
    PrinterSettings s = PrinterSettings::current();
    s.direct = direct_->isChecked();
    s.drawerOnCashSale = drawer_->isChecked();
    if (!s.direct) return s;
    QString target;
    QString problem;
    switch (connection_->currentIndex()) {
        case kNetwork: {
            const QString host = host_->text().trimmed();
            if (host.isEmpty()) problem = QStringLiteral("Enter the printer's network address");
            target = QStringLiteral("tcp://%1:%2")
                         .arg(host.contains(QLatin1Char(':'))
                                  ? QLatin1Char('[') + host + QLatin1Char(']')
                                  : host)
                         .arg(port_->value());
            break;
        }
        case kDevice:
            target = QStringLiteral("device:") + device_->text().trimmed();
            if (device_->text().trimmed().isEmpty())
                problem = QStringLiteral("Enter the printer's device");
            break;
        // Covers kQueue.
        default:
            target = QStringLiteral("queue:") + queue_->text().trimmed();
            if (queue_->text().trimmed().isEmpty())
                problem = QStringLiteral("Enter the queue's name");
            break;
    }
    // Parsing runs only when the field was not empty, so the user sees one message: either what is
    // missing or what is malformed.
    if (problem.isEmpty() && !PrinterTarget::parse(target))
        problem =
            connection_->currentIndex() == kNetwork
                ? QStringLiteral("That is not a network address")
            : connection_->currentIndex() == kDevice
                ? QStringLiteral("Enter the device's full path, such as %1").arg(kDefaultDevice)
                : QStringLiteral("A queue's name has only letters, digits and . _ - @");
    if (!problem.isEmpty()) {
        error_->setText(problem);
        error_->show();
        return std::nullopt;
    }
    s.target = target;
    return s;
}

void ReceiptPrinterPanel::commit() {
    const auto s = fromFields();
    const auto& store = platform().preferences;
    // Invalid fields or no preference store save nothing, but the in-use text is refreshed anyway
    // to show what receipts will really use.
    if (s && store) {
        const PrinterSettings stored = PrinterSettings::load(*store);
        // Writes only when one of the three stored values differs, so an edit that ends at the
        // same target does not rewrite preferences.
        if (s->direct != stored.direct || s->target != stored.target ||
            s->drawerOnCashSale != stored.drawerOnCashSale)
            s->save(*store);
    }
    showInUse();
}

void ReceiptPrinterPanel::showInUse() {
    const PrinterSettings s = PrinterSettings::current();
    const auto target = s.directTarget();
    if (!target) {
        inUse_->setText(QStringLiteral("Receipts go to the system print dialog."));
        faults_->hide();
        return;
    }
    // Only the first character is lowercased so the description reads mid-sentence.
    QString where = target->describe();
    where[0] = where.at(0).toLower();
    inUse_->setText(QStringLiteral("Receipts go to %1.").arg(where));
    // Three states: no answer recorded yet, answers, or does not answer; a direct test print
    // records it.
    const auto answers = s.answersStatusRequests();
    faults_->setText(
        !answers ? QStringLiteral("Test print shows whether this printer tells when it is out "
                                  "of paper or its cover is open.")
        : *answers
            ? QStringLiteral("This printer answers when asked how it is: a receipt it cannot "
                             "print because it is out of paper or its cover is open says so.")
            : QStringLiteral("This printer does not answer when asked how it is, so its faults "
                             "(out of paper, cover open) cannot be seen here: check that each "
                             "receipt comes out."));
    faults_->show();
}

void ReceiptPrinterPanel::testPrint() {
    // What is tested is what receipts will use: the fields are kept first, or nothing is sent.
    if (!fromFields()) return;
    // The fields were just checked, so commit saves them and current() below reads what was
    // entered.
    commit();
    const PrinterSettings s = PrinterSettings::current();
    const int width = printing::PrintService::getPaperWidthMm();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(clockNowMs());
    const BusinessSettings business = DatabaseHelper::instance().getBusinessSettings();
    const auto target = s.directTarget();
    if (!target) {
        // No direct target: a short slip goes through the system print dialog, with a ruler as
        // wide as the column count for this paper width.
        const QString ruler = escpos::columnRuler(escpos::columnsFor(width));
        QList<printing::PrintService::SlipLine> lines;
        lines.append({ReceiptService::headerName(business.businessName), 14, true, true, false});
        lines.append({QStringLiteral("Test print"), 10, true, true, false});
        lines.append({QString(), 0, false, false, true});
        lines.append({ruler, 9, false, false, false});
        lines.append({QStringLiteral("Date: ") + printing::PrintService::formatDate(now), 9, false,
                      false, false});
        // The panel may be gone once printSlip returns; the QPointer is checked before showing the
        // failure snack.
        QPointer<ReceiptPrinterPanel> self(this);
        const bool printed =
            printing::PrintService::printSlip(lines, width, QStringLiteral("Test print"));
        if (self && !printed) showSnack(this, QStringLiteral("Print failed"), SnackKind::Error);
        return;
    }
    // The test asks the printer how it is: one that answers is asked after every receipt.
    sendPrinterJob(this, *target, escpos::testPageJob(business, width, now), StatusCheck::Probe,
                   [this, tested = *target](const PrinterResult& r) {
                       // The answer is recorded when the printer was asked or the job succeeded; a
                       // present `status` means it replied. The captured copy of the target is
                       // what gets recorded, even if the fields change before this runs.
                       if ((r.asked || r.ok) && platform().preferences)
                           PrinterSettings::recordStatusAnswer(*platform().preferences, tested,
                                                               r.status.has_value());
                       showInUse();
                       if (!r.ok) {
                           showSnack(this, QStringLiteral("Print failed: ") + r.error,
                                     SnackKind::Error, kSnackImportFailureMs);
                           return;
                       }
                       QString text = QStringLiteral("Test page sent to the printer.");
                       // No status adds a warning that faults cannot be seen; a status reporting
                       // low paper adds that note; otherwise the plain success text is shown.
                       if (!r.status)
                           text += QStringLiteral(
                               " It did not answer when asked how it is, so its faults "
                               "cannot be seen here.");
                       else if (r.status->paperLow)
                           text += QStringLiteral(" The paper is running low.");
                       showSnack(this, text, SnackKind::Success, kSnackImportFailureMs);
                   });
}

}  // namespace kestrava
