/*
 * Writes export tables into an XLSX workbook through libxlsxwriter, using a hidden part file
 * beside the target that is renamed onto it only when finish succeeds. XlsxSink is used in order:
 * the constructor, then beginSheet, addRow for each row and endSheet for each table, then finish.
 * Dropping it without finish deletes the part file. Each sheet tracks a width per column from its
 * header and written cells, and applies the widths at endSheet. removeUnfinishedWorkbooks clears
 * part files left by exports whose process is gone, using the process id in the file name.
 */
#include "app/services/sheets/xlsx_writer.h"

#include <xlsxwriter.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

#ifndef Q_OS_WIN
#include <cerrno>
#include <signal.h>
#include <unistd.h>
#endif

namespace kestrava {

namespace {

// Longer text is cut to this many characters before writing.
constexpr int kMaxCellText = 32767;  // what a workbook cell holds
// Column widths in characters: each starts at least at kMinWidth and grows with its contents up to
// kMaxWidth.
constexpr int kMinWidth = 8;
constexpr int kMaxWidth = 60;

// Every error names the target path, not the part file.
std::runtime_error failure(const QString& path, const QString& why) {
    return std::runtime_error(QStringLiteral("Could not write %1: %2")
                                  .arg(QDir::toNativeSeparators(path), why)
                                  .toStdString());
}

// Whether the process that named a part file is gone. Unknown (no process id in the name, or no
// way to ask): when the file has not been touched for an hour.
bool partOwnerGone(const QString& name, const QFileInfo& info) {
    // Group 1 is the process id that the constructor puts into the name.
    static const QRegularExpression withPid(QStringLiteral(R"(\.(\d+)-[A-Za-z0-9]{6}\.part$)"));
#ifndef Q_OS_WIN
    if (const auto m = withPid.match(name); m.hasMatch()) {
        const auto id = static_cast<pid_t>(m.captured(1).toLongLong());
        // This process's own part file may belong to an export still in progress.
        if (id == ::getpid()) return false;
        // kill with signal 0 only probes; ESRCH means no such process. Any other failure, such as
        // no permission, counts as the owner being alive.
        if (id > 0) return ::kill(id, 0) != 0 && errno == ESRCH;
    }
#endif
    // Falls back to age: untouched for over 3,600,000 ms, one hour.
    return info.lastModified().msecsTo(QDateTime::currentDateTime()) > 3'600'000;
}

}  // namespace

void removeUnfinishedWorkbooks(const QString& folder) {
    // This version's part files, and an older version's (".NAME.xlsx.XXXXXX.part").
    static const QRegularExpression part(
        QStringLiteral(R"(^\..+\.(\d+-[A-Za-z0-9]{6}|xlsx\.[A-Za-z0-9]{6})\.part$)"));
    const QDir dir(folder);
    // The glob lists the candidates; the pattern then leaves files with other names untouched.
    for (const QString& name : dir.entryList({QStringLiteral(".*.part")}, QDir::Files | QDir::Hidden)) {
        const QFileInfo info(dir.filePath(name));
        if (part.match(name).hasMatch() && partOwnerGone(name, info)) QFile::remove(info.filePath());
    }
}

// Replaces each character a sheet name may not hold with an underscore and cuts the result to 31
// characters.
QString xlsxSheetName(const QString& name) {
    QString out;
    for (const QChar c : name) out += QStringLiteral("[]:*?/\\").contains(c) ? QLatin1Char('_') : c;
    return out.left(31);
}

XlsxSink::XlsxSink(QString path) : path_(std::move(path)) {
    refuseUnlessRegularFile(path_);
    // A unique name beside the target, so the final move stays on one file system; the process
    // id lets the next export tell a killed export's file from one still being written.
    {
        // The braces close the QTemporaryFile right after it is created; with autoRemove off, the
        // file stays on disk under its unique name.
        QTemporaryFile part(QFileInfo(path_).absoluteDir().filePath(
            QStringLiteral(".%1.%2-XXXXXX.part")
                .arg(QFileInfo(path_).fileName())
                .arg(QCoreApplication::applicationPid())));
        part.setAutoRemove(false);
        if (!part.open()) throw failure(path_, part.errorString());
        partPath_ = part.fileName();
    }
    // options.tmpdir points into the bytes of the tmpDir_ member.
    tmpDir_ = QFile::encodeName(QDir::tempPath());
    lxw_workbook_options options{};
    // constant_memory makes libxlsxwriter flush each row once the next one begins, so rows must be
    // written in increasing order, as beginSheet and addRow do.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = tmpDir_.data();
    options.use_zip64 = LXW_TRUE;
    const QByteArray file = QFile::encodeName(partPath_);
    book_ = workbook_new_opt(file.constData(), &options);
    // The destructor does not run when the constructor throws, so the part file is removed here.
    if (!book_) {
        QFile::remove(partPath_);
        throw failure(path_, QStringLiteral("the workbook could not be started"));
    }
    // Formats are created once per workbook and shared by every sheet.
    header_ = workbook_add_format(book_);
    format_set_bold(header_);
    money_ = workbook_add_format(book_);
    format_set_num_format(money_, "#,##0.00");
    dateTime_ = workbook_add_format(book_);
    format_set_num_format(dateTime_, "yyyy-mm-dd hh:mm:ss");
    date_ = workbook_add_format(book_);
    format_set_num_format(date_, "yyyy-mm-dd");
}

XlsxSink::~XlsxSink() {
    if (book_) {
        workbook_close(book_);  // unfinished: frees it; the part file goes below
        book_ = nullptr;
    }
    // After finish, partPath_ is empty, so the renamed workbook is kept; otherwise the unfinished
    // part is deleted.
    if (!partPath_.isEmpty()) QFile::remove(partPath_);
}

// Turns a libxlsxwriter error code into an exception that names the step.
void XlsxSink::check(int error, const char* what) const {
    if (error != LXW_NO_ERROR)
        throw failure(path_, QStringLiteral("%1 (%2)").arg(
                                 QLatin1String(what),
                                 QLatin1String(lxw_strerror(static_cast<lxw_error>(error)))));
}

void XlsxSink::beginSheet(const QString& name, const QList<SheetColumn>& columns) {
    const QByteArray sheetName = xlsxSheetName(name).toUtf8();
    sheet_ = workbook_add_worksheet(book_, sheetName.constData());
    if (!sheet_) throw failure(path_, QStringLiteral("the sheet could not be added"));
    columns_ = columns;
    // widths_ is reset for each sheet; fitColumns applies it at endSheet.
    widths_.assign(static_cast<std::size_t>(columns.size()), kMinWidth);
    row_ = 0;
    for (qsizetype c = 0; c < columns.size(); ++c) {
        const QByteArray text = columns[c].header.toUtf8();
        check(
            worksheet_write_string(sheet_, 0, static_cast<lxw_col_t>(c), text.constData(), header_),
            "header");
        // A header of 20 characters starts its column at 22.
        widths_[static_cast<std::size_t>(c)] =
            std::max(kMinWidth, static_cast<int>(columns[c].header.size()) + 2);
    }
    // Keeps the header row in view while scrolling.
    worksheet_freeze_panes(sheet_, 1, 0);
    row_ = 1;
}

void XlsxSink::addRow(const SheetRow& row) {
    for (qsizetype c = 0; c < columns_.size(); ++c) {
        // A row shorter than the headers leaves its last cells blank; cells past the last column
        // are ignored.
        if (static_cast<std::size_t>(c) >= row.size()) break;
        const SheetCell& cell = row[static_cast<std::size_t>(c)];
        const auto col = static_cast<lxw_col_t>(c);
        const CellKind kind = columns_[c].kind;
        int shown = 0;
        // Blank cells write nothing and leave the width unchanged.
        if (std::holds_alternative<std::monostate>(cell)) continue;
        if (const auto* text = std::get_if<QString>(&cell)) {
            const QByteArray bytes = text->left(kMaxCellText).toUtf8();
            check(worksheet_write_string(sheet_, row_, col, bytes.constData(), nullptr), "text");
            // The longest line counts; a cell with line breaks shows them.
            for (const auto& line : text->split(QLatin1Char('\n')))
                shown = std::max(shown, static_cast<int>(line.size()));
        } else if (kind == CellKind::DateTime || kind == CellKind::Date) {
            // clock_ turns milliseconds into local date and time parts.
            const LocalStamp t = clock_.at(std::get<std::int64_t>(cell));
            lxw_datetime when{t.year, t.month,  t.day,
                              t.hour, t.minute, static_cast<double>(t.second) + t.msec / 1000.0};
            // A Date column drops the time of day.
            if (kind == CellKind::Date) when.hour = when.min = 0, when.sec = 0;
            check(worksheet_write_datetime(sheet_, row_, col, &when,
                                           kind == CellKind::Date ? date_ : dateTime_),
                  "date");
            // Lengths of the two formats' output, yyyy-mm-dd and yyyy-mm-dd hh:mm:ss.
            shown = kind == CellKind::Date ? 10 : 19;
        } else if (kind == CellKind::YesNo) {
            // A YesNo cell may hold a bool or an integer, where nonzero means yes.
            const bool yes = std::holds_alternative<bool>(cell) ? std::get<bool>(cell)
                                                                : std::get<std::int64_t>(cell) != 0;
            check(worksheet_write_string(sheet_, row_, col, yes ? "Yes" : "No", nullptr), "text");
            shown = 3;
        } else {
            double value = std::holds_alternative<double>(cell)
                               ? std::get<double>(cell)
                               : static_cast<double>(std::get<std::int64_t>(cell));
            if (kind == CellKind::Money) {
                // Money is rounded to cents by moneyAtCents; an amount it gives nothing for is
                // left blank.
                const auto cents = moneyAtCents(value);
                if (!cents) continue;  // never a non-finite amount
                value = *cents;
            } else if (!std::isfinite(value)) {
                continue;
            }
            check(worksheet_write_number(
                      sheet_, row_, col, value,
                      (kind == CellKind::Money || kind == CellKind::Price) ? money_ : nullptr),
                  "number");
            // Width is the printed number plus one: 1234.5 as money prints 1234.50, 7 characters,
            // so 8, and with the margin below the column becomes at least 10.
            shown = static_cast<int>(
                QString::number(value, 'f', kind == CellKind::Integer ? 0 : 2).size() + 1);
        }
        int& width = widths_[static_cast<std::size_t>(c)];
        width = std::min(kMaxWidth, std::max(width, shown + 2));
    }
    ++row_;
}

void XlsxSink::fitColumns() {
    for (std::size_t c = 0; c < widths_.size(); ++c)
        check(worksheet_set_column(sheet_, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                   widths_[c], nullptr),
              "column width");
}

void XlsxSink::endSheet() {
    fitColumns();
}

void XlsxSink::finish() {
    // book_ is cleared before closing, so a failed close is not closed again by the destructor,
    // which then removes the part file.
    lxw_workbook* book = book_;
    book_ = nullptr;
    check(workbook_close(book), "closing the workbook");
    std::error_code ec;
    std::filesystem::rename(QFile::encodeName(partPath_).constData(),
                            QFile::encodeName(path_).constData(), ec);
    // If the rename fails, partPath_ is still set, so the destructor deletes the part file.
    if (ec) throw failure(path_, QString::fromStdString(ec.message()));
    // Cleared only after the rename succeeds, so the destructor leaves the finished file alone.
    partPath_.clear();
}

}  // namespace kestrava
