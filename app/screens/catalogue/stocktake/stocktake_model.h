#pragma once

#include "app/models/stocktake.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>

#include <functional>

namespace kestrava {

// The count sheet's rows: product, barcode, the expected stock (empty in a blind count) and the
// counted number, which is typed in place. A typed count goes through `write`, which answers
// the line as stored (or throws), so the sheet never shows a count the store does not hold.
class StocktakeModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    enum Column { ProductColumn, BarcodeColumn, ExpectedColumn, CountedColumn, ColumnCount };
    using Write = std::function<StocktakeLine(std::int64_t productId, std::optional<std::int64_t>)>;

    explicit StocktakeModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    void setLines(QList<StocktakeLine> lines);
    void setBlind(bool blind);
    bool blind() const { return blind_; }
    void setWriter(Write write) { write_ = std::move(write); }
    const QList<StocktakeLine>& lines() const { return lines_; }

    // Replaces a product's row with the line as stored; its row, or -1.
    int updateLine(const StocktakeLine& line);
    // The row of the product with this barcode, or -1.
    int rowOfBarcode(const QString& barcode) const;
    // The first row at or after `from` (wrapping round) whose name or barcode holds `text`.
    int rowMatching(const QString& text, int from) const;
    int countedRows() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

  signals:
    // A typed count the store refused, with why.
    void writeFailed(const QString& why);

  private:
    QList<StocktakeLine> lines_;
    QHash<std::int64_t, int> rowOfProduct_;
    QHash<QString, int> rowOfBarcode_;
    bool blind_ = true;
    Write write_;
};

}  // namespace kestrava
