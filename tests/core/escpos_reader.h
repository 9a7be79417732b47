/*
 * readEscPos walks the bytes once, tracking the alignment, bold and double-height settings in
 * force and a line under construction. Printable bytes join that line; a line feed closes it into
 * PrintedJob::lines with the settings captured at its first byte. Commands change those settings
 * or add rasters, pulses, cuts, initialise and status counts to the job. Tests then inspect the
 * job through texts() and find().
 */
#pragma once

// Decodes the bytes a receipt printer is sent, as far as the tests need: text lines with the
// alignment, emphasis and size in force when each was printed, pictures, drawer pulses and
// cuts. Any command it does not know fails the read, so nothing stray reaches the paper.

#include <QByteArray>
#include <QList>
#include <QString>

#include <stdexcept>

namespace kestrava::testing {

struct PrintedLine {
    QByteArray bytes;  // as sent, in the printer's code page
    int align = 0;     // 0 left, 1 centre, 2 right
    bool bold = false;
    bool doubleHeight = false;
    // Latin-1 maps each byte to one character, so a line's text length equals the bytes sent,
    // which the column-width checks rely on.
    QString text() const { return QString::fromLatin1(bytes); }
};

struct PrintedRaster {
    // Each row is widthBytes bytes of eight dots; data holds widthBytes × rows bytes.
    int widthBytes = 0;
    int rows = 0;
    QByteArray data;
};

struct DrawerPulse {
    // The on and off times are in the printer's units, which the writer tests read as 2 ms each.
    int pin = 0, onUnits = 0, offUnits = 0;
};

struct PrintedJob {
    QList<PrintedLine> lines;
    QList<PrintedRaster> rasters;
    QList<DrawerPulse> pulses;
    int initialises = 0;
    int statusRequests = 0;  // real-time status requests (DLE EOT n)
    // Stays -1 until an ESC t command is read.
    int codePage = -1;
    int cuts = 0;
    // True only when the last command was a cut, or a status request that came straight after one.
    bool endsWithCut = false;

    QStringList texts() const {
        QStringList out;
        for (const PrintedLine& l : lines) out << l.text();
        return out;
    }
    // Returns the first line whose text starts with the prefix, or null; the pointer points into
    // lines and lives only as long as this job.
    const PrintedLine* find(const QString& start) const {
        for (const PrintedLine& l : lines)
            if (l.text().startsWith(start)) return &l;
        return nullptr;
    }
};

inline PrintedJob readEscPos(const QByteArray& b) {
    PrintedJob job;
    PrintedLine current;
    int align = 0;
    bool bold = false;
    bool doubleHeight = false;
    qsizetype i = 0;
    // Throws when fewer than n bytes remain from i, so a truncated command fails instead of
    // reading past the end.
    const auto need = [&](qsizetype n) {
        if (i + n > b.size()) throw std::runtime_error("command cut short");
    };
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(b.at(k)); };
    while (i < b.size()) {
        const unsigned char c = at(i);
        // Every byte clears endsWithCut, so anything after a cut means the job no longer ends on
        // one; a status request restores the earlier value.
        const bool cutBefore = job.endsWithCut;
        job.endsWithCut = false;
        if (c == 0x1B) {
            need(2);
            const char cmd = b.at(i + 1);
            if (cmd == '@') {
                ++job.initialises;
                align = 0;
                bold = doubleHeight = false;
                i += 2;
            } else if (cmd == 't' || cmd == 'a' || cmd == 'E' || cmd == 'd') {
                need(3);
                const int n = at(i + 2);
                if (cmd == 't') job.codePage = n;
                if (cmd == 'a') align = n;
                if (cmd == 'E') bold = n & 1;
                if (cmd == 'd')
                    for (int k = 0; k < n; ++k) job.lines.append(PrintedLine{});
                i += 3;
            } else if (cmd == 'p') {
                need(5);
                job.pulses.append(DrawerPulse{at(i + 2), at(i + 3), at(i + 4)});
                i += 5;
            } else {
                throw std::runtime_error("unknown ESC command");
            }
        } else if (c == 0x1D) {
            need(2);
            const char cmd = b.at(i + 1);
            if (cmd == '!') {
                need(3);
                // Double height counts only when the low three bits of the size byte are exactly
                // 1; any other value reads as normal height.
                doubleHeight = (at(i + 2) & 0x07) == 1;
                i += 3;
            } else if (cmd == 'V') {
                need(3);
                const int m = at(i + 2);
                // Cut modes 65 and 66 carry one extra byte, so the command is four bytes long;
                // other modes are three.
                i += (m == 65 || m == 66) ? 4 : 3;
                if (i > b.size()) throw std::runtime_error("cut cut short");
                ++job.cuts;
                job.endsWithCut = true;
            } else if (cmd == 'v') {
                // GS v 0 has an eight-byte header with little-endian width in bytes and row count,
                // then widthBytes × rows bytes of dots; the mode byte is not checked.
                need(8);
                if (b.at(i + 2) != '0') throw std::runtime_error("unknown raster form");
                PrintedRaster r;
                r.widthBytes = at(i + 4) | (at(i + 5) << 8);
                r.rows = at(i + 6) | (at(i + 7) << 8);
                i += 8;
                need(static_cast<qsizetype>(r.widthBytes) * r.rows);
                r.data = b.mid(i, static_cast<qsizetype>(r.widthBytes) * r.rows);
                i += r.data.size();
                job.rasters.append(r);
            } else {
                throw std::runtime_error("unknown GS command");
            }
        } else if (c == 0x10) {
            need(3);
            // Only DLE EOT with n from 1 to 4 is accepted.
            if (at(i + 1) != 0x04 || at(i + 2) < 1 || at(i + 2) > 4)
                throw std::runtime_error("unknown DLE command");
            ++job.statusRequests;
            job.endsWithCut = cutBefore;  // asked after the job: the paper is as it was
            i += 3;
        } else if (c == 0x0A) {
            // A bare line feed makes a blank line with the settings current now; otherwise the
            // settings captured at the line's first byte stay.
            current.align = current.bytes.isEmpty() ? align : current.align;
            if (current.bytes.isEmpty()) {
                current.bold = bold;
                current.doubleHeight = doubleHeight;
            }
            job.lines.append(current);
            current = PrintedLine{};
            ++i;
        } else if (c < 0x20 || c == 0x7F) {
            throw std::runtime_error("stray control byte");
        } else {
            if (current.bytes.isEmpty()) {
                current.align = align;
                current.bold = bold;
                current.doubleHeight = doubleHeight;
            }
            current.bytes.append(static_cast<char>(c));
            ++i;
        }
    }
    // Text left with no final line feed fails the read, since the printer would not print it.
    if (!current.bytes.isEmpty()) throw std::runtime_error("text left without a line feed");
    return job;
}

}  // namespace kestrava::testing
