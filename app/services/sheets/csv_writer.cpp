#include "app/services/sheets/csv_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace kestrava {

namespace {

constexpr qsizetype kFlushAt = 1 << 16;

QString siblingPath(const QString& path, const QString& table) {
    const QFileInfo info(path);
    QString safe = table;
    for (QChar& c : safe)
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ')) c = QLatin1Char('_');
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(" - ") + safe +
                               QStringLiteral(".csv"));
}

}  // namespace

bool startsLikeFormula(QStringView text) {
    for (const QChar c : text) {
        if (c.isSpace()) continue;
        switch (c.unicode()) {
            case u'=':
            case u'+':
            case u'-':
            case u'@':
            case u'\uFF1D':  // full-width = + - @, which some programs take as the plain ones
            case u'\uFF0B':
            case u'\uFF0D':
            case u'\uFF20':
                return true;
            default:
                return false;
        }
    }
    return false;
}

namespace {

// Text the guard would take for its own is guarded too, so that reading it back (which takes
// one apostrophe off) gives the text as it was.
bool needsGuard(QStringView text) {
    while (text.startsWith(u'\'')) text = text.sliced(1);
    return startsLikeFormula(text);
}

// Why a write failed. A short write leaves Qt's error at "Unknown error"; the system's reason
// (a full disk, a closed pipe) is in errno, which the caller cleared before the write.
QString writeFailure(const QIODevice& device) {
    if (errno != 0) return QString::fromLocal8Bit(std::strerror(errno));
    return device.errorString();
}

}  // namespace

QByteArray csvField(const QString& text, bool isText) {
    QString value = text;
    if (isText && needsGuard(value)) value.prepend(QLatin1Char('\''));
    QByteArray bytes = value.toUtf8();
    static constexpr char kQuoted[] = {',', '"', '\n', '\r', ';', '\t'};
    if (std::any_of(std::begin(kQuoted), std::end(kQuoted),
                    [&bytes](char c) { return bytes.contains(c); })) {
        bytes.replace("\"", "\"\"");
        bytes.prepend('"');
        bytes.append('"');
    }
    return bytes;
}

QString withoutFormulaGuard(const QString& cell) {
    if (cell.startsWith(QLatin1Char('\'')) && needsGuard(QStringView(cell).sliced(1)))
        return cell.sliced(1);
    return cell;
}

void CsvTableWriter::header(const QList<SheetColumn>& columns) {
    columns_ = columns;
    QByteArray line;
    if (byteOrderMark_) line = "\xEF\xBB\xBF";
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i) line += ',';
        line += csvField(columns[i].header, false);
    }
    line += "\r\n";
    put(line);
}

void CsvTableWriter::row(const SheetRow& cells) {
    QByteArray line;
    for (qsizetype i = 0; i < columns_.size(); ++i) {
        if (i) line += ',';
        if (static_cast<std::size_t>(i) >= cells.size()) continue;
        const CellKind kind = columns_[i].kind;
        line += csvField(csvCellText(cells[static_cast<std::size_t>(i)], kind, clock_),
                         kind == CellKind::Text);
    }
    line += "\r\n";
    put(line);
}

void CsvTableWriter::put(const QByteArray& bytes) {
    buffer_ += bytes;
    if (buffer_.size() >= kFlushAt) flush();
}

void CsvTableWriter::flush() {
    if (buffer_.isEmpty()) return;
    errno = 0;
    if (out_.write(buffer_) != buffer_.size())
        throw std::runtime_error(QStringLiteral("Could not write %1: %2")
                                     .arg(target_, writeFailure(out_))
                                     .toStdString());
    buffer_.clear();
}

CsvFilesSink::CsvFilesSink(QString path) : path_(std::move(path)) {}

CsvFilesSink::~CsvFilesSink() = default;

void CsvFilesSink::beginSheet(const QString& name, const QList<SheetColumn>& columns) {
    const QString target = written_.isEmpty() ? path_ : siblingPath(path_, name);
    refuseUnlessRegularFile(target);
    file_ = std::make_unique<QSaveFile>(target);
    // Cost prices, customers' phones and balances: for the owner's eyes only.
    if (!file_->open(QIODevice::WriteOnly) ||
        !file_->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw std::runtime_error(QStringLiteral("Could not write %1: %2")
                                     .arg(QDir::toNativeSeparators(target), file_->errorString())
                                     .toStdString());
    writer_ = std::make_unique<CsvTableWriter>(*file_, QDir::toNativeSeparators(target), true);
    writer_->header(columns);
}

void CsvFilesSink::addRow(const SheetRow& row) {
    writer_->row(row);
}

void CsvFilesSink::endSheet() {
    writer_->flush();
    writer_.reset();
    // QSaveFile::commit() does not report a failure of the final write it makes when closing
    // (a full disk): it would move a short file into place. Flush and look first.
    errno = 0;
    if (!file_->flush() || file_->error() != QFileDevice::NoError) {
        const QString target = file_->fileName();
        const QString why = writeFailure(*file_);
        file_.reset();  // removes the unfinished file
        throw std::runtime_error(QStringLiteral("Could not write %1: %2")
                                     .arg(QDir::toNativeSeparators(target), why)
                                     .toStdString());
    }
    if (!file_->commit())
        throw std::runtime_error(
            QStringLiteral("Could not write %1: %2")
                .arg(QDir::toNativeSeparators(file_->fileName()), file_->errorString())
                .toStdString());
    written_.append(file_->fileName());
    file_.reset();
}

void CsvStreamSink::beginSheet(const QString& name, const QList<SheetColumn>& columns) {
    if (sheet_++ > 0) {
        leftOut_.append(name);
        return;
    }
    writer_.header(columns);
}

void CsvStreamSink::addRow(const SheetRow& row) {
    if (sheet_ == 1) writer_.row(row);
}

void CsvStreamSink::endSheet() {
    if (sheet_ == 1) writer_.flush();
}

}  // namespace kestrava
