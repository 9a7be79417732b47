/*
 * Answers each SyncUi request with a desktop dialog, a file read or busy work, all on behalf of
 * the screen that started the sync. The screen is held through a QPointer; fileReady and
 * keyKeptForThisRunOnly skip their dialogs once it has gone. Picking goes through the platform's
 * file picker and yields nothing when none is registered. A picked file comes back either whole or
 * as an open device to stream. In both cases, a file that cannot be opened, or one that names the
 * open store database, becomes empty input rather than an error.
 */
#include "app/ui/dialogs/sync_dialogs.h"

#include "app/db/database_files.h"

#include "app/platform/platform.h"
#include "app/ui/guard.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace kestrava {

// Runs modally and reads the field only after exec returns Accepted. An empty entry is still
// returned, as an empty string. The widgets belong to the stack dialog and go with it on return.
std::optional<QString> askSyncPassphrase(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName("syncPassphraseDialog");
    dialog.setWindowTitle(QStringLiteral("Enter sync passphrase"));
    dialog.setModal(true);
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QStringLiteral("Enter sync passphrase"), &dialog);
    title->setStyleSheet("font-size: 16px; font-weight: 600;");
    layout->addWidget(title);
    auto* field = new QLineEdit(&dialog);
    field->setObjectName("passphraseField");
    field->setPlaceholderText(QStringLiteral("Shared sync passphrase"));
    field->setAccessibleName(QStringLiteral("Shared sync passphrase"));
    // Password echo keeps the passphrase hidden while it is typed.
    field->setEchoMode(QLineEdit::Password);
    field->setMinimumWidth(320);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(&dialog);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto* ok = buttons->addButton(QStringLiteral("Continue"), QDialogButtonBox::AcceptRole);
    // With Continue as the default button, Enter in the field submits the passphrase.
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return field->text();
}

// Blocks until OK, Open folder or the close button ends it. Nothing is returned, since the file is
// already saved either way.
void showFileReadyDialog(QWidget* parent, const QString& fileName, const QString& folder) {
    QDialog dialog(parent);
    dialog.setObjectName("fileReadyDialog");
    dialog.setWindowTitle(QStringLiteral("File ready to send"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* title = new QLabel(QStringLiteral("File ready to send"), &dialog);
    title->setStyleSheet("font-size: 16px; font-weight: 600;");
    layout->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Saved as \"") + fileName +
                                QStringLiteral("\" in your Documents\\Kestrava Sync folder.\n\n"
                                               "Open WhatsApp Desktop and attach that file to send it."),
                            &dialog);
    text->setObjectName("fileReadyText");
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setMinimumWidth(380);
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(&dialog);
    auto* open = buttons->addButton(QStringLiteral("Open folder"), QDialogButtonBox::ActionRole);
    auto* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // folder is copied into the lambda, while dialog is captured by reference. The reference holds
    // because the lambda can only run while exec keeps the dialog alive. The platform's file
    // manager is preferred, with the desktop's handler for a local file URL as the fallback.
    QObject::connect(open, &QPushButton::clicked, &dialog, [&dialog, folder] {
        // Started without waiting for it.
        if (const auto& files = platform().fileManager) files->openFolder(folder);
        else QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
        dialog.accept();
    });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog.exec();
}

std::optional<QString> DesktopSyncUi::askPassphrase() { return askSyncPassphrase(screen_); }

// Returns none only when no picker is registered or the user cancels. Every other failure gives an
// empty array, so the caller can tell a cancel from a bad file.
std::optional<QByteArray> DesktopSyncUi::pickFile() {
    const auto& picker = platform().filePicker;
    if (!picker) return std::nullopt;
    const auto path = picker->pickFile(QStringLiteral("Pick the sync file"),
                                       {QStringLiteral("Sync files (*.ksv)"), QStringLiteral("All files (*)")});
    if (!path) return std::nullopt;
    // An unreadable file reads as empty and is then reported as a file that cannot be read; so
    // does the database itself, which is never opened but through SQLite.
    if (db::namesOpenStoreFile(*path)) return QByteArray();
    QFile file(*path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// Uses the same picker and filters as pickFile, but hands the open QFile to the caller, through
// the unique_ptr, to read in pieces.
std::unique_ptr<QIODevice> DesktopSyncUi::openPickedFile() {
    // A sales file can hold months of sales: read it from disk a piece at a time.
    const auto& picker = platform().filePicker;
    if (!picker) return nullptr;
    const auto path = picker->pickFile(QStringLiteral("Pick the sync file"),
                                       {QStringLiteral("Sync files (*.ksv)"), QStringLiteral("All files (*)")});
    if (!path) return nullptr;
    auto file = std::make_unique<QFile>(*path);
    // The store check runs first, so the database file is never opened here, even when it is
    // readable.
    if (!db::namesOpenStoreFile(*path) && file->open(QIODevice::ReadOnly)) return file;
    // An unreadable file reads as empty and is then reported as a file that cannot be read.
    auto empty = std::make_unique<QBuffer>();
    empty->open(QIODevice::ReadOnly);
    return empty;
}

void DesktopSyncUi::fileReady(const QString& fileName, const QString& folder) {
    // The file is saved all the same when the screen has gone.
    if (screen_) showFileReadyDialog(screen_, fileName, folder);
}

void DesktopSyncUi::keyKeptForThisRunOnly() {
    if (screen_)
        QMessageBox::information(screen_, QStringLiteral("Sync passphrase"), QString::fromUtf8(kSyncKeyNotKept));
}

// screen_ is passed even when it has gone; runBusyWork then parents its dialog to the active
// window.
void DesktopSyncUi::runBusy(const QString& label, const std::function<void()>& work) {
    runBusyWork(screen_, label, work);
}

void DesktopSyncUi::runBusyWithProgress(const QString& label,
                                        const std::function<void(const Progress&)>& work) {
    // work is captured by reference, which holds because runBusyWork returns only after the worker
    // has finished.
    runBusyWork(screen_, label, [&work](const BusyProgress& progress) { work(progress); });
}

}  // namespace kestrava
