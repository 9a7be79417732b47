// Spreadsheet exports read back: CSV parsed, workbooks opened with xlsx2csv, and the figures
// compared with the period report's.
#include "app/services/sheets/spreadsheet_export.h"
#include "app/services/sheets/csv_reader.h"
#include "app/services/sheets/csv_writer.h"
#include "app/services/reports/period_report.h"
#include "app/services/sheets/product_import.h"
#include "app/utils/money.h"
#include "core/scoped_time_zone.h"
#include "core/store_fixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <ctime>

#include <sys/resource.h>

namespace kestrava {
namespace {

// Turns a calendar day and a local clock time into milliseconds since the epoch, the unit every
// timestamp in these tests uses. The result follows the process time zone, so the same day and
// hour give a different number under a ScopedTimeZone.
std::int64_t at(const QDate& day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute)).toMSecsSinceEpoch();
}

// One field that holds a comma, double quotes and a line break, so this single value needs every
// CSV quoting rule to come back unchanged through the writer and the reader.
const QString kTrickyName = QStringLiteral("Tea, \"Five Roses\"\nbox of 100");
// Non-ASCII text, to check that UTF-8 survives both the CSV path and the workbook path.
const QString kAccented = QString::fromUtf8("Crème brûlée");

// The records of a CSV export, header first.
QList<QStringList> csvRecords(DatabaseHelper& store, const ExportRequest& request,
                              std::int64_t now) {
    // Writes to an in-memory buffer, the same stream path that standard output takes, so the first
    // parsed record is the header with no leading mark in front of it.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    streamCsvExport(store, request, buffer, now);
    return parseCsv(buffer.data()).records;
}

// One sheet of a workbook as xlsx2csv reads it.
QList<QStringList> sheetRecords(const QString& path, const QString& sheet,
                               const QStringList& options = {}) {
    // Options go before "-n sheet path", and the run waits up to a minute. A nonzero exit fails
    // the test with xlsx2csv's error output but still returns whatever was parsed, which may be
    // nothing.
    QProcess p;
    p.start("xlsx2csv", options + QStringList{"-n", sheet, path});
    p.waitForFinished(60'000);
    // EXPECT rather than ASSERT: gtest's ASSERT macros return from the function and only compile
    // in functions that return void.
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return parseCsv(p.readAllStandardOutput()).records;
}

class SpreadsheetExportTest : public testing::StoreTest {
  protected:
    // The fixture day gets two products, four sales and one expense. Three of the sales fall on
    // the day, one of them voided, and one falls at 00:05 the next day, so each test can tell a
    // single-day range from a longer one.
    void SetUp() override {
        StoreTest::SetUp();
        // 20:00 on the day is after all of the day's sales and the expense, and before the
        // next-day sale.
        now_ = at(day, 20);
        Product tea;
        tea.name = kTrickyName;
        tea.retailPriceUsd = 2.5;
        tea.costPriceUsd = 1.25;
        tea.qtyStock = 4;
        teaId = store().insertProduct(tea);
        Product creme;
        creme.name = kAccented;
        creme.retailPriceUsd = 0.125;  // a price below the cent keeps its digits
        creme.qtyStock = 8;
        cremeId = store().insertProduct(creme);
        // Two teas for 5.00 USD at 09:00, which become the first line of the day's export.
        sell(teaId, 2, 5.0, "CASH", "USD", 1.0, at(day, 9));
        // The total in USD is 500 / 18.5 = 27.027..., which the export shows as 27.03; multiplying
        // 27.027... by 18.5 gives back 500.00 as the amount in currency.
        sell(cremeId, 1, 500.0 / 18.5, "CASH", "ZAR", 18.5, at(day, 10));  // R 500.00
        // Voided after it is inserted, so the export must still list it, marked with its reason.
        // Its payment code CREDIT is shown as Credit.
        const QString voided = sell(teaId, 1, 2.5, "CREDIT", "USD", 1.0, at(day, 11));
        store().voidSale(voided, "wrong item");
        // At 00:05 the next day, this sale lies outside daysRange(day, day) but inside any range
        // that runs on to the next day.
        sell(teaId, 1, 2.5, "ECO123", "USD", 1.0, at(day.addDays(1), 0, 5));  // next day
        // 30.00 USD at noon is the Expenses sheet's one row, and the term that brings net profit
        // to 5.00 + 27.03 − 30.00 = 2.03.
        Expense rent;
        rent.description = "Rent, March";
        rent.currencyUsed = "USD";
        rent.amountUsdEquiv = 30.0;
        rent.timestamp = at(day, 12);
        store().insertExpense(rent);
    }

    // Inserts one sale with the given product, quantity, USD total, payment code, currency and
    // rate, always by cashier 2. It returns the uuid so a caller can void that sale.
    QString sell(std::int64_t product, std::int64_t qty, double total, const char* paid,
                 const char* currency, double rate, std::int64_t ts) {
        SaleRecord s;
        // Pre-increment, so the first sale made in SetUp is "uuid-1", the value the sales test
        // reads back.
        s.saleUuid = QStringLiteral("uuid-%1").arg(++serial);
        s.productId = product;
        s.qty = qty;
        s.totalUsdEquiv = total;
        s.ecocashCode = paid;
        s.currencyUsed = currency;
        s.rateAtSale = rate;
        s.timestamp = ts;
        s.cashierId = 2;
        store().insertSale(s);
        return *s.saleUuid;
    }

    // Both ends fall on the fixture day, which leaves out the next-day sale.
    ExportRequest salesOfTheDay() {
        ExportRequest r;
        r.kind = ExportKind::Sales;
        r.range = daysRange(day, day);
        return r;
    }

    // A fixed date, so the expected date strings and the workbook day number are fixed too.
    const QDate day{2025, 6, 11};
    std::int64_t teaId = 0, cremeId = 0;
    int serial = 0;
};

TEST_F(SpreadsheetExportTest, SaleLinesInCsvWithEveryLineOfThePeriodVoidedOrNot) {
    const auto rows = csvRecords(store(), salesOfTheDay(), now_);
    ASSERT_EQ(rows.size(), 4);  // header and the day's three lines, not the next day's
    const QStringList header = rows[0];
    EXPECT_EQ(header.value(0), "Date and time");
    EXPECT_EQ(header.value(5), "Total (USD)");
    // Columns are looked up by header text, so this test only pins the positions of "Date and
    // time" (0) and "Total (USD)" (5).
    const auto col = [&](const char* name) { return header.indexOf(QLatin1String(name)); };
    EXPECT_EQ(rows[1][col("Product")], kTrickyName);
    EXPECT_EQ(rows[1][col("Date and time")], "2025-06-11 09:00:00");
    // Money columns are written with two decimals, so 2.5 reads back as 2.50.
    EXPECT_EQ(rows[1][col("Unit price (USD)")], "2.50");
    EXPECT_EQ(rows[1][col("Total (USD)")], "5.00");
    EXPECT_EQ(rows[2][col("Product")], kAccented);
    EXPECT_EQ(rows[2][col("Total (USD)")], "27.03");
    EXPECT_EQ(rows[2][col("Currency")], "ZAR");
    // The rate keeps its own digits, 18.5, and is not padded to cents like the money columns.
    EXPECT_EQ(rows[2][col("Rate")], "18.5");
    EXPECT_EQ(rows[2][col("Amount in currency")], "500.00");
    // Rows follow time order: the voided 11:00 sale comes third, after the 09:00 and 10:00 sales.
    EXPECT_EQ(rows[3][col("Voided")], "Yes");
    EXPECT_EQ(rows[3][col("Void reason")], "wrong item");
    EXPECT_EQ(rows[3][col("Payment")], "Credit");
    EXPECT_EQ(rows[1][col("Voided")], "No");
    EXPECT_EQ(rows[1][col("Sale uuid")], "uuid-1");
}

TEST_F(SpreadsheetExportTest, CsvQuotesAsRfc4180AndDefusesFormulas) {
    // The second argument marks text. The inner quotes are doubled and the whole field is wrapped,
    // because it holds a comma, quotes and a line break.
    EXPECT_EQ(csvField(kTrickyName, true), "\"Tea, \"\"Five Roses\"\"\nbox of 100\"");
    EXPECT_EQ(csvField("plain", true), "plain");
    // A leading '=' gets an apostrophe in front, and the field is then quoted because of its inner
    // quotes.
    EXPECT_EQ(csvField("=HYPERLINK(\"x\")", true), "\"'=HYPERLINK(\"\"x\"\")\"");
    // With false, a leading minus is kept as it is, whereas text such as "-2" would gain an
    // apostrophe.
    EXPECT_EQ(csvField("-5.00", false), "-5.00");  // numbers stay numbers
}

TEST(CsvField, GuardsEveryFormulaStartAndQuotesWhatAnySeparatorWouldSplit) {
    // Each case pairs a text with the exact bytes expected. A formula start gets an apostrophe
    // even behind leading spaces, a tab or a line break. A tab, a line break or ';' forces quotes.
    // A leading apostrophe is doubled so one survives the read back. An '=' after the first
    // character, and an empty text, pass through untouched.
    struct Case {
        const char* text;
        const char* written;
    } const cases[] = {
        {"=1+1", "'=1+1"},
        {"+1", "'+1"},
        {"-2", "'-2"},
        {"@SUM(A1)", "'@SUM(A1)"},
        {"\xEF\xBC\x9D" "1+1", "'\xEF\xBC\x9D" "1+1"},  // full-width = + - @
        {"\xEF\xBC\x8B" "1", "'\xEF\xBC\x8B" "1"},
        {"\xEF\xBC\x8D" "1", "'\xEF\xBC\x8D" "1"},
        {"\xEF\xBC\xA0" "x", "'\xEF\xBC\xA0" "x"},
        {"  =1", "'  =1"},
        {"\t=1", "\"'\t=1\""},
        {"\r\n=1", "\"'\r\n=1\""},
        {"a;=1+1", "\"a;=1+1\""},  // one field where ';' splits
        {"a\tb", "\"a\tb\""},
        {"'=1", "''=1"},  // reads back as written, not as "=1"
        {"'plain", "'plain"},
        {"a=1", "a=1"},
        {"", ""},
    };
    // On failure the case's text is streamed after the message, so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(csvField(QString::fromUtf8(c.text), true), QByteArray(c.written)) << c.text;
}

// A field that is only a line break must be quoted; unquoted, it would read back as a break
// between records instead of one row of two fields.
TEST(CsvField, ACellOfOnlyALineBreakReadsBackAsOneRecord) {
    for (const QString& cell : {QStringLiteral("\n"), QStringLiteral("\r\n"), QStringLiteral("\r")}) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        CsvTableWriter writer(buffer, QStringLiteral("a buffer"));
        // A text column and an integer column, so the row mixes a quoted text cell with a plain
        // number.
        writer.header({{"Note", CellKind::Text}, {"Count", CellKind::Integer}});
        writer.row({cell, std::int64_t{1}});
        // The buffer is read only after flush, so any rows the writer still held are in it.
        writer.flush();
        const auto records = parseCsv(buffer.data()).records;
        ASSERT_EQ(records.size(), 2) << buffer.data().toStdString();
        EXPECT_EQ(records[1], (QStringList{cell, "1"}));
    }
}

TEST_F(SpreadsheetExportTest, ASalesExportFromADayAloneRunsToToday) {
    ExportRequest request;
    request.kind = ExportKind::Sales;
    // Asked for on the next day, without a last day: both days' lines.
    request.range = exportDays(day, std::nullopt, day.addDays(1)).range;
    const auto rows = csvRecords(store(), request, now_);
    // Header, the day's three lines and the next day's 00:05 sale.
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[4][0].startsWith("2025-06-12"));
    // With both ends given, today (five days on) plays no part, and the range is just the given
    // days.
    EXPECT_EQ(exportDays(day, day, day.addDays(5)).range, daysRange(day, day));
    // A last day alone gives a range of that one day.
    EXPECT_EQ(exportDays(std::nullopt, day, day.addDays(5)).range, daysRange(day, day));
    // A first day after today, or after the given last day, is flagged as backwards.
    EXPECT_TRUE(exportDays(day.addDays(1), std::nullopt, day).backwards);
    EXPECT_TRUE(exportDays(day.addDays(1), day, day.addDays(3)).backwards);
}

TEST_F(SpreadsheetExportTest, CsvFilesStartWithAByteOrderMarkAndAreTheOwnersOnly) {
    const QString path = dir_.filePath("day.csv");
    {
        QFile old(path);  // an earlier export anyone could read
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The old file is readable by group and others, so the test shows that saveExport does not
        // keep the old file's permissions.
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
    const QStringList written = saveExport(store(), salesOfTheDay(), SheetFormat::Csv, path, now_);
    // One file per table: sales first, then expenses and summary beside it.
    ASSERT_EQ(written.size(), 3);
    // The workbook is checked for owner-only permissions too, but only the CSV files are checked
    // for the leading three-byte mark.
    for (const QString& file : written + QStringList{saveExport(store(), salesOfTheDay(),
                                                                SheetFormat::Xlsx,
                                                                dir_.filePath("day.xlsx"), now_)}) {
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther;
        // Any read or write bit for group or others fails the check.
        EXPECT_EQ((QFileInfo(file).permissions() & others).toInt(), 0) << file.toStdString();
        if (!file.endsWith(".csv")) continue;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.read(3), QByteArray("\xEF\xBB\xBF")) << file.toStdString();
    }
    // Standard output gets none: it would reach the next program as text.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    streamCsvExport(store(), salesOfTheDay(), buffer, now_);
    EXPECT_TRUE(buffer.data().startsWith("Date and time,"));
}

// A disk that fills during the last write: with a file size limit the kernel refuses writes
// past it, as a full disk does.
TEST(CsvFile, AFailedLastWriteLeavesNothingUnderTheName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("list.csv");
    // The current file size limit is saved so it can be put back afterwards.
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of the signal's
    // default action killing the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    // The limit is 1000 bytes, while 100 rows of about 50 characters each come to several thousand
    // bytes.
    small.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    try {
        // Small enough to sit in the file's buffer until it is closed.
        CsvFilesSink sink(path);
        sink.beginSheet(QStringLiteral("Products"), {{"Name", CellKind::Text}});
        for (int i = 0; i < 100; ++i)
            sink.addRow({QStringLiteral("Product %1 of a list longer than the disk holds").arg(i)});
        sink.endSheet();
    } catch (const std::runtime_error& e) {
        error = e.what();
    }
    // The limit and the handler are restored before any check, so a failed check cannot leave the
    // process capped.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(error.empty()) << "the export said it was saved";
    EXPECT_NE(error.find("list.csv"), std::string::npos) << error;
    // The message must carry the system's own cause, not a generic text.
    EXPECT_EQ(error.find("Unknown error"), std::string::npos) << error;
    EXPECT_FALSE(QFile::exists(path));
    // QDir::Hidden takes in dot-files, so this also checks that no hidden part file from the
    // attempt is left.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
}

TEST_F(SpreadsheetExportTest, AKilledWorkbookExportsPartFileGoesAtTheNextExportThere) {
    QProcess gone;  // a process that has ended: its id names nobody
    gone.start("true", {});
    ASSERT_TRUE(gone.waitForStarted(10'000));
    // The id is read after the process starts and kept after the wait, so deadPid names a process
    // that has exited.
    const qint64 deadPid = gone.processId();
    ASSERT_TRUE(gone.waitForFinished(10'000));
    // Each name follows the form of a part file: a dot, the target name, a process id with a tag,
    // then ".part".
    const QString killed = QStringLiteral(".june.xlsx.%1-AbC123.part").arg(deadPid);
    const QString running = QStringLiteral(".july.xlsx.1-XyZ789.part");  // pid 1 is alive
    const QString older = QStringLiteral(".may.xlsx.QwE456.part");      // before process ids
    const QString someoneElses = QStringLiteral(".notes.part");
    // Each file is written, closed and reopened, because setFileTime needs an open file. All four
    // are dated two hours back, so being recent keeps none of them.
    for (const QString& name : {killed, running, older, someoneElses}) {
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("PK");
        f.close();
        const QDateTime twoHoursAgo = QDateTime::currentDateTime().addSecs(-7200);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.setFileTime(twoHoursAgo, QFileDevice::FileModificationTime);
    }
    // A CSV export into the same directory is enough to clear workbook part files left there.
    saveExport(store(), salesOfTheDay(), SheetFormat::Csv, dir_.filePath("day.csv"), now_);
    // Removed: the dead process's file and the one in the form without a process id. Kept: the
    // live process's file and the name outside the form.
    EXPECT_FALSE(QFile::exists(dir_.filePath(killed)));
    EXPECT_FALSE(QFile::exists(dir_.filePath(older)));
    EXPECT_TRUE(QFile::exists(dir_.filePath(running)));
    EXPECT_TRUE(QFile::exists(dir_.filePath(someoneElses)));
}

TEST_F(SpreadsheetExportTest, WorkbookSummaryHasThePeriodReportsFigures) {
    const QString path = dir_.filePath("day.xlsx");
    ASSERT_EQ(saveExport(store(), salesOfTheDay(), SheetFormat::Xlsx, path, now_),
              QStringList{path});
    // The report for the same day; each Summary row must match its figures once rounded to cents.
    const PeriodReport report = loadPeriodReport(store(), ReportPeriod::Daily, dayRange(day));

    const auto summary = sheetRecords(path, "Summary");
    ASSERT_FALSE(summary.isEmpty());
    EXPECT_EQ(summary[0], (QStringList{"Section", "Figure", "Count", "Amount", "Currency"}));
    // A number cell as the screens show it.
    const auto shown = [](const QString& cell) { return centsMoney(cell.toDouble()); };
    // Finds a row by section and figure. A missing row records a failure and returns an empty
    // list, so value() yields empty strings instead of reading past the end.
    auto figure = [&](const char* section, const char* name) -> QStringList {
        for (const QStringList& r : summary)
            if (r.value(0) == QLatin1String(section) && r.value(1) == QLatin1String(name)) return r;
        ADD_FAILURE() << section << " / " << name << " missing";
        return {};
    };
    EXPECT_EQ(figure("Sales", "Items sold, not voided").value(2),
              QString::number(report.sales.completedCount));
    // Compared as the screens show it, since the cell may hold more digits than the cents the
    // report displays.
    EXPECT_EQ(shown(figure("Sales", "Items sold, not voided").value(3)), centsMoney(report.sales.completedTotal));
    EXPECT_EQ(shown(figure("Voided", "Items voided").value(3)), centsMoney(report.sales.voidedTotal));
    EXPECT_EQ(shown(figure("Expenses", "Recorded expenses").value(3)), centsMoney(report.expenses.total));
    EXPECT_EQ(shown(figure("Net profit", "Revenue minus expenses").value(3)),
              centsMoney(report.netProfit()));
    EXPECT_EQ(shown(figure("Stock", "Stock value at retail").value(3)), centsMoney(report.stock.atRetail));
    EXPECT_EQ(centsMoney(report.netProfit()), "2.03");  // 5.00 + 27.03 - 30.00

    const auto sales = sheetRecords(path, "Sales");
    // Header and the day's three lines, as in the CSV.
    ASSERT_EQ(sales.size(), 4);
    EXPECT_EQ(sales[0].value(0), "Date and time");
    // A real date: a day number underneath, shown with a date format.
    const auto raw = sheetRecords(path, "Sales", {"--ignore-formats", "date"});
    bool isNumber = false;
    // 09:00 is 9/24 = 0.375 of a day, so the fraction shows that the time of day was stored along
    // with the date.
    const double serial = raw.value(1).value(0).toDouble(&isNumber);
    EXPECT_TRUE(isNumber) << raw.value(1).value(0).toStdString();
    EXPECT_NEAR(serial, 45819.375, 1e-6);  // 2025-06-11 09:00 counted from 1899-12-30
    EXPECT_EQ(sales[1].value(2), kTrickyName);
    EXPECT_EQ(sales[2].value(2), kAccented);
    EXPECT_EQ(sales[2].value(5), "27.03");  // a number at the cent
    const auto expenses = sheetRecords(path, "Expenses");
    // Header and the rent.
    ASSERT_EQ(expenses.size(), 2);
    EXPECT_EQ(expenses[1].value(1), "Rent, March");
}

TEST_F(SpreadsheetExportTest, WorkbookHasAFrozenBoldHeaderAndFittedColumns) {
    const QString path = dir_.filePath("day.xlsx");
    saveExport(store(), salesOfTheDay(), SheetFormat::Xlsx, path, now_);
    QProcess unzip;
    // Python's zipfile reads two parts of the workbook archive and prints them joined, so one
    // string search covers both the first worksheet and the styles.
    unzip.start("python3", {"-c",
                            "import sys,zipfile;z=zipfile.ZipFile(sys.argv[1]);"
                            "sys.stdout.write(z.read('xl/worksheets/sheet1.xml').decode()+"
                            "z.read('xl/styles.xml').decode())",
                            path});
    unzip.waitForFinished(60'000);
    const QString xml = QString::fromUtf8(unzip.readAllStandardOutput());
    // A pane split one row down keeps the header in view.
    EXPECT_TRUE(xml.contains("ySplit=\"1\"")) << "header row not frozen";
    EXPECT_TRUE(xml.contains("<cols>")) << "no column widths";
    EXPECT_TRUE(xml.contains("<b/>")) << "no bold header";
    // A thousands-separated, two-decimal number format present in the styles.
    EXPECT_TRUE(xml.contains("#,##0.00"));
    // No part file is left beside the finished workbook.
    EXPECT_FALSE(QFile::exists(path + ".part"));
}

TEST_F(SpreadsheetExportTest, AnExportedCatalogueImportsBackUnchanged) {
    ExportRequest request;
    request.kind = ExportKind::Products;
    const auto rows = csvRecords(store(), request, now_);
    // Header and the two products, in an order the test does not rely on.
    ASSERT_EQ(rows.size(), 3);
    const auto col = [&](const char* name) { return rows[0].indexOf(QLatin1String(name)); };
    const QStringList& creme = rows[1][0] == kAccented ? rows[1] : rows[2];
    EXPECT_EQ(creme[col("Retail price (USD)")], "0.125");
    // 0.125 × 8 in stock = 1.00.
    EXPECT_EQ(creme[col("Stock value at retail (USD)")], "1.00");

    const QString path = dir_.filePath("catalogue.csv");
    saveExport(store(), request, SheetFormat::Csv, path, now_);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Reads back the saved file, mark and all, and plans an import against the products it came
    // from.
    const ImportPlan plan = planProductImport(file.readAll(), path, store().getProducts());
    EXPECT_TRUE(plan.problems.isEmpty()) << plan.problems.value(0).reason.toStdString();
    EXPECT_TRUE(plan.changes.isEmpty());
    // Both products match, so nothing would change.
    EXPECT_EQ(plan.unchanged, 2);
}

TEST_F(SpreadsheetExportTest, CsvOfSeveralTablesWritesEachBesideTheFirst) {
    const QString path = dir_.filePath("day.csv");
    const QStringList written = saveExport(store(), salesOfTheDay(), SheetFormat::Csv, path, now_);
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0], path);
    // Further tables take the first file's base name, then " - " and the table's name.
    EXPECT_TRUE(written[1].endsWith("day - Expenses.csv"));
    EXPECT_TRUE(written[2].endsWith("day - Summary.csv"));
}

// Ann has one unpaid SALE entry of 10.00, made three days before the fixture day and due the day
// before it. now_ is 20:00 on the fixture day.
TEST_F(SpreadsheetExportTest, CustomersWithBalanceOldestUnpaidDateAndOverdue) {
    Customer ann;
    ann.name = "Ann";
    ann.createdAt = at(day, 8);
    const std::int64_t annId = store().insertCustomer(ann);
    CreditEntry debt;
    debt.customerId = annId;
    debt.type = "SALE";
    debt.amountUsd = 10.0;
    debt.currencyUsed = "USD";
    // Midnight at the start of 2025-06-10, which is before now_, so the debt is overdue.
    debt.dueDate = QDateTime(day.addDays(-1), QTime(0, 0)).toMSecsSinceEpoch();
    debt.timestamp = at(day.addDays(-3), 9);
    store().insertCreditEntry(debt);
    ExportRequest request;
    request.kind = ExportKind::Customers;
    const auto rows = csvRecords(store(), request, now_);
    ASSERT_EQ(rows.size(), 2);
    // The first column is the customer's name.
    EXPECT_EQ(rows[1].mid(0, 1), QStringList{"Ann"});
    EXPECT_EQ(rows[1][3], "10.00");
    // This is the due date's day, not the entry's day, 2025-06-08.
    EXPECT_EQ(rows[1][4], "2025-06-10");
    EXPECT_EQ(rows[1][5], "Yes");
}

// Days are calendar days: the export of a day with a clock change keeps every hour of it.
class ClockChangeExportTest : public testing::StoreTest {
  protected:
    testing::ScopedTimeZone zone_{"Europe/London"};  // made before the store, undone after it
};

// In this zone summer time ends on this day: clocks go back from 02:00 to 01:00.
TEST_F(ClockChangeExportTest, TheAutumnDayListsItsRepeatedHourTwiceInLocalTime) {
    const QDate autumn(2025, 10, 26);  // 01:00-02:00 happens twice
    // 00:30 UTC; one hour later is 01:30 again in winter time, so both stamps read the same local
    // time.
    const std::int64_t firstOneThirty = QDateTime(QDate(2025, 10, 26), QTime(0, 30), Qt::UTC)
                                            .toMSecsSinceEpoch();  // 01:30 summer time
    const std::int64_t stamps[] = {firstOneThirty, firstOneThirty + 3'600'000,
                                   QDateTime(autumn, QTime(23, 30)).toMSecsSinceEpoch()};
    int n = 0;
    for (const std::int64_t ts : stamps) {
        SaleRecord s;
        s.saleUuid = QStringLiteral("dst-%1").arg(++n);
        s.productId = 1;
        s.qty = 1;
        s.totalUsdEquiv = 1.0;
        s.currencyUsed = "USD";
        s.ecocashCode = "CASH";
        s.timestamp = ts;
        s.cashierId = 2;
        store().insertSale(s);
    }
    ExportRequest request;
    request.kind = ExportKind::Sales;
    request.range = daysRange(autumn, autumn);
    // now_ is set to the last sale, so no stamp lies in the future.
    const auto rows = csvRecords(store(), request, stamps[2]);
    // Header and all three sales: the calendar day holds 25 hours, and the range covers all of
    // them.
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows[1][0], "2025-10-26 01:30:00");
    EXPECT_EQ(rows[2][0], "2025-10-26 01:30:00");
    EXPECT_EQ(rows[3][0], "2025-10-26 23:30:00");
}

}  // namespace
}  // namespace kestrava
