#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestrava {

// A CSV file as read: its records (the header is record 1), the separator found and the
// encoding it was written in.
struct CsvTable {
    QList<QStringList> records;
    QChar delimiter = QLatin1Char(',');
    QString encoding;  // "UTF-8" or "Windows-1252"
    // The record in which the file ended inside a quoted field (a quote never closed, so every
    // line after it was read into that field); -1 when every quote was closed.
    qsizetype unclosedQuoteRecord = -1;
};

// Text of a file saved by a spreadsheet program: UTF-8 with or without a byte-order mark, or,
// when the bytes are not UTF-8, Windows-1252 (what those programs write on Windows).
QString decodeSpreadsheetText(const QByteArray& bytes, QString* encoding = nullptr);

// Reads RFC 4180 CSV: the separator is whichever of comma, semicolon and tab the first line
// holds most of (outside quotes); quoted fields may hold separators, doubled quotes and line
// breaks; CRLF, LF and CR all end a record.
CsvTable parseCsv(const QByteArray& bytes);

}  // namespace kestrava
