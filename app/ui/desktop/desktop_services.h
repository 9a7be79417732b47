#pragma once

#include "app/platform/platform.h"

#include <functional>

class QPrinter;
class QWidget;

namespace kestrava {

// The desktop implementations of the platform services that need the user interface.
// Dialogs open over the application's active window.

class DesktopFilePicker final : public FilePicker {
public:
    std::optional<QString> pickFile(const QString& title, const QStringList& filters) override;
};

// Opens a folder with explorer.exe on Windows and the desktop's default handler elsewhere.
class DesktopFileManager final : public FileManager {
public:
    bool openFolder(const QString& path) override;
};

// Sharing on a desktop: a file or PDF is saved as a copy where the user chooses (its name
// prefilled) and may then be opened; a picture is also copied to the clipboard so it can be
// pasted into a chat; text goes to the clipboard and may also be saved as a file.
// Each returns true when the user got the item (saved or copied), false when cancelled.
class DesktopShareService final : public ShareService {
public:
    bool shareFile(const QString& path, const QString& mimeType) override;
    bool shareImage(const QString& path) override;
    bool shareText(const QString& text, const QString& subject) override;
    bool sharePdf(const QByteArray& pdf, const QString& fileName) override;
};

// The system print dialog for one page of exactly the given size (no margins). The painter
// handed to `paint` draws in printer device units over the whole page; scale by
// painter.device()->width() / pageMm.width() to draw in millimetres.
class DesktopPrintService final : public PrintService {
public:
    bool printPage(const QSizeF& pageMm, const QString& jobName, const PaintPage& paint) override;

    // Shows the print dialog for `printer`; true when the user confirmed.
    using AskUser = std::function<bool(QPrinter& printer)>;
    // printPage on a given printer, with the dialog step given: the page size, margins and
    // orientation are set again after the dialog, which can replace them with the printer's.
    static bool printPageOn(QPrinter& printer, const QSizeF& pageMm, const QString& jobName,
                            const PaintPage& paint, const AskUser& askUser);
    // The system print dialog, in a plain style; true when the user confirmed.
    static bool askWithSystemDialog(QPrinter& printer);
    // The style sheet the system print dialog gets in place of the application's.
    static QString plainDialogStyleSheet();
};

// Registers the services above in the platform registry (keeps the others).
void registerDesktopServices();

}  // namespace kestrava
