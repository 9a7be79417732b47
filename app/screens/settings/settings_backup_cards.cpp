/*
 * Builds the BACKUPS and SALES JOURNAL settings cards and the dialogs that pick and confirm a
 * restore. BackupCard shows the backup folder and the last results from BackupService. Its buttons
 * run backups and restores through runBusyWork and then refresh the labels. A restore goes list,
 * pick (RestoreBackupDialog), confirm (confirmRestore), restore, then sign out. JournalCard runs
 * the sales-journal check and keeps the time, outcome and text of the last check in the platform
 * preferences, which its refresh reads back.
 */
#include "app/screens/settings/settings_backup_cards.h"
#include "app/db/database_files.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/safety/backup_service.h"
#include "app/services/safety/journal_check.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"

#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QLocale>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrava {

namespace {

// Width of the focus frame on each side of a button, which button() adds twice to the minimum
// width.
constexpr int kFocusFramePx = 2;

QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

// Milliseconds since the epoch, shown in local time to the minute; seconds are dropped.
QString when(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A result line: green when good, red with the reason when not.
void showResult(QLabel* label, bool ok, const QString& text) {
    label->setText(text);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;")
                             .arg(css(ok ? AppTheme::success() : AppTheme::error())));
}

// Gives a card its padded column, with the heading and then the wrapped blurb in muted text, and
// returns it so the caller can append rows. The role property and styled background let the
// theme's style sheet paint the frame as a card.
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
    // The object name is the button's text, so a button can be found by its label.
    b->setObjectName(text);
    if (variant) b->setProperty("variant", variant);
    b->setCursor(Qt::PointingHandCursor);
    // The focus frame is drawn inside the button: leave room for it, or a focused label is cut.
    b->ensurePolished();
    // Polishing first applies the style sheet, so the size hint measures the styled button; for
    // example, a hint of 120 px gives a minimum of 124 px.
    b->setMinimumWidth(b->sizeHint().width() + 2 * kFocusFramePx);
    return b;
}

// One line per backup: the time taken to the second, the size, and the number of items sold, or
// "cannot be read" when there is no sales count. The size uses the C locale and 1024-based units
// to one decimal, so 1536 bytes reads "1.5 KB".
QString backupLine(const BackupFile& f) {
    const QString sales =
        f.sales ? QStringLiteral("%1 items sold").arg(*f.sales) : QStringLiteral("cannot be read");
    return QStringLiteral("%1   ·   %2   ·   %3")
        .arg(f.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
             QLocale::c().formattedDataSize(f.sizeBytes, 1, QLocale::DataSizeTraditionalFormat),
             sales);
}

// What the lines under a backup's entry say, and in which colour; empty when nothing.
std::pair<QString, QColor> backupMark(const BackupFile& f) {
    // The cases are checked in order: words for a copy a restore kept, in muted text with any
    // journal break on a second line; otherwise the file's problem in red; otherwise a journal
    // break alone in amber; otherwise nothing.
    const QString journal =
        f.journalBrokenAt ? QStringLiteral("Sales journal broken at line %1").arg(*f.journalBrokenAt)
                          : QString();
    // A copy a restore kept is said as what it is, never as a fault of its own.
    const QString kept = BackupService::keptAsideWords(f);
    if (!kept.isEmpty())
        return {journal.isEmpty() ? kept : kept + u'\n' + journal, AppTheme::mutedText()};
    if (!f.problem.isEmpty()) return {f.problem, AppTheme::error()};
    if (!journal.isEmpty()) return {journal, AppTheme::amber()};
    return {};
}

// An identity of zero on either side counts as unknown and never marks a backup as another shop's.
// For example, own 7 and file 9 is another shop, but own 7 and file 0 is not.
bool isOtherShop(const BackupFile& f, std::int32_t own) {
    return own != 0 && f.identity != 0 && f.identity != own;
}

// Newest first; when the times are equal, the higher sequence comes first.
bool takenLater(const BackupFile& a, const BackupFile& b) {
    if (a.takenAt != b.takenAt) return a.takenAt > b.takenAt;
    return a.sequence > b.sequence;
}

// The store's identity as last read, without waiting for its lock; read only when never known.
std::int32_t ownIdentity() {
    DatabaseHelper& store = DatabaseHelper::instance();
    // The known value is used whenever there is one; only without it does databaseIdentity read
    // the store.
    if (const auto known = lastKnownIdentity(store)) return *known;
    return databaseIdentity(store);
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
    failed_ = new QLabel(this);
    failed_->setObjectName(QStringLiteral("backupLastFailure"));
    failed_->setWordWrap(true);
    failed_->hide();
    col->addWidget(failed_);
    ahead_ = new QLabel(this);
    ahead_->setObjectName(QStringLiteral("backupAheadOfClock"));
    ahead_->setWordWrap(true);
    ahead_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    ahead_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px;").arg(css(AppTheme::amber())));
    ahead_->hide();
    col->addWidget(ahead_);

    auto* actions = new QHBoxLayout;
    auto* now = button(QStringLiteral("Back up now"), nullptr, this);
    auto* restore = button(QStringLiteral("Restore from backup…"), "outlined", this);
    actions->addWidget(now);
    actions->addWidget(restore);
    actions->addStretch();
    col->addLayout(actions);

    // The folder picker, backup picker and confirmation are held as callables that the actions
    // call only through these members. An empty path from the folder dialog means it was cancelled
    // and nothing was chosen.
    pickFolder_ = [](QWidget* p, const QString& current) -> std::optional<QString> {
        const QString dir =
            QFileDialog::getExistingDirectory(p, QStringLiteral("Backup folder"), current);
        if (dir.isEmpty()) return std::nullopt;
        return dir;
    };
    pickBackup_ = [](QWidget* p, const QList<BackupFile>& backups) -> std::optional<QString> {
        // The dialog gets this shop's identity so it can put other shops' backups in their own
        // group.
        RestoreBackupDialog dialog(backups, ownIdentity(), p);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.chosen();
    };
    confirm_ = confirmRestore;

    // Each action runs through guarded, with this card as its context.
    connect(choose, &QPushButton::clicked, this, guarded(this, [this] { chooseFolder(); }));
    connect(now, &QPushButton::clicked, this, guarded(this, [this] { backUpNow(); }));
    connect(restore, &QPushButton::clicked, this, guarded(this, [this] { restoreFromBackup(); }));
    refresh();
}

// The last good backup and the last failure apart: a failure must not hide when the data was
// last saved.
void BackupCard::refresh() {
    folder_->setText(QDir::toNativeSeparators(BackupService::folder()));
    // The last good backup and the last failure are looked up for this shop's identity.
    const LastBackup last = BackupService::lastBackup(ownIdentity());
    if (last.goodAtMs) {
        showResult(last_, true,
                   QStringLiteral("Last good backup %1: %2").arg(when(*last.goodAtMs), last.goodMessage));
    } else {
        last_->setText(QStringLiteral("No backup yet."));
        last_->setStyleSheet(
            QStringLiteral("color: %1; font-size: 13px;").arg(css(AppTheme::mutedText())));
    }
    // The failure text is set only when a failure is recorded; otherwise the label is hidden, so
    // older text never shows.
    if (last.failedAtMs)
        showResult(failed_, false,
                   QStringLiteral("Last attempt %1 failed: %2")
                       .arg(when(*last.failedAtMs), last.failedMessage));
    failed_->setVisible(last.failedAtMs.has_value());
    // Until the file is moved away or the clock put right, backups only pile up.
    const bool ahead = !last.aheadOfClock.isEmpty() && QFileInfo::exists(last.aheadOfClock);
    // The warning shows only when a path is recorded and that file still exists.
    if (ahead) ahead_->setText(BackupService::aheadOfClockWords(last.aheadOfClock));
    ahead_->setVisible(ahead);
}

void BackupCard::chooseFolder() {
    // A cancelled picker returns nothing and leaves the folder unchanged.
    const auto dir = pickFolder_(this, BackupService::folder());
    if (!dir) return;
    BackupService::setFolder(*dir);
    refresh();
}

void BackupCard::backUpNow() {
    // The path and folder are read before the work and captured by value. Only result is shared by
    // reference, and it is read only after runBusyWork has returned.
    const QString dbPath = DatabaseHelper::instance().path();
    const QString folder = BackupService::folder();
    BackupResult result;
    runBusyWork(this, QStringLiteral("Backing up…"),
                [dbPath, folder, &result](const BusyProgress& progress) {
                    result = BackupService(dbPath).backup(folder, progress);
                });
    // Refreshing first puts the new good or failed line on the card. A failure's snackbar stays up
    // for the longer import-failure time.
    refresh();
    showSnack(this, result.message, result.ok ? SnackKind::Success : SnackKind::Error,
              result.ok ? kSnackDefaultMs : kSnackImportFailureMs);
}

void BackupCard::restoreFromBackup() {
    const QString folder = BackupService::folder();
    DatabaseHelper* store = &DatabaseHelper::instance();
    const std::int32_t own = ownIdentity();
    QList<BackupFile> backups;
    runBusyWork(this, QStringLiteral("Reading backups…"),
                [folder, &backups] { backups = BackupService::list(folder, true); });
    // When nothing is listed, the action ends here with a warning that names the folder.
    if (backups.isEmpty()) {
        showSnack(this, QStringLiteral("No backups in %1").arg(QDir::toNativeSeparators(folder)),
                  SnackKind::Warning);
        return;
    }
    const auto file = pickBackup_(this, backups);
    if (!file) return;
    // otherShop stays empty unless the chosen file belongs to another shop. In that case it holds
    // that shop's name, or "a shop" when the backup carries no name, and the confirmation names
    // it.
    QString otherShop;
    for (const BackupFile& f : backups)
        if (f.path == *file && isOtherShop(f, own))
            otherShop = f.shopName.isEmpty() ? QStringLiteral("a shop") : f.shopName;
    if (!confirm_(this, QFileInfo(*file).fileName(), otherShop)) return;

    const QString dbPath = store->path();
    // allowOther follows from otherShop, so another shop's backup is restored only after the
    // confirmation has named it as such.
    const bool allowOther = !otherShop.isEmpty();
    BackupResult result;
    runBusyWork(this, QStringLiteral("Restoring…"),
                [dbPath, store, file = *file, folder, allowOther, &result](const BusyProgress& p) {
                    result = BackupService(dbPath, store).restore(file, folder, allowOther, p);
                });
    // On failure the card stays and reports the error, and nothing after this runs.
    if (!result.ok) {
        showSnack(this, result.message, SnackKind::Error, kSnackImportFailureMs);
        return;
    }
    // This window's own change: its watcher need not report it again.
    replacedSinceLastLook(*store);
    // Every screen holds copies of the old data, and the accounts may differ: start again
    // from the sign-in screen over the restored data.
    QWidget* window = this->window();
    // The window is taken before signOut, and the success snackbar is placed on it rather than on
    // this card.
    showSnack(window, result.message, SnackKind::Success, kSnackImportFailureMs);
    signOut(this);
}

bool confirmRestore(QWidget* parent, const QString& fileName, const QString& otherShop) {
    QDialog box(parent);
    box.setWindowTitle(QStringLiteral("Restore from backup?"));
    auto* col = new QVBoxLayout(&box);
    col->setContentsMargins(20, 18, 20, 16);
    col->setSpacing(14);
    QString text = QStringLiteral("All current data will be replaced by %1. The current data is "
                                  "saved as a backup first, and everyone is signed out.")
                       .arg(fileName);
    // For another shop's backup, a warning sentence goes before the usual text, e.g. "x.db is a
    // backup of another shop's database (Corner Shop), not of this one. All current data…".
    if (!otherShop.isEmpty())
        text = QStringLiteral("%1 is a backup of another shop's database (%2), not of this one. ")
                   .arg(fileName, otherShop) +
               text;
    auto* message = makeLabel(text, nullptr, &box);
    message->setObjectName(QStringLiteral("confirmText"));
    message->setWordWrap(true);
    message->setMinimumWidth(380);
    col->addWidget(message);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = button(QStringLiteral("Cancel"), "outlined", &box);
    auto* go = button(QStringLiteral("Restore"), nullptr, &box);
    row->addWidget(cancel);
    row->addWidget(go);
    col->addLayout(row);
    // Cancel is the default button, so pressing Enter cancels rather than restores.
    cancel->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, &box, guarded(&box, [&box] { box.reject(); }));
    QObject::connect(go, &QPushButton::clicked, &box, guarded(&box, [&box] { box.accept(); }));
    // True only when Restore was pressed; closing the dialog any other way counts as a refusal.
    return box.exec() == QDialog::Accepted;
}

RestoreBackupDialog::RestoreBackupDialog(const QList<BackupFile>& backups, std::int32_t own,
                                         QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("Restore from backup"));
    setMinimumWidth(560);
    auto* col = new QVBoxLayout(this);
    col->addWidget(makeLabel(
        QStringLiteral("Choose the backup to restore. It is checked before anything changes."),
        "muted", this));
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("backupList"));
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole entries: a cut mark ("replaced by a re…") says nothing.
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideNone);
    list_->setSpacing(2);
    model_ = new QStandardItemModel(this);
    // Builds one row: the backup line, then the shop's name on a second line for other shops'
    // backups, then any mark in its colour. The path is stored under UserRole for accept to
    // return.
    auto add = [this](const BackupFile& f, bool other) {
        QString text = backupLine(f);
        if (other)
            text += QStringLiteral("\n") +
                    (f.shopName.isEmpty() ? QStringLiteral("Shop unknown") : f.shopName);
        const auto [mark, colour] = backupMark(f);
        if (!mark.isEmpty()) text += QStringLiteral("\n") + mark;
        auto* item = new QStandardItem(text);
        item->setData(f.path, Qt::UserRole);
        item->setToolTip(QDir::toNativeSeparators(f.path));
        if (!mark.isEmpty()) item->setForeground(colour);
        // A file that cannot be used cannot be chosen.
        if (!f.problem.isEmpty()) item->setFlags(Qt::NoItemFlags);
        model_->appendRow(item);
    };
    // This shop's regular backups first, by the time they were taken; what restores kept
    // (the data they replaced, damaged files) and other shops' backups apart.
    QList<BackupFile> regular;
    QList<BackupFile> kept;
    QList<BackupFile> others;
    // Another shop's backup goes into others even when a restore kept it, because that check comes
    // first.
    for (const BackupFile& f : backups) {
        if (isOtherShop(f, own))
            others << f;
        else if (f.beforeRestore || f.damagedCopy)
            kept << f;
        else
            regular << f;
    }
    // stable_sort keeps the listed order for backups that takenLater ranks equal.
    for (QList<BackupFile>* group : {&regular, &kept, &others})
        std::stable_sort(group->begin(), group->end(), takenLater);
    // Group headings are rows that cannot be selected or chosen.
    auto heading = [this](const QString& text) {
        auto* item = new QStandardItem(text);
        item->setFlags(Qt::NoItemFlags);
        item->setForeground(AppTheme::mutedText());
        model_->appendRow(item);
    };
    for (const BackupFile& f : regular) add(f, false);
    // Counted before any heading is added, so every row from here on is a kept copy, a heading or
    // another shop's backup.
    const int regularRows = model_->rowCount();
    if (!kept.isEmpty()) {
        heading(QStringLiteral("KEPT BY RESTORES"));
        for (const BackupFile& f : kept) add(f, false);
    }
    if (!others.isEmpty()) {
        heading(QStringLiteral("OTHER SHOPS' BACKUPS"));
        for (const BackupFile& f : others) add(f, true);
    }
    list_->setModel(model_);
    // Offered first: the newest regular backup that can be used, never a copy a restore kept.
    for (int row = 0; row < regularRows; ++row) {
        // When no regular backup is usable, nothing is selected, and pressing Restore asks for a
        // choice.
        if (model_->item(row)->isEnabled()) {
            list_->setCurrentIndex(model_->index(row, 0));
            break;
        }
    }
    col->addWidget(list_, 1);
    error_ = makeLabel(QString(), "error", this);
    error_->hide();
    col->addWidget(error_);
    // Cancel, then the action, as in every other dialog.
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = button(QStringLiteral("Cancel"), "outlined", this);
    auto* restore = button(QStringLiteral("Restore"), nullptr, this);
    row->addWidget(cancel);
    row->addWidget(restore);
    col->addLayout(row);
    connect(restore, &QPushButton::clicked, this, guarded(this, [this] { accept(); }));
    connect(cancel, &QPushButton::clicked, this, guarded(this, [this] { reject(); }));
    // Activating a row, by double-click or Enter, goes through the same checks in accept as the
    // Restore button.
    connect(list_, &QListView::activated, this, guarded(this, [this] { accept(); }));
}

void RestoreBackupDialog::accept() {
    const QModelIndex current = list_->currentIndex();
    // An empty selection or a disabled row, such as a heading or a file with a problem, keeps the
    // dialog open with a message.
    if (!current.isValid() || !(current.flags() & Qt::ItemIsEnabled)) {
        error_->setText(QStringLiteral("Choose a backup"));
        error_->show();
        return;
    }
    // The chosen path is the one add stored under UserRole.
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

// With no preferences store, or no check recorded, the card says it has not been checked.
// Otherwise the stored time, outcome and text fill the line in green or red.
void JournalCard::refresh() {
    const auto& prefs = platform().preferences;
    const QVariant at = prefs ? prefs->value(kLastAtKey) : QVariant();
    if (!at.isValid()) {
        last_->setText(QStringLiteral("Not checked yet."));
        last_->setStyleSheet(
            QStringLiteral("color: %1; font-size: 13px;").arg(css(AppTheme::mutedText())));
        return;
    }
    showResult(last_, prefs->value(kLastOkKey).toBool(),
               QStringLiteral("Checked %1: %2")
                   .arg(when(at.toLongLong()), prefs->value(kLastTextKey).toString()));
}

void JournalCard::checkNow() {
    const QString dbPath = DatabaseHelper::instance().path();
    JournalReport report;
    // The check reads the database file at dbPath. Its report is kept only when there are
    // preferences; without them the card still says "Not checked yet." after a check, and only the
    // snackbar gives the result.
    runBusyWork(this, QStringLiteral("Checking the sales journal…"),
                [dbPath, &report](const BusyProgress& progress) {
                    report = checkSalesJournalFile(dbPath, progress);
                });
    if (const auto& prefs = platform().preferences) {
        prefs->setValue(kLastAtKey, QVariant::fromValue<qint64>(clockNowMs()));
        prefs->setValue(kLastOkKey, report.intact());
        prefs->setValue(kLastTextKey, report.text());
    }
    refresh();
    showSnack(this, report.summary(), report.intact() ? SnackKind::Success : SnackKind::Error,
              report.intact() ? kSnackDefaultMs : kSnackImportFailureMs);
}

}  // namespace kestrava
