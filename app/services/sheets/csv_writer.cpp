#include "app/services/sheets/csv_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QSaveFile>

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

QByteArray csvField(const QString& text, bool isText) {
    QString value = text;
    if (isText && !value.isEmpty()) {
        const QChar first = value.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-') ||
            first == QLatin1Char('@'))
            value.prepend(QLatin1Char('\''));
    }
    QByteArray bytes = value.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') ||
        bytes.contains('\r')) {
        bytes.replace("\"", "\"\"");
        bytes.prepend('"');
        bytes.append('"');
    }
    return bytes;
}

void CsvTableWriter::header(const QList<SheetColumn>& columns) {
    columns_ = columns;
    QByteArray line;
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
    if (out_.write(buffer_) != buffer_.size())
        throw std::runtime_error(
            QStringLiteral("Could not write the file: %1").arg(out_.errorString()).toStdString());
    buffer_.clear();
}

CsvFilesSink::CsvFilesSink(QString path) : path_(std::move(path)) {}

CsvFilesSink::~CsvFilesSink() = default;

void CsvFilesSink::beginSheet(const QString& name, const QList<SheetColumn>& columns) {
    const QString target = written_.isEmpty() ? path_ : siblingPath(path_, name);
    file_ = std::make_unique<QSaveFile>(target);
    if (!file_->open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Could not write %1: %2")
                                     .arg(QDir::toNativeSeparators(target), file_->errorString())
                                     .toStdString());
    writer_ = std::make_unique<CsvTableWriter>(*file_);
    writer_->header(columns);
}

void CsvFilesSink::addRow(const SheetRow& row) {
    writer_->row(row);
}

void CsvFilesSink::endSheet() {
    writer_->flush();
    writer_.reset();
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
