/*
 * Builds two settings cards. The backup card shows the backup folder and the last backup result,
 * and lets the user choose a folder, back up now, or restore a chosen backup. The journal card
 * runs the sales journal check and shows its last result. Each action hands its work to
 * runBusyWork, reads the result captured by reference once that call returns, and then calls
 * refresh to redraw the result line from what BackupService or the preferences report. The folder
 * picker, backup picker and restore confirmation are function members set in the constructor, and
 * chooseFolder and restoreFromBackup reach those dialogs only through them.
 */
#include "app/screens/settings_backup_cards.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/backup_service.h"
#include "app/services/journal_check.h"
#include "app/shell/app_theme.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// Gives the colour in #rrggbb form for the style sheets below; any alpha is dropped.
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// Uses the platform clock when one is set and the system clock otherwise, so the stored check time
// follows whichever clock the platform provides.
std::int64_t nowMs() {
    if (const auto& clock = platform().clock) return clock->nowMs();
    return QDateTime::currentMSecsSinceEpoch();
}

// Formats an epoch-millisecond time as the local date and time, to the minute, for both cards'
// result lines.
QString when(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A result line: green when good, red with the reason when not.
void showResult(QLabel* label, bool ok, const QString& text) {
    label->setText(text);
    // The colour is taken from the theme on every call, so a line that turns from error to success
    // also changes colour with its text.
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;")
                             .arg(css(ok ? AppTheme::success() : AppTheme::error())));
}

// Shared frame for both cards: a heading, then a wrapped muted blurb. WA_StyledBackground makes Qt
// paint the frame's style-sheet background. The column is returned so that callers add their own
// rows under the blurb.
QVBoxLayout* cardLayout(QFrame* card, const QString& heading, const QString& blurb) {
    card->setProperty("role", "card");
    card->setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(10);
    col->addWidget(makeLabel(heading, "cardHeading", card));
    auto* about = makeLabel(blurb, "muted", card);
    about->setWordWrap(true);
    col->addWidget(about);
    return col;
}

QPushButton* button(const QString& text, const char* variant, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    // The label text doubles as the object name, so a lookup by object name uses the button's
    // text. A null variant leaves the property unset.
    b->setObjectName(text);
    if (variant) b->setProperty("variant", variant);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Builds one line per backup: the time taken, the size and the sale count. For example, 1,572,864
// bytes at one decimal in the traditional format reads "1.5 MB". QLocale::c() keeps a dot as the
// decimal separator in every locale. A missing sale count is shown as "cannot be read".
QString backupLine(const BackupFile& f) {
    const QString sales =
        f.sales ? QStringLiteral("%1 sales").arg(*f.sales) : QStringLiteral("cannot be read");
    QString line =
        QStringLiteral("%1   ·   %2   ·   %3")
            .arg(f.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 QLocale::c().formattedDataSize(f.sizeBytes, 1, QLocale::DataSizeTraditionalFormat),
                 sales);
    // Backups flagged beforeRestore get a suffix, so they read apart from the rest in the restore
    // list.
    if (f.beforeRestore) line += QStringLiteral("   ·   replaced by a restore");
    return line;
}

}  // namespace

// --- BACKUPS ---

BackupCard::BackupCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("backupCard"));
    auto* col = cardLayout(
        this, QStringLiteral("BACKUPS"),
        QStringLiteral("A checked copy of all data is kept at the first start of each day and "
                       "when the till closes or signs out (at most once an hour)."));
    auto* folderRow = new QHBoxLayout;
    folder_ = new QLabel(this);
    folder_->setObjectName(QStringLiteral("backupFolder"));
    folder_->setWordWrap(true);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* choose = button(QStringLiteral("Choose folder…"), "outlined", this);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(choose);
    col->addLayout(folderRow);

    last_ = new QLabel(this);
    last_->setObjectName(QStringLiteral("backupLastResult"));
    last_->setWordWrap(true);
    col->addWidget(last_);

    auto* actions = new QHBoxLayout;
    auto* now = button(QStringLiteral("Back up now"), nullptr, this);
    auto* restore = button(QStringLiteral("Restore from backup…"), "outlined", this);
    actions->addWidget(now);
    actions->addWidget(restore);
    actions->addStretch();
    col->addLayout(actions);

    // Returns none when the directory dialog is cancelled, because the dialog then gives an empty
    // path. The backup picker returns none unless its dialog was accepted.
    pickFolder_ = [](QWidget* p, const QString& current) -> std::optional<QString> {
        const QString dir =
            QFileDialog::getExistingDirectory(p, QStringLiteral("Backup folder"), current);
        if (dir.isEmpty()) return std::nullopt;
        return dir;
    };
    pickBackup_ = [](QWidget* p, const QList<BackupFile>& backups) -> std::optional<QString> {
        RestoreBackupDialog dialog(backups, p);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.chosen();
    };
    // True only when the Restore button itself was clicked. Cancel, Escape or closing the box all
    // leave clickedButton different from go.
    confirm_ = [](QWidget* p, const QString& fileName) {
        QMessageBox box(
            QMessageBox::Warning, QStringLiteral("Restore from backup?"),
            QStringLiteral("All current data will be replaced by %1. The current data is "
                           "saved as a backup first, and everyone is signed out.")
                .arg(fileName),
            QMessageBox::Cancel, p);
        auto* go = box.addButton(QStringLiteral("Restore"), QMessageBox::DestructiveRole);
        // Cancel is the default button, so pressing Enter does not start a restore.
        box.setDefaultButton(QMessageBox::Cancel);
        box.exec();
        return box.clickedButton() == go;
    };

    // Every handler is wrapped in guarded(this, …). refresh runs last, so the card shows the
    // stored folder and result from the start.
    connect(choose, &QPushButton::clicked, this, guarded(this, [this] { chooseFolder(); }));
    connect(now, &QPushButton::clicked, this, guarded(this, [this] { backUpNow(); }));
    connect(restore, &QPushButton::clicked, this, guarded(this, [this] { restoreFromBackup(); }));
    refresh();
}

void BackupCard::refresh() {
    // Reads the folder and the last result from BackupService on every call, so the card never
    // shows a copy it holds itself.
    folder_->setText(QDir::toNativeSeparators(BackupService::folder()));
    const auto last = BackupService::lastBackup();
    // With no backup recorded the line is muted, neither green nor red.
    if (!last) {
        last_->setText(QStringLiteral("No backup yet."));
        last_->setStyleSheet(
            QStringLiteral("color: %1; font-size: 13px;").arg(css(AppTheme::mutedText())));
        return;
    }
    showResult(last_, last->ok,
               QStringLiteral("Last backup %1: %2").arg(when(last->atMs), last->message));
}

void BackupCard::chooseFolder() {
    // The current folder seeds the dialog. A cancel leaves both the folder and the card unchanged.
    const auto dir = pickFolder_(this, BackupService::folder());
    if (!dir) return;
    BackupService::setFolder(*dir);
    refresh();
}

void BackupCard::backUpNow() {
    // The path and folder are read here and copied into the lambda, so the work touches no widget.
    // result is filled through a reference and read once runBusyWork returns.
    const QString dbPath = DatabaseHelper::instance().path();
    const QString folder = BackupService::folder();
    BackupResult result;
    runBusyWork(this, QStringLiteral("Backing up…"),
                [dbPath, folder, &result](const BusyProgress& progress) {
                    result = BackupService(dbPath).backup(folder, progress);
                });
    refresh();
    // A failure stays on screen for kSnackImportFailureMs instead of the default length.
    showSnack(this, result.message, result.ok ? SnackKind::Success : SnackKind::Error,
              result.ok ? kSnackDefaultMs : kSnackImportFailureMs);
}

void BackupCard::restoreFromBackup() {
    const QString folder = BackupService::folder();
    QList<BackupFile> backups;
    runBusyWork(this, QStringLiteral("Reading backups…"),
                [folder, &backups] { backups = BackupService::list(folder, true); });
    // An empty list ends here with a warning that names the folder, before any dialog opens.
    if (backups.isEmpty()) {
        showSnack(this, QStringLiteral("No backups in %1").arg(QDir::toNativeSeparators(folder)),
                  SnackKind::Warning);
        return;
    }
    const auto file = pickBackup_(this, backups);
    // A cancelled pick or a declined confirmation stops here, before any data changes. The
    // confirmation names only the file, not its full path.
    if (!file || !confirm_(this, QFileInfo(*file).fileName())) return;

    // The live store is passed into the work together with its file path, so restore gets both.
    DatabaseHelper* store = &DatabaseHelper::instance();
    const QString dbPath = store->path();
    BackupResult result;
    runBusyWork(this, QStringLiteral("Restoring…"),
                [store, dbPath, file = *file, folder, &result](const BusyProgress& p) {
                    result = BackupService(dbPath).restore(*store, file, folder, p);
                });
    // On failure the user stays signed in on this card, and the error is shown for the longer
    // time.
    if (!result.ok) {
        showSnack(this, result.message, SnackKind::Error, kSnackImportFailureMs);
        return;
    }
    // Every screen holds copies of the old data, and the accounts may differ: start again
    // from the sign-in screen over the restored data.
    QWidget* window = this->window();
    // The success message goes on the window rather than the card, because signOut moves away from
    // this screen.
    showSnack(window, result.message, SnackKind::Success, kSnackImportFailureMs);
    signOut(this);
}

// Lists the backups in the order given. Each row holds its full path under Qt::UserRole and as its
// tooltip.
RestoreBackupDialog::RestoreBackupDialog(const QList<BackupFile>& backups, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Restore from backup"));
    setMinimumWidth(520);
    auto* col = new QVBoxLayout(this);
    col->addWidget(makeLabel(
        QStringLiteral("Choose the backup to restore. It is checked before anything changes."),
        "muted", this));
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("backupList"));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    model_ = new QStandardItemModel(this);
    for (const BackupFile& f : backups) {
        auto* item = new QStandardItem(backupLine(f));
        item->setData(f.path, Qt::UserRole);
        item->setToolTip(QDir::toNativeSeparators(f.path));
        model_->appendRow(item);
    }
    list_->setModel(model_);
    // The first row starts selected, so Restore works without a click. With no rows nothing is
    // selected, and accept then asks for a choice.
    if (model_->rowCount() > 0) list_->setCurrentIndex(model_->index(0, 0));
    col->addWidget(list_, 1);
    error_ = makeLabel(QString(), "error", this);
    error_->hide();
    col->addWidget(error_);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Cancel);
    auto* restore = buttons->addButton(QStringLiteral("Restore"), QDialogButtonBox::AcceptRole);
    restore->setObjectName(QStringLiteral("Restore"));
    col->addWidget(buttons);
    // Both the Restore button and activating a row (double-click or Enter) go through the
    // overridden accept, so the selection check runs on either path.
    connect(buttons, &QDialogButtonBox::accepted, this, guarded(this, [this] { accept(); }));
    connect(buttons, &QDialogButtonBox::rejected, this, guarded(this, [this] { reject(); }));
    connect(list_, &QListView::activated, this, guarded(this, [this] { accept(); }));
}

// Closes only when a row is selected, keeping that row's path for chosen(). Otherwise it shows
// "Choose a backup" and stays open.
void RestoreBackupDialog::accept() {
    const QModelIndex current = list_->currentIndex();
    if (!current.isValid()) {
        error_->setText(QStringLiteral("Choose a backup"));
        error_->show();
        return;
    }
    chosen_ = current.data(Qt::UserRole).toString();
    QDialog::accept();
}

// --- SALES JOURNAL ---

JournalCard::JournalCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("journalCard"));
    auto* col = cardLayout(
        this, QStringLiteral("SALES JOURNAL"),
        QStringLiteral("Every sale line carries a hash linked to the line stored before it. "
                       "The check replays the chain and finds a line changed or removed "
                       "outside the till."));
    // Selectable, so the stored result text can be copied.
    last_ = new QLabel(this);
    last_->setObjectName(QStringLiteral("journalLastResult"));
    last_->setWordWrap(true);
    last_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(last_);
    auto* row = new QHBoxLayout;
    auto* check = button(QStringLiteral("Check now"), nullptr, this);
    row->addWidget(check);
    row->addStretch();
    col->addLayout(row);
    connect(check, &QPushButton::clicked, this, guarded(this, [this] { checkNow(); }));
    refresh();
}

void JournalCard::refresh() {
    const auto& prefs = platform().preferences;
    // A missing preferences store and a missing stored time both read as "Not checked yet."
    // Returning here also keeps prefs from being dereferenced when it is null.
    const QVariant at = prefs ? prefs->value(kLastAtKey) : QVariant();
    if (!at.isValid()) {
        last_->setText(QStringLiteral("Not checked yet."));
        last_->setStyleSheet(
            QStringLiteral("color: %1; font-size: 13px;").arg(css(AppTheme::mutedText())));
        return;
    }
    // The stored OK flag picks green or red. The stored text follows the time of the check.
    showResult(last_, prefs->value(kLastOkKey).toBool(),
               QStringLiteral("Checked %1: %2")
                   .arg(when(at.toLongLong()), prefs->value(kLastTextKey).toString()));
}

void JournalCard::checkNow() {
    // The check reads the database file at a copied path and fills report through a reference.
    const QString dbPath = DatabaseHelper::instance().path();
    JournalReport report;
    runBusyWork(this, QStringLiteral("Checking the sales journal…"),
                [dbPath, &report](const BusyProgress& progress) {
                    report = checkSalesJournalFile(dbPath, progress);
                });
    // The three keys are written only when a preferences store exists. Without one, refresh still
    // shows "Not checked yet." and only the snack tells the outcome.
    if (const auto& prefs = platform().preferences) {
        prefs->setValue(kLastAtKey, QVariant::fromValue<qint64>(nowMs()));
        prefs->setValue(kLastOkKey, report.intact());
        prefs->setValue(kLastTextKey, report.text());
    }
    refresh();
    // intact() picks both the colour and how long the snack stays.
    showSnack(this, report.summary(), report.intact() ? SnackKind::Success : SnackKind::Error,
              report.intact() ? kSnackDefaultMs : kSnackImportFailureMs);
}

}  // namespace kestrava
