/*
 * Presents a stocktake's lines as a four-column table: product, barcode, expected and counted. It
 * keeps two lookup hashes, product id to row and barcode to row, and setLines rebuilds both at the
 * same time as it replaces the list. Only the counted column can be edited. setData parses the
 * typed text and passes it to the writer installed with setWriter, then puts the line the writer
 * returns into its row through updateLine, so the row shows what was returned rather than what was
 * typed. The blind flag changes only how the expected column and its header are shown, never the
 * lines.
 */
#include "app/screens/catalogue/stocktake/stocktake_model.h"

#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace kestrava {

// The reset brackets the swap so attached views drop every cached row. Both hashes are rebuilt in
// the same pass, so their row numbers always refer to the new list.
void StocktakeModel::setLines(QList<StocktakeLine> lines) {
    beginResetModel();
    lines_ = std::move(lines);
    rowOfProduct_.clear();
    rowOfBarcode_.clear();
    for (int r = 0; r < lines_.size(); ++r) {
        // QHash::insert replaces an existing key, so if a product id appears twice, the later row
        // wins.
        rowOfProduct_.insert(lines_[r].productId, r);
        // Absent and empty barcodes are skipped. Because of the contains check, a barcode shared
        // by several rows maps to the first of them, so scanning it always lands on that row.
        if (lines_[r].barcode && !lines_[r].barcode->isEmpty() &&
            !rowOfBarcode_.contains(*lines_[r].barcode))
            rowOfBarcode_.insert(*lines_[r].barcode, r);
    }
    endResetModel();
}

void StocktakeModel::setBlind(bool blind) {
    // An unchanged flag returns early, which avoids needless repaints.
    if (blind_ == blind) return;
    blind_ = blind;
    // With no lines, index(rowCount() - 1, …) would be invalid, so the data signal is skipped. The
    // header is signalled anyway, because its title text depends on the flag.
    if (!lines_.isEmpty())
        emit dataChanged(index(0, ExpectedColumn), index(rowCount() - 1, ExpectedColumn));
    emit headerDataChanged(Qt::Horizontal, ExpectedColumn, ExpectedColumn);
}

int StocktakeModel::updateLine(const StocktakeLine& line) {
    // The row is found by product id only. The hashes are left as they are, since the row number
    // does not change.
    const int row = rowOfProduct_.value(line.productId, -1);
    if (row < 0) return -1;
    lines_[row] = line;
    // The whole row is signalled. The sheet screen listens for dataChanged to recompute its
    // "counted" progress.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    return row;
}

int StocktakeModel::rowOfBarcode(const QString& barcode) const {
    return rowOfBarcode_.value(barcode, -1);
}

// The search starts at from and wraps around. For example, with 5 rows and from = 3 it checks rows
// 3, 4, 0, 1, 2. A negative from starts at row 0, and a from past the end wraps through the
// modulo. Names match case-insensitively; barcodes match case-sensitively as substrings.
int StocktakeModel::rowMatching(const QString& text, int from) const {
    const QString needle = text.trimmed();
    if (needle.isEmpty() || lines_.isEmpty()) return -1;
    const int n = static_cast<int>(lines_.size());
    for (int i = 0; i < n; ++i) {
        const int r = (std::max(from, 0) + i) % n;
        const StocktakeLine& l = lines_[r];
        if (l.name.contains(needle, Qt::CaseInsensitive) ||
            (l.barcode && l.barcode->contains(needle)))
            return r;
    }
    return -1;
}

int StocktakeModel::countedRows() const {
    int n = 0;
    for (const StocktakeLine& l : lines_) n += l.counted ? 1 : 0;
    return n;
}

int StocktakeModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int StocktakeModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant StocktakeModel::data(const QModelIndex& index, int role) const {
    // The row bound guards against indexes kept from before a shorter list was set.
    if (!index.isValid() || index.row() >= lines_.size()) return {};
    const StocktakeLine& l = lines_[index.row()];
    // Both the expected and the counted column are right-aligned, because both hold numbers.
    if (role == Qt::TextAlignmentRole && index.column() >= ExpectedColumn)
        return QVariant((Qt::AlignRight | Qt::AlignVCenter).toInt());
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    switch (index.column()) {
        case ProductColumn:
            return l.name;
        case BarcodeColumn:
            return l.barcode.value_or(QString());
        case ExpectedColumn:
            // When blind, the display shows a dash and the edit role gives an empty QVariant, so
            // the expected number is not exposed through either role.
            if (blind_) return role == Qt::DisplayRole ? QStringLiteral("\u2014") : QVariant();
            return QString::number(l.expected);
        case CountedColumn:
            // An uncounted line displays "not counted" but gives an empty string for editing. The
            // editor therefore opens blank, and committing it blank keeps the line uncounted.
            if (!l.counted) return role == Qt::DisplayRole ? QStringLiteral("not counted") : QString();
            return QString::number(*l.counted);
    }
    return {};
}

QVariant StocktakeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case ProductColumn:
            return QStringLiteral("Product");
        case BarcodeColumn:
            return QStringLiteral("Barcode");
        case ExpectedColumn:
            return blind_ ? QStringLiteral("Expected (hidden)") : QStringLiteral("Expected");
        case CountedColumn:
            return QStringLiteral("Counted");
    }
    return {};
}

Qt::ItemFlags StocktakeModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Only the counted column gets the editable flag. The view's edit triggers and the screen's
    // Enter handling both rely on this.
    if (index.column() == CountedColumn) f |= Qt::ItemIsEditable;
    return f;
}

bool StocktakeModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    // Edits are refused until a writer is set, and for any other role or column.
    if (role != Qt::EditRole || index.column() != CountedColumn || !write_ ||
        index.row() >= lines_.size())
        return false;
    const QString text = value.toString().trimmed();
    std::optional<std::int64_t> counted;
    if (!text.isEmpty()) {
        // Only 1 to 9 plain digits are accepted: no sign, decimal point or spaces inside, so the
        // largest count is 999999999. "12" is accepted, while "-3" and "1.5" are refused. "007" is
        // accepted and stored as 7.
        static const QRegularExpression whole(QStringLiteral("^\\d{1,9}$"));
        if (!whole.match(text).hasMatch()) {
            emit writeFailed(QStringLiteral("\u201c%1\u201d is not a count: type a whole number "
                                            "of 0 or more, or nothing for not counted.")
                                 .arg(text));
            return false;
        }
        counted = text.toLongLong();
    }
    // Comparing the optionals treats two empty values as equal, so retyping the same count, or
    // clearing an uncounted line, returns true without calling the writer.
    if (counted == lines_[index.row()].counted) return true;
    try {
        // lines_ changes only if the writer returns. If it throws, the row keeps its old count and
        // the message goes out through writeFailed.
        updateLine(write_(lines_[index.row()].productId, counted));
    } catch (const std::exception& e) {
        emit writeFailed(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

}  // namespace kestrava
