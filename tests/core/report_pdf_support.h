#pragma once

// Reads PDFs back (reports and receipts) the way a person's tools would: pdfinfo for the pages,
// pdftotext for the text; and the page boxes as the file itself states them.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QList>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace kestrava::testing {

struct PdfWord {
    QString text;
    int page = 0;  // from 1
    double yMin = 0, yMax = 0;
};

class PdfReader {
  public:
    explicit PdfReader(const QByteArray& pdf) {
        path_ = dir_.filePath(QStringLiteral("doc.pdf"));
        QFile f(path_);
        if (f.open(QIODevice::WriteOnly)) f.write(pdf);
    }
    static PdfReader fromFile(const QString& path) {
        QFile f(path);
        return PdfReader(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    }

    // Every page's size in points, from the document's /MediaBox entries.
    static QList<QSizeF> mediaBoxes(const QByteArray& pdf) {
        QList<QSizeF> sizes;
        static const QRegularExpression box(
            QStringLiteral("/MediaBox \\[\\s*0 0 ([0-9.]+) ([0-9.]+)\\s*\\]"));
        auto it = box.globalMatch(QString::fromLatin1(pdf));
        while (it.hasNext()) {
            const auto m = it.next();
            sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
        }
        return sizes;
    }

    QString info() const { return run(QStringLiteral("pdfinfo"), {path_}); }
    // The first page's size in points, as pdfinfo gives it ("Page size: 164 x 311 pts").
    QSizeF pageSize() const {
        const auto m = QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"))
                           .match(info());
        return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
    }
    int pages() const {
        const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info());
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    }
    bool isA4() const {
        const QString i = info();
        if (!i.contains(QStringLiteral("(A4)"))) ADD_FAILURE() << i.toStdString();
        return i.contains(QStringLiteral("(A4)"));
    }
    // The text in reading order; page = 0 for all pages.
    QString text(int page = 0) const {
        QStringList args{QStringLiteral("-layout")};
        if (page > 0)
            args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
                 << QString::number(page);
        return run(QStringLiteral("pdftotext"), args << path_ << QStringLiteral("-"));
    }
    // The text's lines, blanks at both ends removed and runs of blanks made one.
    QStringList lines(int page = 0) const {
        QStringList out;
        for (const QString& l : text(page).split(QLatin1Char('\n'))) {
            const QString s = l.simplified();
            if (!s.isEmpty()) out << s;
        }
        return out;
    }
    // All text with every blank and line break removed: shows that nothing was cut.
    QString squeezed() const {
        return run(QStringLiteral("pdftotext"),
                   {QStringLiteral("-raw"), path_, QStringLiteral("-")})
            .remove(QRegularExpression(QStringLiteral("\\s+")));
    }
    QList<PdfWord> words() const {
        const QString html =
            run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path_, QStringLiteral("-")});
        static const QRegularExpression pageRe(QStringLiteral("<page "));
        static const QRegularExpression wordRe(
            QStringLiteral("<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                           "yMax=\"([\\d.]+)\">([^<]*)</word>"));
        QList<PdfWord> out;
        int page = 0;
        for (const QString& line : html.split(QLatin1Char('\n'))) {
            if (line.contains(pageRe)) ++page;
            const auto m = wordRe.match(line);
            if (m.hasMatch())
                out.append(
                    {m.captured(5), page, m.captured(2).toDouble(), m.captured(4).toDouble()});
        }
        return out;
    }

  private:
    static QString run(const QString& program, const QStringList& args) {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60'000) || p.exitCode() != 0) {
            ADD_FAILURE() << program.toStdString()
                          << " failed: " << p.readAllStandardError().toStdString();
            return {};
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    QTemporaryDir dir_;
    QString path_;
};

}  // namespace kestrava::testing
