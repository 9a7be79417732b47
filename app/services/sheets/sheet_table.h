#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <variant>
#include <vector>

namespace kestrava {

// What a column holds, so that each file form can write it properly: a workbook gets real
// numbers and dates with their formats, a CSV file their plain text.
enum class CellKind {
    Text,
    Integer,
    Money,     // US dollars or a currency amount: two decimals, rounded at the cent
    Price,     // a catalogue price: two decimals at least, and every digit it has
    Rate,      // an exchange rate: as many digits as it has
    DateTime,  // local date and time of an instant
    Date,      // local calendar day of an instant
    YesNo,
};

struct SheetColumn {
    QString header;
    CellKind kind = CellKind::Text;
};

// One cell: empty, text, a whole number or a real. Instants are whole milliseconds.
using SheetCell = std::variant<std::monostate, QString, std::int64_t, double, bool>;
using SheetRow = std::vector<SheetCell>;

// Receives tables one after another, rows in order. Every table starts with its header row.
// Writers throw std::runtime_error when they cannot write.
class SheetSink {
  public:
    virtual ~SheetSink() = default;
    virtual void beginSheet(const QString& name, const QList<SheetColumn>& columns) = 0;
    virtual void addRow(const SheetRow& row) = 0;
    virtual void endSheet() = 0;
};

}  // namespace kestrava
