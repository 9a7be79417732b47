#pragma once

#include "app/models/product.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_service.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

// The receipt as the byte stream a thermal receipt printer takes directly: a third form of
// ReceiptService's lines beside the picture and the PDF page.
namespace kestrava::escpos {

// Font A: 32 characters on 58 mm paper, 48 on 80 mm; 384 and 576 dots across.
int columnsFor(int paperWidthMm);
int dotsFor(int paperWidthMm);
// The logo is never taller than 30 mm (8 dots to the millimetre): a tall picture is scaled down
// rather than printing a long strip on every receipt.
inline constexpr int kLogoMaxRows = 240;

// The text as the printer can show it: characters of its code page (CP858) kept, others
// turned into a readable ASCII form ("ş" -> "s", "…" -> "...", "—" -> "-"), "?" as a last
// resort. Every character of the result is one byte on paper.
QString printable(const QString& text);
// printable() text as CP858 bytes.
QByteArray encode(const QString& text);
// printable() text broken into lines of at most `columns` characters, at spaces where it can.
QStringList wrap(const QString& text, int columns);

enum class Align { Left = 0, Centre = 1, Right = 2 };

// Builds one job. Every job starts by initialising the printer and selecting CP858.
class Writer {
  public:
    explicit Writer(int columns);

    Writer& align(Align a);
    Writer& bold(bool on);
    Writer& doubleHeight(bool on);
    // Wrapped to the columns; each printed line ends with a line feed.
    Writer& text(const QString& line);
    // `left`, then `right` ending in the last column; on a line of its own when both do not fit.
    Writer& columns(const QString& left, const QString& right);
    Writer& rule();
    Writer& feed(int lines);
    Writer& cut();
    Writer& drawerPulse();
    // The picture in black and white, scaled down (keeping its shape) to at most `maxDots`
    // across and `maxRows` high.
    Writer& raster(const QImage& image, int maxDots, int maxRows = 65535);
    // The shop's logo file across the paper, at most kLogoMaxRows high; nothing when there is
    // none or it cannot be read.
    Writer& logo(const std::optional<QString>& path, int paperWidthMm);

    const QByteArray& bytes() const { return out_; }
    int columnCount() const { return columns_; }

  private:
    int columns_;
    QByteArray out_;
};

// The sale's receipt (the same lines as the PDF page); never opens the drawer.
QByteArray receiptJob(const BusinessSettings& settings, const ReceiptInputs& in, int paperWidthMm);
// Only the cash drawer pulse (pin 2, 50 ms on, 500 ms off).
QByteArray drawerPulseJob();
// A short page to check the printer: the logo and header as on a receipt, the paper's column
// ruler and the date.
QByteArray testPageJob(const BusinessSettings& settings, int paperWidthMm, const QDateTime& at);
// Any other slip (the cash-up) in the printer's own characters: large lines double height,
// rules as dashes, then the cut.
QByteArray slipJob(const QList<printing::PrintService::SlipLine>& lines, int paperWidthMm);
// A ruler as wide as the columns: "----+----1----+----2..."
QString columnRuler(int columns);

}  // namespace kestrava::escpos
