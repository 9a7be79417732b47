#pragma once

#include "app/services/sheets/sheet_cells.h"
#include "app/services/sheets/sheet_table.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

class QIODevice;
class QSaveFile;

namespace kestrava {

// One field as RFC 4180 wants it: quoted when it holds a comma, a quote or a line break,
// quotes doubled. Text that a spreadsheet program would run as a formula (= + - @ first) is
// written with a leading apostrophe, so opening the file runs nothing.
QByteArray csvField(const QString& text, bool isText);

// Writes one table as CSV (UTF-8, CRLF line ends, a header row) to a device. Throws
// std::runtime_error when a write fails.
class CsvTableWriter {
  public:
    explicit CsvTableWriter(QIODevice& out) : out_(out) {}
    ~CsvTableWriter() = default;
    void header(const QList<SheetColumn>& columns);
    void row(const SheetRow& cells);
    void flush();

  private:
    void put(const QByteArray& bytes);
    QIODevice& out_;
    QList<SheetColumn> columns_;
    QByteArray buffer_;
    LocalClock clock_;
};

// Every table into a file of its own: the first under `path`, each further one beside it as
// "<name> - <table>.csv". Each file appears only whole.
class CsvFilesSink final : public SheetSink {
  public:
    explicit CsvFilesSink(QString path);
    ~CsvFilesSink() override;
    void beginSheet(const QString& name, const QList<SheetColumn>& columns) override;
    void addRow(const SheetRow& row) override;
    void endSheet() override;
    const QStringList& writtenPaths() const { return written_; }

  private:
    QString path_;
    std::unique_ptr<QSaveFile> file_;
    std::unique_ptr<CsvTableWriter> writer_;
    QStringList written_;
};

// The first table only, to one device (standard output); the names of the others are kept.
class CsvStreamSink final : public SheetSink {
  public:
    explicit CsvStreamSink(QIODevice& out) : writer_(out) {}
    void beginSheet(const QString& name, const QList<SheetColumn>& columns) override;
    void addRow(const SheetRow& row) override;
    void endSheet() override;
    const QStringList& leftOut() const { return leftOut_; }

  private:
    CsvTableWriter writer_;
    int sheet_ = 0;
    QStringList leftOut_;
};

}  // namespace kestrava
