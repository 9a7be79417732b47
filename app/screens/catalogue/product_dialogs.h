#pragma once

#include "app/models/product.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kestrava {

class PackCalculator;

// Checks a product about to be written against the catalogue: the message to show (the barcode
// is another product's), or none when it may be saved. May throw on a store failure.
using ProductCheck = std::function<std::optional<QString>(const Product& candidate)>;

// "Add Product" and the edit dialog. Both check their input when "Add" or "Save" is pressed
// and stay open, with every field as typed, until it is valid.
class ProductDialog : public QDialog {
    Q_OBJECT
  public:
    enum class Choice { Cancel, Save, Delete };

    // The add dialog.
    ProductDialog(ProductCheck check, QWidget* parent);
    // The edit dialog for `product`, prefilled so that saving untouched fields changes nothing.
    ProductDialog(const Product& product, ProductCheck check, QWidget* parent);

    Choice choice() const { return choice_; }
    // The product as entered (with the edited product's id); valid after Save.
    const Product& product() const { return result_; }

    std::optional<QDate> expiryDay() const { return expiry_; }
    void setExpiryDay(std::optional<QDate> day);
    PackCalculator* packCalculator() const { return calculator_; }

  private:
    void build(const Product* editing);
    void confirm();
    void pickExpiry();
    void showError(const QString& text, QLabel* where);

    ProductCheck check_;
    std::optional<std::int64_t> id_;
    Choice choice_ = Choice::Cancel;
    Product result_;
    std::optional<QDate> expiry_;
    std::optional<std::int64_t> storedExpiry_;  // the edited product's, as stored

    QLineEdit* name_ = nullptr;
    QLineEdit* cost_ = nullptr;
    QLineEdit* retail_ = nullptr;
    QLineEdit* stock_ = nullptr;
    QLineEdit* threshold_ = nullptr;
    QLineEdit* barcode_ = nullptr;
    QLabel* expiryText_ = nullptr;
    QToolButton* expiryClear_ = nullptr;
    QLabel* formError_ = nullptr;
    QLabel* barcodeError_ = nullptr;
    PackCalculator* calculator_ = nullptr;
};

// "Add Product": the new product (without an id), or none when cancelled.
std::optional<Product> askNewProduct(QWidget* parent, const ProductCheck& check);

// The edit dialog: what was chosen, and the product as entered when it was "Save".
struct ProductEdit {
    ProductDialog::Choice choice = ProductDialog::Choice::Cancel;
    Product product;
};
ProductEdit askEditProduct(QWidget* parent, const Product& product, const ProductCheck& check);

// "Delete product?": true when confirmed. A product that has sales gets the extra warning about
// reports and the other device's sales.
bool confirmDeleteProduct(QWidget* parent, const QString& name, bool hasSales);

// The text of that confirmation.
QString deleteProductText(const QString& name, bool hasSales);

}  // namespace kestrava
