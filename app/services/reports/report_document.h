#pragma once

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>

#include <memory>

class QBuffer;
class QPdfWriter;
class QTextDocument;
class QTextCursor;

namespace kestrava {

// One table cell: its text at 10 points, bold or not, with 4 points of padding.
struct PdfCell {
    QString text;
    bool bold = false;
};

// How an ordinary line is written.
struct LineStyle {
    double pointSize = 0;  // 0: the body's default size
    bool bold = false;
    bool italic = false;
    QColor colour;  // invalid: the body's text colour
};

// The A4 layout every report shares: 2 cm margins, a header on every page (business name,
// title, date line and a rule), "Page N of M" at the foot of every page, and a body that
// flows over as many pages as it needs. Lines and cells wrap, even inside long words; a table
// that runs over a page repeats its header row; the body never runs into the footer.
class ReportDocument {
  public:
    ReportDocument(const QString& businessName, const QString& title, const QString& dateLine);
    ~ReportDocument();
    ReportDocument(const ReportDocument&) = delete;
    ReportDocument& operator=(const ReportDocument&) = delete;

    // A section heading: 14 points bold, 8 points of space after it; sections after the first
    // start 20 points below the one before.
    void heading(const QString& text);
    void line(const QString& text, const LineStyle& style = {});
    // Extra space before the next line, in points.
    void space(double points);
    // A table with lines around and between all cells, columns in the given width ratios, a
    // header row repeated on every page, and an optional bold last row on a light grey ground.
    void table(const QList<double>& ratios, const QList<PdfCell>& header,
               const QList<QList<PdfCell>>& rows, const QList<PdfCell>& totalRow = {});

    // Lays the pages out and writes the PDF; throws std::runtime_error when it cannot. Call once.
    QByteArray render();

  private:
    void startBlock(double topPoints, double bottomPoints);

    QByteArray bytes_;
    std::unique_ptr<QBuffer> buffer_;
    std::unique_ptr<QPdfWriter> writer_;
    QString businessName_;
    QString title_;
    QString dateLine_;
    std::unique_ptr<QTextDocument> body_;
    std::unique_ptr<QTextCursor> cursor_;
    bool empty_ = true;
    bool firstSection_ = true;
    double pendingSpace_ = 0;
    QList<int> headings_;  // block numbers, kept with the line after them across page breaks
};

}  // namespace kestrava
