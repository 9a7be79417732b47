// Page breaks in the report documents, read back through their text layer as a person copying
// or searching the PDF would: every line once, and no heading left alone at a page's foot.
#include "app/services/reports/report_document.h"
#include "app/services/reports/report_service.h"
#include "core/report_pdf_support.h"

#include <gtest/gtest.h>

#include <QMap>

namespace kestrava {
namespace {

using testing::PdfReader;
using testing::PdfWord;

// The page of the first word `text` in reading order, or 0.
int pageOf(const QList<PdfWord>& words, const QString& text) {
    for (const PdfWord& w : words)
        if (w.text == text) return w.page;
    return 0;
}

// Filler lines push a two-line section down a little more in each document, so that across
// the sweep its heading meets the page's foot and its lines meet the page break.
TEST(ReportPageBreaks, EveryLineIsInTheTextOnceAndHeadingsStayWithTheirLines) {
    int twoPageDocuments = 0;
    for (int filler = 36; filler <= 50; ++filler) {
        ReportDocument doc(QStringLiteral("Shop"), QStringLiteral("Weekly Sales Report"),
                           QStringLiteral("2025-06-05 to 2025-06-11"));
        doc.heading(QStringLiteral("Sales Summary"));
        for (int i = 1; i <= filler; ++i) doc.line(QStringLiteral("Filler%1").arg(i));
        doc.heading(QStringLiteral("Closing"));
        doc.line(QStringLiteral("Stock value at cost: $12.50"));
        doc.line(QStringLiteral("Stock value at retail: $40.00"));
        const PdfReader pdf(doc.render());
        if (pdf.pages() > 1) ++twoPageDocuments;
        const QList<PdfWord> words = pdf.words();
        QMap<QString, int> seen;
        for (const PdfWord& w : words) ++seen[w.text];
        for (int i = 1; i <= filler; ++i)
            EXPECT_EQ(seen.value(QStringLiteral("Filler%1").arg(i)), 1)
                << "Filler" << i << " with " << filler << " fillers";
        EXPECT_EQ(seen.value("cost:"), 1) << filler << " fillers";
        EXPECT_EQ(seen.value("retail:"), 1) << filler << " fillers";
        EXPECT_EQ(pageOf(words, "Closing"), pageOf(words, "cost:")) << filler << " fillers";
    }
    EXPECT_GT(twoPageDocuments, 0);
    EXPECT_LT(twoPageDocuments, 15);  // the sweep crosses the break
}

// The period report with enough cashiers to run over a page: its lines, copied, are there once.
TEST(ReportPageBreaks, APeriodReportOverTwoPagesHasEachLineOnce) {
    PeriodReport r;
    r.periodName = QStringLiteral("Weekly");
    r.range = periodRange(ReportPeriod::Weekly, QDate(2025, 6, 11));
    NameMap names;
    for (int i = 1; i <= 40; ++i) {
        r.cashiers.append({i, i, 10.0 * i});
        names.insert(i, QStringLiteral("Cashier%1").arg(i));
    }
    r.stock = {12.5, 40.0, 9};
    const PdfReader pdf(ReportService::buildReportPdf(BusinessSettings{}, names, r));
    ASSERT_GE(pdf.pages(), 2);
    const QString text = pdf.text();
    EXPECT_EQ(text.count("Stock value at cost"), 1);
    for (int i = 1; i <= 40; ++i)
        EXPECT_EQ(text.count(QRegularExpression(QStringLiteral("Cashier%1:").arg(i))), 1) << i;
}

}  // namespace
}  // namespace kestrava
