/*
 * Builds the administrator's rates and sync screen and the dialogs it opens. A QStackedWidget
 * holds three pages in a fixed order: a spinner (0), the rate card with the sync buttons (1), and
 * a load failure page (2). loadData reads the rates and the user's name from DatabaseHelper, then
 * refresh paints the two rate rows and picks page 0 or 1; a failed load jumps to page 2 instead.
 * Clicking a rate row runs editRate, which asks through askRate (which can call
 * confirmUnusualRate), writes the rate and reloads. exportPatch and importSales hand the file work
 * to SyncService and report the outcome in snackbars; importSales also shows the review dialog and
 * writes the acknowledgement.
 */
#include "app/screens/settings/admin_rates_screen.h"

#include "app/db/database_helper.h"
#include "app/services/rate_change.h"
#include "app/screens/reports/admin_reports_screen.h"
#include "app/screens/settings/admin_settings_screen.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/snackbar.h"
#include "app/ui/dialogs/sync_dialogs.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/money.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace kestrava {

namespace {

const QColor kOrange(0xf5, 0x8f, 0x29);
const QColor kRed(0xe5, 0x48, 0x4d);

// Fixed point with two decimals, the form rates are shown and prefilled in: 18.5 gives "18.50".
QString two(double v) { return QString::number(v, 'f', 2); }

// The #rrggbb form that the style sheets here take; any alpha is dropped.
QString css(const QColor& c) { return c.name(QColor::HexRgb); }

// A card row that opens the rate dialog when clicked anywhere on it.
class RateRow : public QFrame {
public:
    // value is an out parameter: the constructor stores the new value label in the caller's
    // pointer, so the screen can fill it later through zarValue_ or zigValue_.
    RateRow(const QString& title, QLabel*& value, std::function<void()> onClick, QWidget* parent)
        : QFrame(parent), onClick_(std::move(onClick)) {
        // Strong focus lets the row be reached with Tab and activated from the keyboard through
        // keyPressEvent.
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(title);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 14, 16, 14);
        auto* name = new QLabel(title, this);
        name->setStyleSheet("font-size: 15px;");
        row->addWidget(name, 1);
        value = new QLabel(this);
        row->addWidget(value);
        auto* edit = new QLabel(QStringLiteral("\u270E"), this);
        edit->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(css(AppTheme::mutedText())));
        row->addWidget(edit);
    }

protected:
    // Fires only when the left button is released inside the row, so pressing and then dragging
    // off it cancels the click.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) onClick_();
    }
    // Return, Enter and Space activate the row like a click; any other key is passed on to
    // QFrame's own handling.
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) onClick_();
        else QFrame::keyPressEvent(e);
    }

private:
    std::function<void()> onClick_;
};

QLabel* heading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: 700; margin-top: 8px;"));
    return label;
}

// The glyph is the button's whole face, sized and coloured by the style sheet; the tip doubles as
// the accessible name.
QToolButton* barButton(const QString& glyph, const QString& tip, const QColor& colour, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { font-size: 20px; color: %1; padding: 4px 8px; }").arg(css(colour)));
    return b;
}

// A set rate in the accent colour; "not set" in the muted one, so the two never look alike.
void showRate(QLabel* label, const QString& text, bool set) {
    label->setText(text);
    // The flag is kept as a dynamic property so other code can tell a set rate from "not set"
    // without reading the text.
    label->setProperty("rateSet", set);
    label->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: %1; color: %2;")
                             .arg(set ? 600 : 400)
                             .arg(css(set ? AppTheme::accent() : AppTheme::mutedText())));
}

}  // namespace

// Modal; returns true only when "Save it" is clicked. "Correct it", Escape or closing the window
// all reject, so the caller treats every other way out as a wish to fix the figure.
bool confirmUnusualRate(QWidget* parent, const QString& question) {
    QDialog dialog(parent);
    dialog.setObjectName("unusualRateDialog");
    dialog.setWindowTitle(QStringLiteral("Check the rate"));
    dialog.setMinimumWidth(360);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel(QStringLiteral("Check the rate"), &dialog);
    heading->setStyleSheet("font-size: 16px; font-weight: 600;");
    layout->addWidget(heading);
    auto* text = new QLabel(question, &dialog);
    text->setObjectName("unusualRateText");
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    auto* save = new QPushButton(QStringLiteral("Save it"), &dialog);
    save->setObjectName("saveUnusualRate");
    save->setProperty("variant", QStringLiteral("text"));
    // With auto-default off, focusing "Save it" does not make it the button that Enter presses.
    save->setAutoDefault(false);
    // Enter, or Enter pressed twice in a hurry, goes back to the figure rather than saving it.
    auto* correct = new QPushButton(QStringLiteral("Correct it"), &dialog);
    correct->setObjectName("correctRate");
    correct->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(correct);
    layout->addLayout(buttons);
    QObject::connect(save, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(correct, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Focus starts on "Correct it", so a stray Space also goes back to the figure.
    correct->setFocus();
    return dialog.exec() == QDialog::Accepted;
}

// A value comes back only through the Save handler below; Cancel, Escape or closing the window
// give nullopt.
std::optional<double> askRate(QWidget* parent, const QString& currency, double current) {
    QDialog dialog(parent);
    dialog.setObjectName("setRateDialog");
    const QString title = QStringLiteral("Set ") + currency + QStringLiteral(" Rate");
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(340);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);
    auto* heading = new QLabel(title, &dialog);
    heading->setStyleSheet("font-size: 16px; font-weight: 600;");
    layout->addWidget(heading);
    // A rate that is not set is offered empty: its stored 1.00 or 0.00 means nothing.
    auto* field = new QLineEdit(rateIsSet(currency, current) ? two(current) : QString(), &dialog);
    field->setObjectName("rateField");
    field->setPlaceholderText(QStringLiteral("e.g. 18.50"));
    field->setAccessibleName(title);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    // Selected so the first keystroke replaces the prefilled rate: with current 18.50 the field
    // opens as "18.50", all selected.
    field->selectAll();
    layout->addWidget(field);
    auto* error = new QLabel(&dialog);
    error->setObjectName("rateError");
    error->setProperty("role", QStringLiteral("error"));
    error->setStyleSheet(QStringLiteral("color: %1;").arg(css(AppTheme::error())));
    error->setWordWrap(true);
    error->hide();
    layout->addWidget(error);
    // Cancel, then the confirming button, as in every other dialog; only Save is a primary action.
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    cancel->setObjectName("cancelRate");
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    auto* save = new QPushButton(QStringLiteral("Save"), &dialog);
    save->setObjectName("saveRate");
    save->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    layout->addLayout(buttons);
    // Written by the Save handler, which runs inside dialog.exec() just before it accepts; read
    // only when exec reports Accepted.
    double value = 0.0;
    // Only a real rate closes the dialog; anything else stays open and says why.
    QObject::connect(save, &QPushButton::clicked, &dialog, guarded(&dialog, [&] {
                         // checkRateInput yields either a value or error text; the label shows
                         // that text, and it is hidden once a value parses.
                         const RateInputCheck check = checkRateInput(currency, field->text());
                         error->setText(check.error);
                         error->setVisible(!check.value);
                         if (!check.value) return;
                         // An unusual rate is asked about first; choosing "Correct it" keeps this
                         // dialog open with the figure selected for retyping, and nothing is
                         // returned yet.
                         if (const auto question =
                                 unusualRateQuestion(currency, *check.value, current);
                             question && !confirmUnusualRate(&dialog, *question)) {
                             field->selectAll();
                             field->setFocus();
                             return;
                         }
                         value = *check.value;
                         dialog.accept();
                     }));
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return value;
}

// Modal summary for an import that skipped sales; it only shows the result and changes no data.
void showSalesReviewDialog(QWidget* parent, const SalesImportResult& result) {
    QDialog dialog(parent);
    dialog.setObjectName("salesReviewDialog");
    dialog.setWindowTitle(QStringLiteral("Some sales need manual review"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QStringLiteral("Some sales need manual review"), &dialog);
    title->setStyleSheet("font-size: 16px; font-weight: 600;");
    layout->addWidget(title);
    auto* text = new QLabel(QString::number(result.importedCount) + QStringLiteral(" sale(s) imported. ") +
                                QString::number(result.skippedCount) +
                                QStringLiteral(" sale(s) reference a product this device doesn't have "
                                               "and were NOT imported:"),
                            &dialog);
    text->setObjectName("reviewText");
    text->setWordWrap(true);
    text->setMinimumWidth(420);
    layout->addWidget(text);
    // The list scrolls within at most 320 pixels. When the result lists fewer sales than it
    // skipped, a closing line gives the rest: 250 skipped with 20 listed ends in "… and 230 more".
    auto* scroll = new QScrollArea(&dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* lines = new QVBoxLayout(list);
    // One line per listed sale: product id, quantity, the sale's currency, and its amount in that
    // currency (USD equivalent times the rate at sale). A 2.00 USD equivalent at 18.50 gives 37
    // before centsMoney formats it.
    for (const SaleRecord& s : result.skippedSales) {
        auto* line = new QLabel(QStringLiteral("\u2022 product #%1, qty %2, %3 %4")
                                    .arg(s.productId)
                                    .arg(s.qty)
                                    .arg(s.currencyUsed, centsMoney(s.totalUsdEquiv * s.rateAtSale)),
                                list);
        line->setObjectName("skippedSale");
        line->setStyleSheet(QStringLiteral("color: %1;").arg(css(kOrange)));
        lines->addWidget(line);
    }
    // Only the first few are kept; a file for another shop can hold thousands.
    if (const qint64 more = result.skippedCount - result.skippedSales.size(); more > 0)
        lines->addWidget(new QLabel(QStringLiteral("\u2026 and %1 more").arg(more), list));
    lines->addStretch();
    scroll->setWidget(list);
    scroll->setMaximumHeight(320);
    layout->addWidget(scroll);
    // The only button is OK, tied to accept; the dialog returns nothing, however it is closed.
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::NoButton, &dialog);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

// Builds the top bar and the three stack pages, then loads at once. loadData needs stack_,
// loadError_ and both value labels, so it must stay last.
AdminRatesScreen::AdminRatesScreen(std::int64_t userId, QWidget* parent) : Screen(parent), userId_(userId) {
    setObjectName("adminRatesScreen");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName("ratesTopBar");
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 10, 8, 10);
    auto* title = new QLabel(QStringLiteral("Rates & Sync"), bar);
    title->setStyleSheet("font-size: 20px; font-weight: 700;");
    barRow->addWidget(title, 1);
    // The glyph set here is replaced by a standard style icon just below; only the tip and colour
    // from barButton stay in use.
    auto* reports = barButton(QStringLiteral("\U0001F5CE"), QStringLiteral("Sales reports"), AppTheme::text(), bar);
    reports->setText(QString());
    reports->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    reports->setObjectName("reportsButton");
    auto* settings = barButton(QStringLiteral("\u2699"), QStringLiteral("Settings"), AppTheme::text(), bar);
    settings->setObjectName("settingsButton");
    auto* logout = barButton(QStringLiteral("\u21E5"), QStringLiteral("Log out"), kRed, bar);
    logout->setObjectName("logoutButton");
    barRow->addWidget(reports);
    barRow->addWidget(settings);
    barRow->addWidget(logout);
    root->addWidget(bar);

    // Reports and settings are pushed as new screens on top of this one; settings gets this
    // administrator's id.
    connect(reports, &QToolButton::clicked, this, guarded(this, [this] { pushScreen(this, new AdminReportsScreen()); }));
    connect(settings, &QToolButton::clicked, this,
            guarded(this, [this] { pushScreen(this, new AdminSettingsScreen(userId_)); }));
    connect(logout, &QToolButton::clicked, this, guarded(this, [this] { signOut(this); }));

    // The order of the pages fixes the indices used elsewhere: 0 spinner, 1 body, 2 load failure.
    stack_ = new QStackedWidget(this);
    auto* spinnerPage = new QWidget(stack_);
    auto* spinnerBox = new QVBoxLayout(spinnerPage);
    spinnerBox->addStretch();
    spinnerBox->addWidget(new Spinner(36, AppTheme::accent(), spinnerPage), 0, Qt::AlignHCenter);
    spinnerBox->addStretch();
    stack_->addWidget(spinnerPage);
    stack_->addWidget(buildBody());
    stack_->addWidget(buildLoadFailedPage());
    root->addWidget(stack_, 1);

    loadData();
}

// Must run after stack_ exists. loadError_ is created empty here and filled by each failed
// loadData.
QWidget* AdminRatesScreen::buildLoadFailedPage() {
    auto* page = new QWidget(stack_);
    page->setObjectName("ratesLoadFailed");
    auto* col = new QVBoxLayout(page);
    col->addStretch();
    loadError_ = new QLabel(page);
    loadError_->setObjectName("ratesLoadError");
    loadError_->setWordWrap(true);
    loadError_->setAlignment(Qt::AlignCenter);
    loadError_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px;").arg(css(AppTheme::error())));
    col->addWidget(loadError_);
    auto* retry = new QPushButton(QStringLiteral("Try again"), page);
    retry->setObjectName("retryLoadButton");
    col->addWidget(retry, 0, Qt::AlignHCenter);
    col->addStretch();
    // "Try again" reruns the whole load; on success refresh moves the stack off this page.
    connect(retry, &QPushButton::clicked, this, guarded(this, [this] { loadData(); }));
    return page;
}

// Scrollable page 1 of the stack: a card with one clickable row per rate, then the export and
// import buttons side by side.
QWidget* AdminRatesScreen::buildBody() {
    auto* scroll = new QScrollArea(stack_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(scroll);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 12, 20, 20);
    col->setSpacing(12);

    col->addWidget(heading(QStringLiteral("Exchange rates"), page));
    auto* card = new QFrame(page);
    card->setObjectName("ratesCard");
    card->setStyleSheet(QStringLiteral("#ratesCard { background: %1; border: 1px solid %2; border-radius: 12px; }")
                            .arg(css(AppTheme::surfaceHigh()), css(AppTheme::outline())));
    auto* cardCol = new QVBoxLayout(card);
    cardCol->setContentsMargins(0, 0, 0, 0);
    cardCol->setSpacing(0);
    auto* zar = new RateRow(QStringLiteral("South African Rand (ZAR)"), zarValue_,
                            guarded(this, [this] { editRate(QStringLiteral("ZAR")); }), card);
    zar->setObjectName("zarRow");
    auto* rule = new QFrame(card);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(css(AppTheme::outline())));
    auto* zig = new RateRow(QStringLiteral("Zimbabwe Gold (ZiG)"), zigValue_,
                            guarded(this, [this] { editRate(QStringLiteral("ZiG")); }), card);
    zig->setObjectName("zigRow");
    // Only valid after both RateRow constructors above, which create these labels and store them
    // in the members.
    zarValue_->setObjectName("zarValue");
    zigValue_->setObjectName("zigValue");
    cardCol->addWidget(zar);
    cardCol->addWidget(rule);
    cardCol->addWidget(zig);
    col->addWidget(card);

    col->addWidget(heading(QStringLiteral("Sync"), page));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* exportBtn = new QPushButton(QStringLiteral("\u2191  Export Patch"), page);
    exportBtn->setObjectName("exportPatchButton");
    exportBtn->setAccessibleName(QStringLiteral("Export Patch"));
    exportBtn->setMinimumHeight(44);
    exportBtn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #06211b; font-weight: 700; "
                                            "border-radius: 10px; }")
                                 .arg(css(AppTheme::accent())));
    auto* importBtn = new QPushButton(QStringLiteral("\u2193  Import Sales"), page);
    importBtn->setObjectName("importSalesButton");
    importBtn->setAccessibleName(QStringLiteral("Import Sales"));
    importBtn->setMinimumHeight(44);
    importBtn->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 700; "
                                            "border: 1px solid %3; border-radius: 10px; }")
                                 .arg(css(AppTheme::surfaceHigh()), css(AppTheme::text()), css(AppTheme::outline())));
    buttons->addWidget(exportBtn, 1);
    buttons->addWidget(importBtn, 1);
    col->addLayout(buttons);
    col->addStretch();
    connect(exportBtn, &QPushButton::clicked, this, guarded(this, [this] { exportPatch(); }));
    connect(importBtn, &QPushButton::clicked, this, guarded(this, [this] { importSales(); }));

    scroll->setWidget(page);
    return scroll;
}

// Both reads share one try. A failure in either leaves rates_, userName_ and loading_ as they were
// and shows page 2.
void AdminRatesScreen::loadData() {
    QList<ExchangeRate> rates;
    std::optional<AppUser> user;
    try {
        auto& store = DatabaseHelper::instance();
        rates = store.getRates();
        user = store.getUserById(userId_);
    } catch (const std::exception& e) {
        // Runs at sign-in too: the screen says what failed and offers another try.
        const QString why = QString::fromUtf8(e.what());
        loadFailed_ = true;
        loadError_->setText(QStringLiteral("Could not load the rates: ") + why);
        stack_->setCurrentIndex(2);
        showSnack(this, QStringLiteral("Could not load the rates: ") + why, SnackKind::Error,
                  kSnackImportFailureMs);
        return;
    }
    // rates_ starts with ZAR and ZiG at 0.0 (set in the header). Each non-USD rate from the store
    // overwrites its entry; other codes are added but never shown. A currency missing from this
    // read keeps the value it had.
    loadFailed_ = false;
    for (const ExchangeRate& r : rates)
        if (r.currency != QLatin1String("USD")) rates_[r.currency] = r.rate;
    // A missing user leaves the name empty; this name is what exportPatch and importSales pass on.
    userName_ = user ? user->name : QString();
    loading_ = false;
    refresh();
}

void AdminRatesScreen::refresh() {
    // loading_ is false after any successful load, so this shows the body; page 2 is reached only
    // from the catch in loadData.
    stack_->setCurrentIndex(loading_ ? 0 : 1);
    // A missing code reads as 0.0. With ZAR at 18.5 and set, the row reads "R 18.50" in the accent
    // colour; otherwise it reads "not set" in the muted one.
    const auto paint = [this](QLabel* label, const QString& code, const QString& symbol) {
        const double rate = rates_.value(code);
        const bool set = rateIsSet(code, rate);
        showRate(label, set ? symbol + two(rate) : QStringLiteral("not set"), set);
    };
    paint(zarValue_, QStringLiteral("ZAR"), QStringLiteral("R "));
    paint(zigValue_, QStringLiteral("ZiG"), QStringLiteral("ZiG "));
}

// askRate runs a nested event loop in which this screen can be deleted, so the QPointer is checked
// before any member is touched.
void AdminRatesScreen::editRate(const QString& currency) {
    QPointer<AdminRatesScreen> self(this);
    const auto value = askRate(this, currency, rates_.value(currency));
    if (!self || !value) return;
    try {
        // On failure the stored and shown rate stay as they were. On success the screen reloads,
        // so it shows what the store now holds rather than the typed figure.
        DatabaseHelper::instance().setRate(currency, *value);
    } catch (const std::exception& e) {
        showSnack(this,
                  QStringLiteral("The %1 rate was not saved: %2")
                      .arg(currency, QString::fromUtf8(e.what())),
                  SnackKind::Error, kSnackImportFailureMs);
        return;
    }
    loadData();
}

// Any error from the export surfaces as one snackbar, shown only if the screen still exists after
// the export's dialogs.
void AdminRatesScreen::exportPatch() {
    QPointer<AdminRatesScreen> self(this);
    // A copy: the export can wait in nested event loops (keyring, dialogs) longer than this
    // screen lives.
    const QString userName = userName_;
    try {
        DesktopSyncUi ui(this);
        SyncService(ui).exportProductsAndRates(userName);
    } catch (const std::exception& e) {
        if (self)
            showSnack(
                this,
                QStringLiteral("The stock patch was not saved: ") + QString::fromUtf8(e.what()),
                SnackKind::Error, kSnackImportFailureMs);
    }
}

// Order matters: the import commits the sales, the review dialog follows, then the acknowledgement
// is written, and the notes come last. self is checked again after each step that can run an event
// loop.
void AdminRatesScreen::importSales() {
    QPointer<AdminRatesScreen> self(this);
    // Copied for the same reason as in exportPatch, before the import opens any dialog.
    const QString userName = userName_;
    DesktopSyncUi ui(this);
    SyncService sync(ui);
    // The result carries the counts, the skipped sales, an optional error message and the
    // acknowledgement read below.
    const SalesImportResult result = sync.importSalesFromFile();
    if (!self) return;
    if (result.errorMessage) {
        showSnack(this, *result.errorMessage, SnackKind::Error, kSnackImportFailureMs);
        return;
    }
    const AckList& ack = result.ack();
    // Nothing imported, nothing skipped and nothing to acknowledge means the file gave this device
    // nothing to act on.
    if (result.importedCount == 0 && result.skippedSales.isEmpty() && ack.isEmpty()) {
        showSnack(this, QStringLiteral("No sales were imported from the selected file."), SnackKind::Warning);
        return;
    }
    if (!result.skippedSales.isEmpty()) showSalesReviewDialog(this, result);
    if (!self) return;
    // The acknowledgement names every sale of the file now on this device, also those already
    // imported before, so the till stops sending them. The sales are committed by now: a
    // failure here must say so, and importing the same file again makes the acknowledgement.
    if (!ack.isEmpty()) {
        try {
            sync.exportAckFile(ack, userName);
        } catch (const std::exception& e) {
            if (self)
                showSnack(this,
                          QStringLiteral(
                              "%1 sale(s) were imported, but the acknowledgement was not saved: %2 "
                              "Import the same file again to save it.")
                              .arg(result.importedCount)
                              .arg(QString::fromUtf8(e.what())),
                          SnackKind::Error, kSnackImportFailureMs);
            return;
        }
    }
    if (!self) return;
    QStringList notes;
    // "Already imported" is reported only when nothing new came in: with importedCount 0 and
    // alreadyPresentCount 10, the note reads "10 sale(s) were already imported."
    if (result.importedCount == 0 && result.alreadyPresentCount > 0)
        notes << QStringLiteral("%1 sale(s) were already imported.").arg(result.alreadyPresentCount);
    if (result.invalidCount > 0)
        notes << QStringLiteral("%1 sale(s) in the file were invalid and were not imported.").arg(result.invalidCount);
    // Any invalid sale makes the joined notes a warning; otherwise they are information. An import
    // with nothing to note shows no snackbar from here.
    if (!notes.isEmpty()) showSnack(this, notes.join(' '), result.invalidCount ? SnackKind::Warning : SnackKind::Info);
}

}  // namespace kestrava
