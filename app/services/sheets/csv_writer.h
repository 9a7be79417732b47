#pragma once

#include "app/services/sheets/sheet_cells.h"
#include "app/services/sheets/sheet_table.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

class QIODevice;
class QSaveFile;

namespace kestrava {

// Whether a spreadsheet program would run the text as a formula: its first character that is
// not blank (space, tab, line break) is = + - @ or one of their full-width forms.
bool startsLikeFormula(QStringView text);

// One field as RFC 4180 wants it, quotes doubled. Quoted when it holds a comma, a quote, a line
// break, a semicolon or a tab: programs set to split on ';' or a tab must see one field too.
// Text that would run as a formula is written with a leading apostrophe, so opening the file
// runs nothing (as is text that starts with apostrophes before one, so it reads back whole).
QByteArray csvField(const QString& text, bool isText);

// A text cell as it was before csvField guarded it: "'=1+1" reads "=1+1". Other text is
// returned as it is.
QString withoutFormulaGuard(const QString& cell);

// Writes one table as CSV (UTF-8, CRLF line ends, a header row) to a device. Throws
// std::runtime_error when a write fails.
class CsvTableWriter {
  public:
    // `target` names the device in errors. With `byteOrderMark`, the text starts with one, so
    // that desktop spreadsheet programs read it as UTF-8 (files only: in a pipe it would reach
    // the next program as text).
    CsvTableWriter(QIODevice& out, QString target, bool byteOrderMark = false)
        : out_(out), target_(std::move(target)), byteOrderMark_(byteOrderMark) {}
    ~CsvTableWriter() = default;
    void header(const QList<SheetColumn>& columns);
    void row(const SheetRow& cells);
    void flush();

  private:
    void put(const QByteArray& bytes);
    QIODevice& out_;
    QString target_;
    bool byteOrderMark_;
    QList<SheetColumn> columns_;
    QByteArray buffer_;
    LocalClock clock_;
};

// Every table into a file of its own: the first under `path`, each further one beside it as
// "<name> - <table>.csv". Each file appears only whole, readable by its owner only, with a
// byte-order mark. An existing target that is not a regular file (a device, a pipe) is refused.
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

// The first table only, to one device (standard output), without a byte-order mark; the names
// of the others are kept.
class CsvStreamSink final : public SheetSink {
  public:
    explicit CsvStreamSink(QIODevice& out)
        : writer_(out, QStringLiteral("to standard output")) {}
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
