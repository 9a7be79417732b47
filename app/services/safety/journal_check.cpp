#include "app/services/safety/journal_check.h"
#include "app/services/safety/internal/raw_read.h"

#include "app/db/schema.h"
#include "app/db/database_files.h"
#include "app/db/sqlite.h"
#include "app/utils/json_text.h"

#include <QDateTime>

#include <openssl/evp.h>

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace kestrava {

namespace {

using Hex = std::array<char, 64>;

// SHA-256 to lower-case hex with one reusable context: the check hashes a million lines.
class Hasher {
  public:
    Hasher() : md_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), ctx_(EVP_MD_CTX_new()) {
        if (!md_ || !ctx_) throw std::runtime_error("SHA-256 is not available");
    }
    ~Hasher() {
        EVP_MD_CTX_free(ctx_);
        EVP_MD_free(md_);
    }
    Hasher(const Hasher&) = delete;
    Hasher& operator=(const Hasher&) = delete;

    Hex hex(std::string_view a, std::string_view b) {
        unsigned char digest[32];
        unsigned int len = 0;
        if (EVP_DigestInit_ex2(ctx_, md_, nullptr) != 1 ||
            EVP_DigestUpdate(ctx_, a.data(), a.size()) != 1 ||
            EVP_DigestUpdate(ctx_, b.data(), b.size()) != 1 ||
            EVP_DigestFinal_ex(ctx_, digest, &len) != 1)
            throw std::runtime_error("SHA-256 failed");
        static const char* digits = "0123456789abcdef";
        Hex out;
        for (int i = 0; i < 32; ++i) {
            out[2 * i] = digits[digest[i] >> 4];
            out[2 * i + 1] = digits[digest[i] & 0x0f];
        }
        return out;
    }

  private:
    EVP_MD* md_;
    EVP_MD_CTX* ctx_;
};

std::string_view view(const Hex& h) {
    return {h.data(), h.size()};
}
std::string_view view(const QByteArray& b) {
    return {b.constData(), static_cast<size_t>(b.size())};
}

// A text column as a JSON string, byte for byte as the store wrote it when the line was linked.
void appendText(QByteArray& out, sqlite3_stmt* s, int col) {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, col));
    const int len = sqlite3_column_bytes(s, col);
    bool plain = true;
    for (int i = 0; i < len && plain; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        plain = c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
    }
    if (plain) {
        out.append('"').append(bytes, len).append('"');
    } else {
        appendJsonString(out, QString::fromUtf8(bytes, len));
    }
}

QString textOf(sqlite3_stmt* s, int col) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, col)),
                             sqlite3_column_bytes(s, col));
}

// Columns of the replay query.
enum Col {
    kRowid,
    kUuid,
    kProduct,
    kQty,
    kCurrency,
    kRate,
    kTotal,
    kCode,
    kTime,
    kCashier,
    kPrev,
    kSynced
};

// The line's chain text up to and including "synced": (the flag and "}" follow).
void chainPrefix(QByteArray& out, sqlite3_stmt* s) {
    out.clear();
    out.append("{\"product_id\":").append(QByteArray::number(sqlite3_column_int64(s, kProduct)));
    out.append(",\"qty\":").append(QByteArray::number(sqlite3_column_int64(s, kQty)));
    out.append(",\"currency_used\":");
    appendText(out, s, kCurrency);
    out.append(",\"rate_at_sale\":").append(formatReal(sqlite3_column_double(s, kRate)));
    out.append(",\"total_usd_equiv\":").append(formatReal(sqlite3_column_double(s, kTotal)));
    out.append(",\"ecocash_code\":");
    appendText(out, s, kCode);
    out.append(",\"timestamp\":").append(QByteArray::number(sqlite3_column_int64(s, kTime)));
    out.append(",\"cashier_id\":").append(QByteArray::number(sqlite3_column_int64(s, kCashier)));
    out.append(",\"synced\":");
}

QByteArray legacyText(sqlite3_stmt* s, std::int64_t synced) {
    return db::legacySaleMapText(db::LegacySaleRow{
        sqlite3_column_int64(s, kProduct), sqlite3_column_int64(s, kQty), textOf(s, kCurrency),
        sqlite3_column_double(s, kRate), sqlite3_column_double(s, kTotal), textOf(s, kCode),
        sqlite3_column_int64(s, kTime), sqlite3_column_int64(s, kCashier), synced});
}

// The synced flag a line may have been linked with: as stored, or 0 when it was marked synced
// later (marking never rehashes; a line never goes back from 1 to 0).
int syncedVariants(sqlite3_stmt* s, std::int64_t out[2]) {
    const bool one =
        sqlite3_column_type(s, kSynced) != SQLITE_NULL && sqlite3_column_int64(s, kSynced) == 1;
    if (!one) {
        out[0] = 0;
        return 1;
    }
    out[0] = 1;
    out[1] = 0;
    return 2;
}

// What a later line chains on: the stored hash, or for a line stored without one (the first
// line ever, or the oldest line carried over from a version-1 file) the hashes its own text
// may have had when the later line was linked.
struct Anchor {
    std::int64_t timestamp = 0;
    QByteArray stored;                // empty when the line has no hash
    std::vector<QByteArray> current;  // chain-text anchors of a hashless line
    std::vector<QByteArray> legacy;   // map-text anchors of a hashless version-1 line
};

// One stored line as the replay reads it from the current row of the replay query.
struct Line {
    sqlite3_stmt* row;
    std::int64_t timestamp;
    bool hasHash;
    QByteArray stored;  // the chain hash it carries; empty when none
    std::int64_t variants[2];
    int nVariants;
    const QByteArray& prefix;  // chain text up to the synced flag
};

Line readLine(sqlite3_stmt* s, QByteArray& prefix) {
    const bool hasHash = sqlite3_column_type(s, kPrev) != SQLITE_NULL;
    Line line{s,
              sqlite3_column_int64(s, kTime),
              hasHash,
              hasHash ? QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, kPrev)),
                                   sqlite3_column_bytes(s, kPrev))
                      : QByteArray(),
              {0, 0},
              0,
              prefix};
    line.nVariants = syncedVariants(s, line.variants);
    chainPrefix(prefix, s);
    return line;
}

// Replays the chain line by line: whether each line follows from those before it, and which
// line the next one chains on.
class ChainReplay {
  public:
    // Whether `line` carries the hash the lines before it call for; `expected` gets the first
    // hash it could have carried (left empty for the first line stored).
    bool follows(const Line& line, QString& expected) {
        if (!latest_) return !line.hasHash;  // only the first line stored carries no hash
        const bool current = matchesChainText(line, expected);
        if (current) legacyPrefix_ = false;
        return current || (legacyPrefix_ && line.hasHash && matchesLegacyText(line));
    }

    // Makes `line` the one later lines chain on when it is the latest so far: the greatest
    // timestamp, the last stored among equals.
    void advance(const Line& line) {
        if (latest_ && line.timestamp < latest_->timestamp) return;
        latest_ = anchorOf(line);
    }

  private:
    std::string_view withFlag(const Line& line, std::int64_t synced) {
        text_ = line.prefix;
        text_.append(synced == 1 ? "1}" : "0}");
        return view(text_);
    }

    bool matchesChainText(const Line& line, QString& expected) {
        std::vector<std::string_view> anchors;
        if (!latest_->stored.isEmpty())
            anchors.push_back(view(latest_->stored));
        else
            for (const auto& a : latest_->current) anchors.push_back(view(a));
        for (int v = 0; v < line.nVariants; ++v) {
            const std::string_view text = withFlag(line, line.variants[v]);
            for (std::string_view a : anchors) {
                const Hex h = hasher_.hex(a, text);
                if (expected.isEmpty()) expected = QString::fromLatin1(h.data(), 64);
                if (line.hasHash && view(h) == view(line.stored)) return true;
            }
        }
        return false;
    }

    // Lines rebuilt from a version-1 file were linked over the old map text.
    bool matchesLegacyText(const Line& line) {
        std::vector<std::string_view> anchors;
        if (!latest_->stored.isEmpty())
            anchors.push_back(view(latest_->stored));
        else
            for (const auto& a : latest_->legacy) anchors.push_back(view(a));
        for (int v = 0; v < line.nVariants; ++v) {
            const QByteArray map = legacyText(line.row, line.variants[v]);
            for (std::string_view a : anchors)
                if (view(hasher_.hex(a, view(map))) == view(line.stored)) return true;
        }
        return false;
    }

    Anchor anchorOf(const Line& line) {
        Anchor a;
        a.timestamp = line.timestamp;
        if (line.hasHash) {
            a.stored = line.stored;
            return a;
        }
        for (int v = 0; v < line.nVariants; ++v) {
            const Hex h = hasher_.hex({}, withFlag(line, line.variants[v]));
            a.current.emplace_back(h.data(), 64);
            const Hex l = hasher_.hex({}, view(legacyText(line.row, line.variants[v])));
            a.legacy.emplace_back(l.data(), 64);
        }
        return a;
    }

    Hasher hasher_;
    std::optional<Anchor> latest_;
    bool legacyPrefix_ = true;  // lines so far all follow the version-1 rebuild's rule
    QByteArray text_;
};

using safety_detail::HandleReadTransaction;

db::Statement prepare(sqlite3* db, const char* sql) {
    return safety_detail::prepareOn(db, sql);
}

std::int64_t countLines(sqlite3* db) {
    auto count = prepare(db, "SELECT count(*) FROM sales");
    count.step();
    return count.int64(0);
}

// Where and how the chain breaks at `line`. Ends the replay query: the product's name is read
// after it.
JournalBreak describeBreak(sqlite3* db, db::Statement& rows, const Line& line,
                           std::int64_t position, std::int64_t lines, const QString& expected) {
    JournalBreak b;
    b.position = position;
    b.saleUuid = textOf(line.row, kUuid);
    b.timestamp = line.timestamp;
    b.productId = sqlite3_column_int64(line.row, kProduct);
    b.expected = expected;
    b.found = line.hasHash ? QString::fromUtf8(line.stored) : QString();
    b.linesAfter = lines - position;
    rows.reset();
    auto name = prepare(db, "SELECT name FROM products WHERE id = ?");
    name.bind(1, b.productId);
    if (name.step()) b.productName = name.text(0);
    return b;
}

}  // namespace

QString JournalReport::summary() const {
    if (!firstBreak) return QStringLiteral("Sales journal intact: %1 lines").arg(lines);
    const JournalBreak& b = *firstBreak;
    return QStringLiteral("Sales journal broken at line %1 of %2 (sale %3); %4 line(s) follow it")
        .arg(b.position)
        .arg(lines)
        .arg(b.saleUuid)
        .arg(b.linesAfter);
}

QString JournalReport::text() const {
    if (!firstBreak) return summary();
    const JournalBreak& b = *firstBreak;
    const QString when =
        QDateTime::fromMSecsSinceEpoch(b.timestamp).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const QString product =
        b.productName.isEmpty()
            ? QStringLiteral("product %1 (no longer in the catalogue)").arg(b.productId)
            : QStringLiteral("product %1 (%2)").arg(b.productId).arg(b.productName);
    QString expected;
    if (b.expected.isEmpty())
        expected = QStringLiteral("Expected no chain hash (the first line stored), found %1.")
                       .arg(b.found);
    else if (b.found.isEmpty())
        expected = QStringLiteral("Expected chain hash %1, found none.").arg(b.expected);
    else
        expected = QStringLiteral("Expected chain hash %1, found %2.").arg(b.expected, b.found);
    return QStringLiteral(
               "Sales journal broken at line %1 of %2.\n"
               "Sale %3, %4, %5.\n"
               "%6\n"
               "The line or one stored before it was changed or removed. %7 line(s) follow it.")
        .arg(b.position)
        .arg(lines)
        .arg(b.saleUuid, when, product, expected)
        .arg(b.linesAfter);
}

JournalReport checkSalesJournal(sqlite3* db, const JournalProgress& progress) {
    const HandleReadTransaction snapshot(db);
    JournalReport report;
    report.lines = countLines(db);
    if (progress) progress(0, report.lines);

    auto rows = prepare(
        db,
        "SELECT rowid, sale_uuid, product_id, qty, currency_used, rate_at_sale, total_usd_equiv, "
        "ecocash_code, timestamp, cashier_id, prev_hash, synced FROM sales ORDER BY rowid");
    ChainReplay replay;
    QByteArray prefix;
    std::int64_t position = 0;
    while (rows.step()) {
        ++position;
        const Line line = readLine(rows.handle(), prefix);
        QString expected;
        if (!replay.follows(line, expected)) {
            report.firstBreak = describeBreak(db, rows, line, position, report.lines, expected);
            break;
        }
        replay.advance(line);
        if (progress && position % 65536 == 0) progress(position, report.lines);
    }
    if (progress) progress(report.lines, report.lines);
    return report;
}

JournalReport checkSalesJournalFile(const QString& path, const JournalProgress& progress) {
    // Read-only, creating nothing beside the file: checking a backup leaves it byte for byte.
    db::Connection conn = db::openForReading(path);
    return checkSalesJournal(conn.handle(), progress);
}

}  // namespace kestrava
