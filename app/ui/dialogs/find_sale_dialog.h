#pragma once

#include "app/models/sale_record.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;

namespace kestrava {

// "Find a sale": the checkouts of a day, or those whose receipt reference is typed, one row
// each; the chosen checkout (any of its lines) is the result.
class FindSaleDialog : public QDialog {
    Q_OBJECT
public:
    using Search = std::function<QList<SaleRecord>(const std::optional<QDate>& day,
                                                   const QString& reference)>;
    using Describe = std::function<QString(const SaleRecord&)>;

    FindSaleDialog(Search search, Describe describe, QDate today, QWidget* parent = nullptr);

    const std::optional<SaleRecord>& chosen() const { return chosen_; }

private:
    void find();
    void choose();

    Search search_;
    Describe describe_;
    QDateEdit* day_;
    QLineEdit* reference_;
    QListWidget* results_;
    QLabel* note_;
    QList<SaleRecord> found_;
    std::optional<SaleRecord> chosen_;
};

}  // namespace kestrava
