#include "app/services/printing/escpos_writer.h"

#include "app/services/printing/print_service.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kestrava::escpos {

namespace {

constexpr char ESC = 0x1B;
constexpr char GS = 0x1D;
constexpr char LF = 0x0A;
// The value ESC t takes to select CP858; sent once, by the Writer constructor.
constexpr int kCodePageCp858 = 19;
constexpr int kRasterBand = 255;  // rows per raster command; small enough for any buffer

// The upper half of CP858, byte 0x80 onwards.
constexpr char16_t kCp858High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557,
    0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB,
    0x00C8, 0x20AC, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE, 0x00DE, 0x00DA, 0x00DB, 0x00D9,
    0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// The inverse of kCp858High, from a Unicode value to the byte 0x80 plus its index, built on first
// use; C++ runs a static local's initializer only once, even when threads race to it.
const QHash<char16_t, char>& cp858() {
    static const QHash<char16_t, char> table = [] {
        QHash<char16_t, char> t;
        for (int i = 0; i < 128; ++i) t.insert(kCp858High[i], static_cast<char>(0x80 + i));
        return t;
    }();
    return table;
}

// Readable stand-ins for common characters the code page lacks.
QString asciiFor(char32_t c) {
    switch (c) {
        case 0x2018:
        case 0x2019:
        case 0x201A:
        case 0x2032:
            return QStringLiteral("'");
        case 0x201C:
        case 0x201D:
        case 0x201E:
        case 0x2033:
            return QStringLiteral("\"");
        case 0x2010:
        case 0x2011:
        case 0x2012:
        case 0x2013:
        case 0x2014:
        case 0x2015:
        case 0x2212:
            return QStringLiteral("-");
        case 0x2026:
            return QStringLiteral("...");
        case 0x2022:
        case 0x00B7:
            return QStringLiteral("*");
        case 0x0152:
            return QStringLiteral("OE");
        case 0x0153:
            return QStringLiteral("oe");
        case 0x0141:
            return QStringLiteral("L");
        case 0x0142:
            return QStringLiteral("l");
        case 0x0110:
            return QStringLiteral("D");
        case 0x0111:
            return QStringLiteral("d");
        case 0x0131:
            return QStringLiteral("i");
        case 0x2122:
            return QStringLiteral("TM");
        default:
            return {};
    }
}

// Printable ASCII is always in the page. The no-break space and soft hyphen are refused here, so
// printable() turns them into a space or drops them rather than sending them as high bytes;
// nothing beyond 0xFFFF can be in the page.
bool inCodePage(char32_t c) {
    if (c >= 0x20 && c < 0x7F) return true;
    return c <= 0xFFFF && c != 0x00A0 && c != 0x00AD && cp858().contains(static_cast<char16_t>(c));
}

// Each int is narrowed to one byte; callers keep values in 0..255 (feed clamps its count, raster
// masks its sizes).
void appendCommand(QByteArray& out, std::initializer_list<int> bytes) {
    for (int b : bytes) out.append(static_cast<char>(b));
}

// The logo file, or a null image when there is none or it cannot be read.
QImage readLogo(const std::optional<QString>& path) {
    // An unset, empty or non-file path gives a null image without opening anything; a file that
    // fails to decode also gives a null image from read(), and raster() writes nothing for a null
    // image.
    if (!path || path->isEmpty() || !QFileInfo(*path).isFile()) return {};
    QImageReader reader(*path);
    return reader.read();
}

// The amount at the end of a receipt line, right-aligned; the rest of the line as its label.
QString labelOf(const QString& line, const QString& amount) {
    // For the line "Cash  12.50" and amount "12.50" this gives "Cash" with its trailing spaces
    // removed; a line that does not end in the amount comes back whole.
    if (!line.endsWith(amount)) return line;
    QString label = line.left(line.size() - amount.size());
    while (label.endsWith(QLatin1Char(' '))) label.chop(1);
    return label;
}

}  // namespace

// Any width under 80 mm is laid out as 58 mm paper.
int columnsFor(int paperWidthMm) {
    return paperWidthMm >= 80 ? 48 : 32;
}
int dotsFor(int paperWidthMm) {
    return paperWidthMm >= 80 ? 576 : 384;
}

QString printable(const QString& text) {
    QString out;
    // Composing first joins a letter and a separate combining accent into one character, so it can
    // match a precomposed character of the code page before any fallback runs.
    const QString composed = text.normalized(QString::NormalizationForm_C);
    for (char32_t c : composed.toUcs4()) {
        // Tabs, line breaks and the no-break space become ordinary spaces, so the text never
        // starts a printer line by itself and wrap() can break at them.
        if (c == '\t' || c == '\n' || c == '\r' || c == 0x00A0) {
            out += QLatin1Char(' ');
        } else if (c < 0x20 || c == 0x7F || c == 0x00AD || (c >= 0x80 && c < 0xA0)) {
            // Control characters would be commands to the printer; soft hyphens are invisible.
            continue;
        } else if (inCodePage(c)) {
            out += QString::fromUcs4(&c, 1);
        } else if (const QString stand = asciiFor(c); !stand.isEmpty()) {
            out += stand;
        } else {
            // The letter without its accents when the code page has that ("ş" -> "s").
            QString base;
            const QString decomposed =
                QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_D);
            // Keeps the decomposed pieces that are not combining marks and that the page holds; a
            // character with no such piece becomes a single "?".
            for (QChar d : decomposed)
                if (d.category() != QChar::Mark_NonSpacing && inCodePage(d.unicode())) base += d;
            out += base.isEmpty() ? QStringLiteral("?") : base;
        }
    }
    return out;
}

QByteArray encode(const QString& text) {
    QByteArray out;
    const QString safe = printable(text);
    out.reserve(safe.size());
    // After printable() each character is either ASCII, sent as its own byte, or one found in the
    // table; the '?' default covers a character that is neither.
    for (QChar c : safe) {
        const char16_t u = c.unicode();
        out.append(u < 0x80 ? static_cast<char>(u) : cp858().value(u, '?'));
    }
    return out;
}

QStringList wrap(const QString& text, int columns) {
    const QString safe = printable(text);
    QStringList lines;
    QString line;
    // Words keep the spaces before them, so an indent at the start of the line stays.
    qsizetype i = 0;
    // Columns 8, text "  hello world": the words are "  hello" (7) and " world" (6); the first
    // fits, adding the second would make 13, so "  hello" is emitted and "world" starts the next
    // line.
    while (i < safe.size()) {
        qsizetype end = i;
        while (end < safe.size() && safe.at(end) == QLatin1Char(' ')) ++end;
        while (end < safe.size() && safe.at(end) != QLatin1Char(' ')) ++end;
        QString word = safe.mid(i, end - i);
        i = end;
        if (line.size() + word.size() <= columns) {
            line += word;
            continue;
        }
        if (!line.trimmed().isEmpty()) {
            lines << line;
            line.clear();
            // The space that separated the word from the finished line is dropped, so the new line
            // does not begin indented.
            word = word.trimmed();
        }
        while (word.size() > columns) {  // longer than a line: cut it between characters
            lines << word.left(columns);
            word = word.mid(columns);
        }
        // What is left of a long word starts the next line: "abcdefghij" at 4 columns emits "abcd"
        // and "efgh" and keeps "ij".
        line = word;
    }
    // A last line of only spaces is dropped, but empty or all-space text still yields one empty
    // line, so text() prints one line feed for it.
    if (!line.trimmed().isEmpty() || lines.isEmpty()) lines << line;
    return lines;
}

// Every tenth column shows its tens digit modulo 10, every other fifth a '+': 12 columns give
// "----+----1--", and column 100 shows '0'.
QString columnRuler(int columns) {
    QString ruler;
    for (int c = 1; c <= columns; ++c) {
        if (c % 10 == 0)
            ruler += QString::number(c / 10 % 10);
        else if (c % 5 == 0)
            ruler += QLatin1Char('+');
        else
            ruler += QLatin1Char('-');
    }
    return ruler;
}

// ESC @ resets the printer's modes, so it has to come before the code page is chosen; every job
// thus starts from the same state whatever the last one left set.
Writer::Writer(int columns) : columns_(columns) {
    appendCommand(out_, {ESC, '@'});
    appendCommand(out_, {ESC, 't', kCodePageCp858});
}

Writer& Writer::align(Align a) {
    appendCommand(out_, {ESC, 'a', static_cast<int>(a)});
    return *this;
}

Writer& Writer::bold(bool on) {
    appendCommand(out_, {ESC, 'E', on ? 1 : 0});
    return *this;
}

Writer& Writer::doubleHeight(bool on) {
    // GS ! with 0x01 doubles only the height, so the column count stays the same; 0x00 returns to
    // normal size.
    appendCommand(out_, {GS, '!', on ? 0x01 : 0x00});
    return *this;
}

Writer& Writer::text(const QString& line) {
    for (const QString& l : wrap(line, columns_)) {
        out_ += encode(l);
        out_ += LF;
    }
    return *this;
}

Writer& Writer::columns(const QString& left, const QString& right) {
    const QString l = printable(left);
    const QString r = printable(right);
    // Fits when at least one space separates the parts: at 32 columns "Total" and "12.50" get 22
    // spaces between them, so the amount ends in column 32.
    if (l.size() + 1 + r.size() <= columns_) {
        out_ += encode(l + QString(columns_ - l.size() - r.size(), QLatin1Char(' ')) + r);
        out_ += LF;
        return *this;
    }
    // Otherwise the left part goes on its own wrapped lines, then each wrapped piece of the right
    // part is padded on the left to end in the last column.
    text(l);
    for (const QString& piece : wrap(r, columns_)) {
        out_ += encode(QString(columns_ - piece.size(), QLatin1Char(' ')) + piece);
        out_ += LF;
    }
    return *this;
}

Writer& Writer::rule() {
    // Plain ASCII dashes need no encoding; the rule spans every column.
    out_ += QByteArray(columns_, '-');
    out_ += LF;
    return *this;
}

Writer& Writer::feed(int lines) {
    // ESC d takes a one-byte line count, hence the clamp to 0..255.
    appendCommand(out_, {ESC, 'd', std::clamp(lines, 0, 255)});
    return *this;
}

Writer& Writer::cut() {
    appendCommand(out_, {GS, 'V', 66, 0});  // feed to the cutter, then a partial cut
    return *this;
}

Writer& Writer::drawerPulse() {
    // 25 × 2 ms gives the 50 ms on time, 250 × 2 ms the 500 ms off time.
    appendCommand(out_, {ESC, 'p', 0, 25, 250});  // times in 2 ms units
    return *this;
}

Writer& Writer::raster(const QImage& image, int maxDots, int maxRows) {
    if (image.isNull() || image.width() <= 0 || maxDots <= 0 || maxRows <= 0) return *this;
    QImage scaled = image;
    // Only shrinking happens; a smaller image keeps its size. The tighter of the two limits sets
    // one factor for both sides: 800 × 600 at 576 dots and 240 rows gives min(0.72, 0.4) = 0.4, so
    // 320 × 240.
    if (image.width() > maxDots || image.height() > maxRows) {
        const double f = std::min(static_cast<double>(maxDots) / image.width(),
                                  static_cast<double>(maxRows) / image.height());
        // Each side stays at least 1 so a very thin picture does not scale to nothing, and
        // rounding cannot push a side past its limit.
        const int w = std::clamp(static_cast<int>(std::lround(image.width() * f)), 1, maxDots);
        const int h = std::clamp(static_cast<int>(std::lround(image.height() * f)), 1, maxRows);
        scaled = image.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (scaled.isNull() || scaled.width() <= 0 || scaled.height() <= 0) return *this;
    // Transparent parts are paper: flatten onto white before taking black and white.
    QImage flat(scaled.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    {
        // The painter lives in its own block so it has finished drawing on flat before flat is
        // converted.
        QPainter p(&flat);
        p.drawImage(0, 0, scaled);
    }
    const QImage grey = flat.convertToFormat(QImage::Format_Grayscale8);
    const int width = grey.width();
    // Rows are padded to whole bytes: 320 dots take 40 bytes, 300 dots take 38 with the last four
    // bits left white.
    const int bytesPerRow = (width + 7) / 8;
    // Sent in bands of at most kRasterBand rows, each with its own GS v 0 header: 600 rows go out
    // as 255, 255 and 90.
    for (int top = 0; top < grey.height(); top += kRasterBand) {
        const int rows = std::min(kRasterBand, grey.height() - top);
        appendCommand(
            out_, {GS, 'v', '0', 0, bytesPerRow & 0xFF, bytesPerRow >> 8, rows & 0xFF, rows >> 8});
        for (int y = top; y < top + rows; ++y) {
            const uchar* line = grey.constScanLine(y);
            for (int bx = 0; bx < bytesPerRow; ++bx) {
                int byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = bx * 8 + bit;
                    // A pixel darker than mid grey sets a bit, the leftmost pixel in the top bit
                    // of each byte; padding bits past the width stay clear.
                    if (x < width && line[x] < 128) byte |= 0x80 >> bit;
                }
                out_.append(static_cast<char>(byte));
            }
        }
    }
    return *this;
}

Writer& Writer::logo(const std::optional<QString>& path, int paperWidthMm) {
    return raster(readLogo(path), dotsFor(paperWidthMm), kLogoMaxRows);
}

// The centred block holds the logo, the name, the address, the phone and any reprint or return
// notice; the body is left-aligned, each item's name in bold with its amount line under it and a
// voided mark when that item was voided.
QByteArray receiptJob(const BusinessSettings& settings, const ReceiptInputs& in, int paperWidthMm) {
    Writer w(columnsFor(paperWidthMm));
    w.align(Align::Centre);
    w.logo(settings.logoPath, paperWidthMm);
    w.bold(true).doubleHeight(true).text(ReceiptService::headerName(settings.businessName));
    w.doubleHeight(false).bold(false);
    if (!settings.address.isEmpty()) w.text(settings.address);
    if (!settings.phone.isEmpty()) w.text(settings.phone);
    if (in.reprintedAt) {
        w.bold(true).text(QString::fromLatin1(ReceiptService::kReprint)).bold(false);
        w.text(ReceiptService::reprintLine(*in.reprintedAt));
    }
    if (in.returnOf) {
        w.bold(true).text(QString::fromLatin1(ReceiptService::kReturn)).bold(false);
        w.text(ReceiptService::returnOfLine(*in.returnOf));
    }
    w.align(Align::Left).rule();
    w.text(ReceiptService::dateLine(in.saleTime));
    w.text(ReceiptService::cashierLine(in.cashierId, in.cashierName));
    if (!in.reference.isEmpty()) w.text(ReceiptService::referenceLine(in.reference));
    w.rule();
    for (qsizetype i = 0; i < in.items.size(); ++i) {
        const CartItem& item = in.items.at(i);
        w.bold(true).text(item.product.name).bold(false);
        const QString amount = ReceiptService::itemAmount(item);
        w.columns(labelOf(ReceiptService::itemAmountLine(item), amount), amount);
        if (in.itemVoided(i))
            w.bold(true).text(QString::fromLatin1(ReceiptService::kVoidedMark)).bold(false);
    }
    w.rule();
    const QString total = ReceiptService::currencyAmount(in.currency, in.total);
    w.bold(true).doubleHeight(true);
    w.columns(labelOf(ReceiptService::totalLine(in), total), total);
    w.doubleHeight(false).bold(false);
    // The rate line, and the dollar total when there is one, appear only when showsRate() holds;
    // the code then reads *in.rate.
    if (in.showsRate()) {
        w.text(ReceiptService::rateLine(in.currency, *in.rate));
        if (in.totalUsd) {
            const QString dollars = usd(*in.totalUsd);
            w.columns(labelOf(ReceiptService::usdTotalLine(*in.totalUsd), dollars), dollars);
        }
    }
    w.text(ReceiptService::paymentLabel(in.paymentMethod, in.paymentDetail));
    if (in.cashTendered) {
        const QString received = ReceiptService::currencyAmount(in.currency, *in.cashTendered);
        w.columns(
            labelOf(ReceiptService::cashReceivedLine(in.currency, *in.cashTendered), received),
            received);
        const QString changeLine =
            ReceiptService::changeLine(in.currency, *in.cashTendered, in.total);
        // The change amount is whatever follows the first ": " in the change line; labelOf() takes
        // the rest as its label.
        const QString change = changeLine.section(QStringLiteral(": "), 1);
        w.bold(true).columns(labelOf(changeLine, change), change).bold(false);
    }
    w.rule();
    w.align(Align::Centre).text(QString::fromLatin1(ReceiptService::kClosingLine));
    w.align(Align::Left).feed(3).cut();
    return w.bytes();
}

QByteArray drawerPulseJob() {
    // With no text the column count has no effect; the job still begins with the reset and code
    // page commands but has no feed or cut.
    Writer w(32);
    w.drawerPulse();
    return w.bytes();
}

QByteArray testPageJob(const BusinessSettings& settings, int paperWidthMm, const QDateTime& at) {
    const int columns = columnsFor(paperWidthMm);
    Writer w(columns);
    w.align(Align::Centre);
    w.logo(settings.logoPath, paperWidthMm);
    w.bold(true).doubleHeight(true).text(ReceiptService::headerName(settings.businessName));
    w.doubleHeight(false).bold(false);
    if (!settings.address.isEmpty()) w.text(settings.address);
    if (!settings.phone.isEmpty()) w.text(settings.phone);
    w.bold(true).text(QStringLiteral("Test print")).bold(false);
    w.align(Align::Left).rule();
    // Shows the width and column count; the ruler under it shows where the last column falls on
    // the paper.
    w.text(QStringLiteral("%1 mm paper, %2 columns").arg(paperWidthMm).arg(columns));
    w.text(columnRuler(columns));
    w.text(QStringLiteral("Date: ") + printing::PrintService::formatDate(at));
    w.rule();
    w.feed(3).cut();
    return w.bytes();
}

QByteArray slipJob(const QList<printing::PrintService::SlipLine>& lines, int paperWidthMm) {
    Writer w(columnsFor(paperWidthMm));
    for (const auto& line : lines) {
        // A rule line prints only left-aligned dashes; its other fields are ignored.
        if (line.rule) {
            w.align(Align::Left).rule();
            continue;
        }
        // A pointSize of 12 or more prints double height; bold and double height are reset after
        // every line, so each line's own flags decide its style.
        const bool large = line.pointSize >= 12;
        w.align(line.centred ? Align::Centre : Align::Left).bold(line.bold).doubleHeight(large);
        w.text(line.text);
        w.doubleHeight(false).bold(false);
    }
    w.align(Align::Left).feed(3).cut();
    return w.bytes();
}

}  // namespace kestrava::escpos
