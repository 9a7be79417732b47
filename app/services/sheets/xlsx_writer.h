#pragma once

#include "app/services/sheets/sheet_cells.h"
#include "app/services/sheets/sheet_table.h"

#include <QString>

#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace kestrava {

// An .xlsx workbook, one sheet per table: real numbers with two-decimal money formats, real
// dates, a bold frozen header row and column widths that fit. Rows go to disk as they come
// (constant memory), so a year of lines costs no more memory than a day. The workbook is built
// under a hidden name beside `path` that carries this process's id, and appears under `path`
// only when finished, readable by its owner only.
// Throws std::runtime_error when it cannot be written.
class XlsxSink final : public SheetSink {
  public:
    explicit XlsxSink(QString path);
    ~XlsxSink() override;
    XlsxSink(const XlsxSink&) = delete;
    XlsxSink& operator=(const XlsxSink&) = delete;

    void beginSheet(const QString& name, const QList<SheetColumn>& columns) override;
    void addRow(const SheetRow& row) override;
    void endSheet() override;
    // Closes the workbook and moves it into place.
    void finish();

  private:
    void check(int error, const char* what) const;
    void fitColumns();

    QString path_;
    QString partPath_;
    QByteArray tmpDir_;
    lxw_workbook* book_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* header_ = nullptr;
    lxw_format* money_ = nullptr;
    lxw_format* dateTime_ = nullptr;
    lxw_format* date_ = nullptr;
    QList<SheetColumn> columns_;
    std::vector<int> widths_;
    unsigned row_ = 0;
    LocalClock clock_;
};

// A sheet name a workbook accepts: at most 31 characters, none of []:*?/\.
QString xlsxSheetName(const QString& name);

// Removes from `folder` the hidden part files of workbooks whose export was killed: those named
// after a process that is gone (or, where that cannot be asked, more than an hour old).
void removeUnfinishedWorkbooks(const QString& folder);

}  // namespace kestrava
