/*
 * Turns the bytes of a spreadsheet's CSV export into records of fields. The text is decoded as
 * UTF-8, or as Windows-1252 when it is not valid UTF-8. The separator is chosen by counting
 * candidates on the first line. A single pass that tracks quote state then splits fields and
 * records. parseCsv also notes the record in which the text ended inside an open quote, so callers
 * can explain a row that swallowed the rest of the file.
 */
#include "app/services/sheets/csv_reader.h"

#include <QStringDecoder>

namespace kestrava {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F; the five unused bytes stay as they are.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Each byte becomes exactly one UTF-16 unit, so the result has as many characters as there are
// bytes. Only bytes 0x80-0x9F go through the table.
QString fromCp1252(const QByteArray& bytes) {
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *dst++ = QChar(b >= 0x80 && b < 0xA0 ? kCp1252High[b - 0x80] : char16_t{b});
    }
    return out;
}

QChar detectDelimiter(const QString& text) {
    int comma = 0, semicolon = 0, tab = 0;
    bool quoted = false;
    // A quote flips the quoted state, so separators and line breaks inside quotes on the header
    // line are not counted. Counting stops at the first unquoted line break.
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char('\n') || c == QLatin1Char('\r')))
            break;
        else if (!quoted && c == QLatin1Char(','))
            ++comma;
        else if (!quoted && c == QLatin1Char(';'))
            ++semicolon;
        else if (!quoted && c == QLatin1Char('\t'))
            ++tab;
    }
    // Ties favour comma, then semicolon. For "a;b,c" both counts are 1, so comma wins. For
    // "a\tb;c" semicolon and tab are 1 each and comma is 0, so semicolon wins.
    if (semicolon > comma && semicolon >= tab) return QLatin1Char(';');
    if (tab > comma && tab > semicolon) return QLatin1Char('\t');
    return QLatin1Char(',');
}

}  // namespace

QString decodeSpreadsheetText(const QByteArray& bytes, QString* encoding) {
    QByteArrayView view(bytes);
    if (view.startsWith("\xEF\xBB\xBF")) view = view.sliced(3);
    // A stateless decoder sees the whole input at once, so hasError reports any invalid sequence
    // anywhere in the file.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(view);
    if (!utf8.hasError()) {
        if (encoding) *encoding = QStringLiteral("UTF-8");
        return text;
    }
    if (encoding) *encoding = QStringLiteral("Windows-1252");
    return fromCp1252(bytes);
}

CsvTable parseCsv(const QByteArray& bytes) {
    CsvTable table;
    const QString text = decodeSpreadsheetText(bytes, &table.encoding);
    const QChar sep = detectDelimiter(text);
    table.delimiter = sep;
    QStringList record;
    QString field;
    bool quoted = false;
    bool fieldStarted = false;
    // endField appends the field as it stands, empty or not, so ",," yields three empty fields.
    auto endField = [&] {
        record.append(field);
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        table.records.append(record);
        record.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Inside quotes, a doubled quote is one literal quote. A lone quote only leaves
                // quoted mode, and later characters still join the same field: "ab"c reads abc.
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && !fieldStarted) {
            quoted = true;
            fieldStarted = true;
        } else if (c == sep) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // CRLF counts as one break, and a lone CR or LF each ends a record. An empty line
            // therefore yields a record holding one empty field.
            if (c == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) ++i;
            endRecord();
        } else {
            field += c;
            fieldStarted = true;
        }
    }
    // At this point records.size() is the index the still-open record will take when the final
    // endRecord appends it.
    if (quoted) table.unclosedQuoteRecord = table.records.size();
    // A last line without a break is still appended. A file ending in a line break adds no extra
    // empty record. A closing empty quoted field counts through fieldStarted.
    if (fieldStarted || !field.isEmpty() || !record.isEmpty()) endRecord();
    return table;
}

}  // namespace kestrava
