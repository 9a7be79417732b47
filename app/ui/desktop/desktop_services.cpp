/*
 * Provides the desktop versions of the file picker, folder opener, sharing and printing services,
 * and registers all four in the platform registry. Every file, PDF and "save as file" share goes
 * through saveCopy. It asks for a path under the documents folder, writes it with writeAll, then
 * either warns of a failure or offers to open the file. Printing goes through printPageOn, which
 * sets the exact page and asks the user. It then sets the page again, because the dialog may
 * change it, and lets the caller paint.
 */
#include "app/ui/desktop/desktop_services.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUrl>

namespace kestrava {

namespace {

// The active window, or nullptr when none is active; dialogs then open without a parent.
QWidget* dialogParent() { return QApplication::activeWindow(); }

// The platform's documents folder when a folder service is registered, else the user's home.
QString documentsDir() {
    if (const auto& folders = platform().folders) return folders->documentsDir();
    return QDir::homePath();
}

// Asks where to save `fileName`; empty when cancelled.
QString askSavePath(const QString& fileName, const QString& filter) {
    // Only the last part of `fileName` is kept, so a full path is suggested as that name inside
    // the documents folder.
    const QString suggested = QDir(documentsDir()).filePath(QFileInfo(fileName).fileName());
    return QFileDialog::getSaveFileName(dialogParent(), QStringLiteral("Save a copy"), suggested,
                                        filter);
}

// QSaveFile writes beside the target and replaces it only on commit, so any failed step leaves an
// existing file as it was.
bool writeAll(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Documents of the shop's books: readable by this user only.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return false;
    // A short write counts as a failure.
    if (file.write(bytes) != bytes.size()) return false;
    return file.commit();
}

void offerToOpen(const QString& path) {
    const auto answer = QMessageBox::question(
        dialogParent(), QStringLiteral("Saved"),
        QStringLiteral("Saved %1.\nOpen it now?").arg(QDir::toNativeSeparators(path)),
        QMessageBox::Open | QMessageBox::Close, QMessageBox::Close);
    if (answer == QMessageBox::Open) QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void reportSaveFailure(const QString& path) {
    QMessageBox::warning(dialogParent(), QStringLiteral("Not saved"),
                         QStringLiteral("Could not write %1.").arg(QDir::toNativeSeparators(path)));
}

// False both when the user cancels and when writing fails, after warning about the failure.
bool saveCopy(const QByteArray& bytes, const QString& fileName, const QString& filter) {
    const QString target = askSavePath(fileName, filter);
    if (target.isEmpty()) return false;
    if (!writeAll(target, bytes)) {
        reportSaveFailure(target);
        return false;
    }
    offerToOpen(target);
    return true;
}

// `ok` must point to a bool; it tells an unreadable file from an empty one.
QByteArray readAll(const QString& path, bool* ok) {
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    return *ok ? file.readAll() : QByteArray();
}

}  // namespace

std::optional<QString> DesktopFilePicker::pickFile(const QString& title, const QStringList& filters) {
    // ";;" separates filters in a Qt file dialog; an empty path means cancelled.
    const QString path = QFileDialog::getOpenFileName(dialogParent(), title, documentsDir(),
                                                      filters.join(QStringLiteral(";;")));
    if (path.isEmpty()) return std::nullopt;
    return path;
}

bool DesktopFileManager::openFolder(const QString& path) {
    // The folder is created first, so asking to open one that does not exist yet still opens it.
    QDir().mkpath(path);
#ifdef Q_OS_WIN
    // Passed as one argument, never through a shell.
    return QProcess::startDetached(QStringLiteral("explorer.exe"), {QDir::toNativeSeparators(path)});
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

bool DesktopShareService::shareFile(const QString& path, const QString& mimeType) {
    Q_UNUSED(mimeType);
    bool ok = false;
    const QByteArray bytes = readAll(path, &ok);
    if (!ok) return false;
    return saveCopy(bytes, QFileInfo(path).fileName(), QString());
}

// False only when the picture cannot be loaded or its file cannot be read; once it is on the
// clipboard, a cancelled or failed save still returns true.
bool DesktopShareService::shareImage(const QString& path) {
    const QImage image(path);
    if (image.isNull()) return false;
    QApplication::clipboard()->setImage(image);
    bool ok = false;
    const QByteArray bytes = readAll(path, &ok);
    if (!ok) return false;
    // Say where the picture went before anything else: it is ready to paste into the chat.
    const auto answer = QMessageBox::question(
        dialogParent(), QStringLiteral("Picture copied"),
        QStringLiteral("The receipt picture is on the clipboard, ready to paste into the chat.\n"
                       "Also save it as a file?"),
        QMessageBox::Save | QMessageBox::Close, QMessageBox::Close);
    if (answer != QMessageBox::Save) return true;
    const QString target = askSavePath(QFileInfo(path).fileName(), QStringLiteral("Images (*.png)"));
    // The picture is already on the clipboard, so cancelling the save still shares it.
    if (target.isEmpty()) return true;
    if (!writeAll(target, bytes)) {
        reportSaveFailure(target);
        return true;
    }
    offerToOpen(target);
    return true;
}

// Always true: the text is on the clipboard whatever is answered, and the result of the save is
// not used.
bool DesktopShareService::shareText(const QString& text, const QString& subject) {
    QApplication::clipboard()->setText(text);
    const auto answer = QMessageBox::question(
        dialogParent(), subject.isEmpty() ? QStringLiteral("Share") : subject,
        QStringLiteral("The text is on the clipboard, ready to paste.\nAlso save it as a file?"),
        QMessageBox::Save | QMessageBox::Close, QMessageBox::Close);
    if (answer == QMessageBox::Save) {
        QString name = subject.isEmpty() ? QStringLiteral("Kestrava") : subject;
        // Only the characters a file name can always hold.
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9 _.-]")), QStringLiteral("_"));
        saveCopy(text.toUtf8(), name + QStringLiteral(".txt"), QStringLiteral("Text (*.txt)"));
    }
    return true;
}

bool DesktopShareService::sharePdf(const QByteArray& pdf, const QString& fileName) {
    return saveCopy(pdf, fileName, QStringLiteral("PDF documents (*.pdf)"));
}

namespace {

// The receipt's page on the printer: exactly the page size, no margins, upright.
bool applyReceiptPage(QPrinter& printer, const QSizeF& pageMm, const QString& name) {
    // ExactMatch keeps the given millimetre size instead of snapping it to the nearest standard
    // size.
    const QPageSize size(pageMm, QPageSize::Millimeter, name, QPageSize::ExactMatch);
    printer.setFullPage(true);
    if (printer.setPageLayout(QPageLayout(size, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)))) return true;
    // Some drivers refuse a whole layout but take its parts.
    const bool sized = printer.setPageSize(size);
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    // Only whether the size was taken is reported; orientation and margins are set without a
    // check.
    return sized;
}

}  // namespace

QString DesktopPrintService::plainDialogStyleSheet() {
    // The system dialog was laid out for the platform's own look: undo the app's padded fields
    // and accent-filled buttons so that its combo boxes, paths and buttons read normally.
    return QStringLiteral(
        "QComboBox, QLineEdit, QSpinBox, QDoubleSpinBox { padding: 2px 4px; border-radius: 3px; min-height: 0; }"
        "QPushButton { background: palette(button); color: palette(button-text); border: 1px solid palette(mid);"
        " border-radius: 4px; padding: 4px 14px; min-height: 0; font-weight: normal; }"
        "QPushButton:hover { border-color: palette(highlight); background: palette(button); }"
        "QPushButton:default { border: 2px solid palette(highlight); font-weight: 600; }"
        "QPushButton:disabled { color: palette(mid); }"
        "QToolButton { padding: 2px; }");
}

// The dialog step is skipped when askUser is empty. False on a cancelled dialog, when the painter
// cannot start, or when ending the page fails; the page setup's own result is not checked.
bool DesktopPrintService::printPageOn(QPrinter& printer, const QSizeF& pageMm, const QString& jobName,
                                      const PaintPage& paint, const AskUser& askUser) {
    printer.setDocName(jobName);
    applyReceiptPage(printer, pageMm, jobName);
    if (askUser && !askUser(printer)) return false;
    // The dialog may have put the chosen printer's default page (A4, Letter) in place of the
    // receipt's: set the receipt's page again, on the printer that will print it.
    applyReceiptPage(printer, pageMm, jobName);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    paint(painter, pageMm);
    return painter.end();
}

bool DesktopPrintService::printPage(const QSizeF& pageMm, const QString& jobName,
                                    const PaintPage& paint) {
    // High resolution, so the device units the painter gets are fine enough for small receipt
    // text.
    QPrinter printer(QPrinter::HighResolution);
    return printPageOn(printer, pageMm, jobName, paint, &DesktopPrintService::askWithSystemDialog);
}

bool DesktopPrintService::askWithSystemDialog(QPrinter& printer) {
    QPrintDialog dialog(&printer, dialogParent());
    dialog.setWindowTitle(QStringLiteral("Print"));
    // Replaces the application's style on this dialog only.
    dialog.setStyleSheet(plainDialogStyleSheet());
    return dialog.exec() == QDialog::Accepted;
}

// Each call replaces these four services with new objects; the registry's other entries are left
// alone.
void registerDesktopServices() {
    Platform& p = platform();
    p.filePicker = std::make_shared<DesktopFilePicker>();
    p.fileManager = std::make_shared<DesktopFileManager>();
    p.share = std::make_shared<DesktopShareService>();
    p.print = std::make_shared<DesktopPrintService>();
}

}  // namespace kestrava
