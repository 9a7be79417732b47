// Whether a file's schema is the one this program makes for its version: a backup with a
// planted trigger or a reshaped table would carry its change into the shop's data.
#include "app/db/database_helper.h"
#include "app/db/own_schema.h"
#include "app/db/schema.h"
#include "app/services/safety/internal/backup_internal.h"

#include <QMap>
#include <QSet>

#include <functional>

namespace kestrava::backup_detail {

namespace {

// Indexes a file of this version may lack: later builds of the version added them, and opening
// the file adds them.
const QSet<QString>& indexesAddedLater() {
    // Built once on first use. compareIndexes consults this set only when an expected index is
    // missing from the file, so a file missing one of these names raises no finding.
    static const QSet<QString> names = {
        QStringLiteral("idx_sales_timestamp"), QStringLiteral("idx_credit_entries_customer"),
        QStringLiteral("idx_supplier_entries_supplier"),
        QStringLiteral("idx_supplier_entries_expense"), QStringLiteral("idx_expenses_timestamp")};
    return names;
}

// SQLite's own tables that may be in any file: the AUTOINCREMENT counters and ANALYZE's
// statistics, which change plans, never data.
bool internalTable(const QString& name) {
    // compareTables skips these names in both directions, so their presence or absence never
    // becomes a finding.
    return name == QLatin1String("sqlite_sequence") || name == QLatin1String("sqlite_stat1") ||
           name == QLatin1String("sqlite_stat4");
}

// Words of a declaration that change how rows are kept without showing in the column pragmas
// (a conflict clause replaces a duplicate sale silently; a descending INTEGER PRIMARY KEY is no
// row id), counted outside quotes.
QString declarationWords(const QString& sql) {
    // Words are matched in upper case, so "desc" and "Desc" count as DESC.
    static const QSet<QString> watched = {
        QStringLiteral("AUTOINCREMENT"), QStringLiteral("CHECK"),      QStringLiteral("COLLATE"),
        QStringLiteral("CONFLICT"),      QStringLiteral("GENERATED"),  QStringLiteral("ASC"),
        QStringLiteral("DESC"),          QStringLiteral("DEFERRABLE"), QStringLiteral("WITHOUT"),
        QStringLiteral("STRICT"),        QStringLiteral("VIRTUAL"),    QStringLiteral("USING")};
    // A sorted map makes the result depend only on which watched words occur and how often, not on
    // where they appear in the statement.
    QMap<QString, int> counts;
    QString word;
    auto flush = [&] {
        if (!word.isEmpty() && watched.contains(word.toUpper())) ++counts[word.toUpper()];
        word.clear();
    };
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // Quoted text is skipped: single or double quotes, backticks, or brackets closing with
        // ']'. A column named "check" or a default of 'DESC' then adds nothing to the count.
        const QChar close = c == u'\'' ? u'\'' : c == u'"' ? u'"' : c == u'`' ? u'`' : c == u'[' ? u']' : QChar();
        if (!close.isNull()) {
            flush();
            for (++i; i < sql.size(); ++i) {
                if (sql[i] != close) continue;
                // Inside quotes, a doubled closing character is part of the text rather than the
                // end. Brackets have no such escape, so the first ']' always closes them.
                if (close != u']' && i + 1 < sql.size() && sql[i + 1] == close) {
                    ++i;  // a doubled quote inside the quoted text
                    continue;
                }
                break;
            }
            continue;
        }
        // A word is a run of letters, digits and underscores; any other character ends it.
        if (c.isLetterOrNumber() || c == u'_')
            word += c;
        else
            flush();
    }
    // The statement may end on a word, which no later separator would flush.
    flush();
    QStringList parts;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        parts << (it.value() == 1 ? it.key() : QStringLiteral("%1 x%2").arg(it.key()).arg(it.value()));
    return parts.join(u' ');
}

// One table's shape, filled in two steps: readShape sets `declared` from sqlite_master, then
// readTable adds the rest.
struct TableShape {
    QStringList names;
    QStringList columns;  // each column's name and declaration
    QString keys;         // its foreign keys
    QString declared;     // declarationWords of its CREATE statement
};

struct IndexShape {
    QString table;
    QString form;  // unique, origin, partial and its columns
};

struct SchemaShape {
    QMap<QString, TableShape> tables;
    QMap<QString, IndexShape> indexes;
    QMap<QString, QString> others;  // triggers and views: name -> type
};

QString columnText(db::Statement& c) {
    QString text = c.text(1);
    if (!c.text(2).isEmpty()) text += QStringLiteral(" ") + c.text(2);
    if (c.int64(3)) text += QStringLiteral(" NOT NULL");
    // A null default and a default of the text '' render differently because the check is isNull,
    // not emptiness.
    if (!c.isNull(4)) text += QStringLiteral(" DEFAULT ") + c.text(4);
    if (c.int64(5)) text += QStringLiteral(" PRIMARY KEY");
    if (c.int64(5) > 1) text += QString::number(c.int64(5));
    if (c.int64(6)) text += QStringLiteral(" HIDDEN%1").arg(c.int64(6));
    return text;
}

void readTable(db::Connection& conn, const QString& table, SchemaShape& shape) {
    // operator[] reuses the entry readShape already created with `declared`.
    TableShape& t = shape.tables[table];
    auto cols = conn.prepare(
        "SELECT cid, name, type, \"notnull\", dflt_value, pk, hidden "
        "FROM pragma_table_xinfo(?) ORDER BY cid");
    cols.bind(1, table);
    while (cols.step()) {
        t.names << cols.text(1);
        t.columns << columnText(cols);
    }
    auto keys = conn.prepare(
        "SELECT \"table\", \"from\", \"to\", on_update, on_delete, match "
        "FROM pragma_foreign_key_list(?) ORDER BY id, seq");
    keys.bind(1, table);
    QStringList fks;
    // Ordered by id and seq, each referencing column gives its own entry. A two-column key
    // therefore yields two clauses in a fixed order.
    while (keys.step())
        fks << QStringLiteral("(%1) REFERENCES %2 (%3) ON UPDATE %4 ON DELETE %5 MATCH %6")
                   .arg(keys.text(1), keys.text(0), keys.text(2), keys.text(3), keys.text(4),
                        keys.text(5));
    t.keys = fks.join(QStringLiteral(", "));
    auto list = conn.prepare(
        "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?) ORDER BY name");
    list.bind(1, table);
    while (list.step()) {
        // The flags keep their place even when empty, because empty strings still take part in the
        // join. The key columns follow in seqno order.
        QStringList parts{list.int64(1) ? QStringLiteral("UNIQUE") : QString(), list.text(2),
                          list.int64(3) ? QStringLiteral("WHERE") : QString()};
        auto key = conn.prepare(
            "SELECT name, \"desc\", coll, key FROM pragma_index_xinfo(?) ORDER BY seqno");
        key.bind(1, list.text(0));
        while (key.step())
            parts << QStringLiteral("%1 %2 %3 %4")
                         .arg(key.isNull(0) ? QStringLiteral("(expression)") : key.text(0))
                         .arg(key.int64(1))
                         .arg(key.text(2))
                         .arg(key.int64(3));
        // Indexes are keyed by name across all tables, and each remembers its table for
        // compareIndexes.
        shape.indexes.insert(list.text(0), IndexShape{table, parts.join(u'|')});
    }
}

SchemaShape readShape(db::Connection& conn) {
    SchemaShape shape;
    QStringList tableNames;
    {
        // Rows of any type other than table or index, such as triggers and views, go into
        // `others`.
        auto s = conn.prepare("SELECT type, name, sql FROM sqlite_master ORDER BY name");
        while (s.step()) {
            const QString type = s.text(0);
            const QString name = s.text(1);
            if (type == QLatin1String("table")) {
                tableNames << name;
                shape.tables[name].declared = declarationWords(s.text(2));
            } else if (type != QLatin1String("index")) {
                shape.others.insert(name, type);
            }
        }
    }
    // Tables are read only after the sqlite_master statement's scope has closed.
    for (const QString& table : tableNames) {
        try {
            readTable(conn, table, shape);
        } catch (const db::DbError& e) {
            // Corruption propagates to the caller. Any other failure leaves a table whose single
            // column name, "(unreadable)", cannot match an expected table's names.
            if (e.isCorruption()) throw;
            // A virtual table of a module this program lacks, say: named, never read.
            TableShape& t = shape.tables[table];
            t.names = QStringList{QStringLiteral("(unreadable)")};
            t.columns = QStringList{QString::fromUtf8(e.what())};
        }
    }
    return shape;
}

// The schema a new file gets with the program's own tables at `ownVersion` (0: none), made by
// the real schema code in memory.
SchemaShape referenceShape(int ownVersion) {
    // Each call builds a fresh in-memory database, so no file is touched.
    sqlite3* handle = nullptr;
    sqlite3_open(":memory:", &handle);
    db::Connection conn(handle);
    // Schema creation gets a clock that always answers 0.
    const std::function<std::int64_t()> zero = [] { return std::int64_t{0}; };
    db::createSchema(conn, QString(), QString(), zero);
    db::ensureSalesTimestampIndex(conn);
    db::ensureLedgerIndexes(conn);
    // Version 0 stops after the base schema and indexes, with no own tables.
    if (ownVersion > 0) db::upgradeOwnTables(conn, 0, zero, ownVersion);
    return readShape(conn);
}

const SchemaShape& reference(int ownVersion) {
    // Every version from 0 through db::kOwnSchemaVersion is built once, on first call. The caller
    // must pass a version in that range; checkSchema clamps it beforehand.
    static const QList<SchemaShape> shapes = [] {
        QList<SchemaShape> all;
        for (int v = 0; v <= db::kOwnSchemaVersion; ++v) all << referenceShape(v);
        return all;
    }();
    return shapes[ownVersion];
}

// The own tables' version the file says it has; -1 when it says nothing readable.
int declaredOwnVersion(db::Connection& conn) {
    // A file with no own_meta table declares no own tables, which is version 0.
    auto t = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'own_meta'");
    if (!t.step()) return 0;
    try {
        auto v = conn.prepare("SELECT value FROM own_meta WHERE key = 'own_version'");
        if (!v.step()) return -1;
        bool ok = false;
        const int version = v.text(0).toInt(&ok);
        // A missing row, non-numeric text or a value below 1 all give -1. For example, "0" or
        // "abc" returns -1.
        return ok && version >= 1 ? version : -1;
    } catch (const db::DbError& e) {
        if (e.isCorruption()) throw;
        return -1;  // own_meta without the columns it has
    }
}

void compareTables(const SchemaShape& found, const SchemaShape& expected, SchemaFindings& out) {
    for (auto it = expected.tables.begin(); it != expected.tables.end(); ++it) {
        const QString& name = it.key();
        if (internalTable(name)) continue;
        const auto f = found.tables.constFind(name);
        if (f == found.tables.constEnd()) {
            out.different << QStringLiteral("it has no %1 table").arg(name);
            continue;
        }
        // A differing column list yields one finding, and the per-column comparison below is
        // skipped. Equal names mean equal counts, so indexing columns by position is in range.
        if (f->names != it->names) {
            out.different << QStringLiteral("the %1 table has the columns %2 instead of %3")
                                 .arg(name, f->names.join(u','), it->names.join(u','));
            continue;
        }
        for (qsizetype c = 0; c < it->columns.size(); ++c)
            if (f->columns[c] != it->columns[c])
                out.different << QStringLiteral("the %1 table's column is \"%2\" instead of \"%3\"")
                                     .arg(name, f->columns[c], it->columns[c]);
        if (f->keys != it->keys)
            out.different << QStringLiteral("the %1 table's foreign keys are \"%2\" instead of \"%3\"")
                                 .arg(name, f->keys, it->keys);
        if (f->declared != it->declared)
            out.different << QStringLiteral("the %1 table is declared with \"%2\" instead of \"%3\"")
                                 .arg(name, f->declared, it->declared);
    }
    // Tables the reference lacks are reported as foreign, not as different.
    for (auto it = found.tables.begin(); it != found.tables.end(); ++it)
        if (!expected.tables.contains(it.key()) && !internalTable(it.key()))
            out.foreign << QStringLiteral("the table %1").arg(it.key());
}

void compareIndexes(const SchemaShape& found, const SchemaShape& expected, SchemaFindings& out) {
    for (auto it = expected.indexes.begin(); it != expected.indexes.end(); ++it) {
        const auto f = found.indexes.constFind(it.key());
        if (f == found.indexes.constEnd()) {
            // A missing index on a missing table is not reported again, since the table's absence
            // already was.
            if (!indexesAddedLater().contains(it.key()) && found.tables.contains(it->table))
                out.different << QStringLiteral("it has no index %1 on %2").arg(it.key(), it->table);
            continue;
        }
        if (f->table != it->table || f->form != it->form)
            out.different << QStringLiteral("the index %1 is not the one Kestrava makes").arg(it.key());
    }
    // Extra indexes count only on expected tables. An index on a foreign table is covered by that
    // table's own finding.
    for (auto it = found.indexes.begin(); it != found.indexes.end(); ++it)
        if (!expected.indexes.contains(it.key()) && !internalTable(it->table) &&
            expected.tables.contains(it->table))
            out.foreign << QStringLiteral("the index %1 on %2").arg(it.key(), it->table);
}

}  // namespace

bool SchemaFindings::any() const {
    // A newer own-tables version counts as a finding even when both lists are empty.
    return newerOwnTables || !different.isEmpty() || !foreign.isEmpty();
}

QString SchemaFindings::detail() const {
    // Differences come first, then every foreign item in a single clause. The parts are separated
    // by "; ".
    QStringList parts = different;
    if (!foreign.isEmpty())
        parts << QStringLiteral("it holds %1, which Kestrava never makes")
                     .arg(foreign.join(QStringLiteral(", ")));
    return parts.join(QStringLiteral("; "));
}

SchemaFindings checkSchema(db::Connection& conn, int userVersion) {
    SchemaFindings out;
    const SchemaShape found = readShape(conn);
    // Every trigger and view is foreign, whatever the versions, because no reference shape is
    // compared against `others`.
    for (auto it = found.others.begin(); it != found.others.end(); ++it)
        out.foreign << QStringLiteral("the %1 %2").arg(it.value(), it.key());
    // An older version's tables are judged once a private copy was brought up to date.
    if (userVersion != kSchemaVersion) return out;
    int own = declaredOwnVersion(conn);
    // A file from a newer build is only flagged; comparing it with an older reference would report
    // its new tables as foreign.
    if (own > db::kOwnSchemaVersion) {
        out.newerOwnTables = true;
        return out;
    }
    // An unreadable version is itself a finding, and the file is then judged against version 0.
    // Own tables present in the file then show up as foreign.
    if (own < 0) {
        out.different << QStringLiteral("its own_meta table holds no version");
        own = 0;
    }
    const SchemaShape& expected = reference(own);
    compareTables(found, expected, out);
    compareIndexes(found, expected, out);
    return out;
}

}  // namespace kestrava::backup_detail
