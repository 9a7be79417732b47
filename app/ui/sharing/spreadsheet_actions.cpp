/*
 * Runs the spreadsheet export from a click to a saved file. A button asks its request function at
 * click time, and exportSpreadsheet fixes the timestamp and suggested name. exportSheets then runs
 * the shared steps: the save dialog, the save callback behind the busy dialog, then an error snack
 * or an offer to open the result. A QPointer tracks the anchor because it can be destroyed while
 * the modal dialogs and the busy work run their event loops.
 */
#include "app/ui/sharing/spreadsheet_actions.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/ui/sharing/report_sharing.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

namespace kestrava {

namespace {

// These strings are compared by equality with the dialog's selected filter, so they must stay
// identical to those passed to setNameFilters.
const QString kXlsxFilter = QStringLiteral("Excel workbook (*.xlsx)");
const QString kCsvFilter = QStringLiteral("CSV (*.csv)");

// Falls back to the home folder when no folders service is registered.
QString documentsDir() {
    if (const auto& folders = platform().folders) return folders->documentsDir();
    return QDir::homePath();
}

struct SaveChoice {
    QString path;
    SheetFormat format = SheetFormat::Xlsx;
};

std::optional<SaveChoice> askWhere(QWidget* anchor, const QString& suggestedName) {
    QFileDialog dialog(anchor->window(), QStringLiteral("Export spreadsheet"), documentsDir());
    dialog.setObjectName(QStringLiteral("exportSpreadsheetDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kXlsxFilter, kCsvFilter});
    dialog.selectNameFilter(kXlsxFilter);
    dialog.selectFile(suggestedName);
    // The suffix follows the file type picked in the dialog.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                         dialog.setDefaultSuffix(filter == kCsvFilter ? QStringLiteral("csv")
                                                                      : QStringLiteral("xlsx"));
                     });
    // Set directly to match the xlsx filter selected above, without relying on a filterSelected
    // signal for that first choice.
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    // A cancelled dialog or an empty selection ends the export with no message.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    SaveChoice choice;
    choice.path = dialog.selectedFiles().first();
    // An explicit .csv ending wins. Otherwise CSV is used only when the CSV filter is picked and
    // the name does not end in .xlsx. So "a.csv" under the workbook filter gives Csv, and "a.xlsx"
    // under the CSV filter gives Xlsx.
    const bool csv = choice.path.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive) ||
                     (dialog.selectedNameFilter() == kCsvFilter &&
                      !choice.path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive));
    choice.format = csv ? SheetFormat::Csv : SheetFormat::Xlsx;
    return choice;
}

// The first file is shown in full, and the rest by file name only, with the regex stripping
// everything through the last '/'. For "/d/a.csv" and "/d/b.csv" the text lists "b.csv".
void offerToOpen(QWidget* anchor, const QStringList& written) {
    const QString first = written.value(0);
    QString text = QStringLiteral("Saved %1.").arg(QDir::toNativeSeparators(first));
    if (written.size() > 1)
        text +=
            QStringLiteral("\nThe other tables are beside it: %1.")
                .arg(QStringList(written.mid(1))
                         .replaceInStrings(QRegularExpression(QStringLiteral("^.*/")), QString())
                         .join(QStringLiteral(", ")));
    QMessageBox box(QMessageBox::Question, QStringLiteral("Saved"),
                    text + QStringLiteral("\nOpen it now?"), QMessageBox::Open | QMessageBox::Close,
                    anchor->window());
    box.setObjectName(QStringLiteral("spreadsheetSaved"));
    // Close is the default, so Enter does not launch another program; only the first written file
    // can be opened.
    box.setDefaultButton(QMessageBox::Close);
    if (box.exec() == QMessageBox::Open) QDesktopServices::openUrl(QUrl::fromLocalFile(first));
}

// The flat form, for title bars, has a thin border in the border colour and no minimum height; the
// other form has a 44-pixel minimum and an accent border.
void styleSecondary(QPushButton* button, bool flat) {
    button->setCursor(Qt::PointingHandCursor);
    if (flat) {
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                           " border-radius: 10px; padding: 6px 12px; font-weight: 600; }")
                .arg(pos::cssColour(pos::kAccent), pos::cssColour(pos::kBorder)));
        return;
    }
    button->setMinimumHeight(44);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; font-size: 15px;"
                       " font-weight: 700; border: 1px solid %1; border-radius: 12px; }")
            .arg(pos::cssColour(pos::kAccent)));
}

// `request` is moved into the click handler and called on each click. With `screen` as the
// connection's context, the handler goes away with the screen.
QPushButton* makeButton(QWidget* screen, std::function<ExportRequest()> request, bool flat) {
    auto* button = new QPushButton(QStringLiteral("Export spreadsheet"), screen);
    button->setObjectName(QStringLiteral("exportSpreadsheet"));
    styleSecondary(button, flat);
    QObject::connect(button, &QPushButton::clicked, screen,
                     guarded(screen, [screen, request = std::move(request)] {
                         exportSpreadsheet(screen, request());
                     }));
    return button;
}

}  // namespace

void exportSpreadsheet(QWidget* anchor, const ExportRequest& request) {
    // The time is taken once, before the dialog. It goes by value into the save lambda with a copy
    // of the request, because that lambda runs in the busy work.
    const std::int64_t now = clockNowMs();
    exportSheets(anchor, exportFileName(request, SheetFormat::Xlsx, todayByClock()),
                 [request, now](SheetFormat format, const QString& path) {
                     return saveExport(DatabaseHelper::instance(), request, format, path, now);
                 });
}

void exportSheets(QWidget* anchor, const QString& suggestedName,
                  const std::function<QStringList(SheetFormat, const QString&)>& save) {
    // `self` turns null if the anchor is destroyed during the dialog or the build, and every later
    // use of the anchor checks it first.
    QPointer<QWidget> self(anchor);
    const auto choice = askWhere(anchor, suggestedName);
    if (!choice || !self) return;
    QStringList written;
    try {
        // The choice is copied into the worker lambda by value; only `written` is captured by
        // reference, to carry the result back.
        const SaveChoice c = *choice;
        runBusyWork(anchor, QStringLiteral("Building the spreadsheet\u2026"),
                    [&written, c, save] { written = save(c.format, c.path); });
    } catch (const std::exception& e) {
        if (self)
            showSnack(self,
                      QStringLiteral("Could not save the spreadsheet: %1")
                          .arg(QString::fromUtf8(e.what())),
                      SnackKind::Error);
        return;
    }
    if (self) offerToOpen(self, written);
}

QPushButton* makeExportSpreadsheetButton(QWidget* screen, std::function<ExportRequest()> request) {
    return makeButton(screen, std::move(request), false);
}

QPushButton* makeExportSpreadsheetTitleButton(QWidget* screen,
                                              std::function<ExportRequest()> request) {
    return makeButton(screen, std::move(request), true);
}

// Covers the first day of today's month up to today, both by the platform clock; on the first of a
// month both bounds are the same day.
ExportRequest expensesOfThisMonth() {
    ExportRequest r;
    r.kind = ExportKind::Expenses;
    const QDate today = todayByClock();
    r.range = daysRange(QDate(today.year(), today.month(), 1), today);
    return r;
}

}  // namespace kestrava
