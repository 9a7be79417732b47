#pragma once

#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace kestrava {

struct PrinterSettings;

// The printer choice inside the settings' RECEIPT PRINTER card, under the paper width: the
// system print dialog or a thermal printer driven directly (network, USB device or a system
// queue used raw), the cash drawer on cash sales, and a test page. A choice is kept as soon as
// it is complete, like the paper width: there is nothing to forget to save, and the card says
// which printer receipts go to and whether its faults can be seen.
class ReceiptPrinterPanel : public QWidget {
    Q_OBJECT
  public:
    explicit ReceiptPrinterPanel(QWidget* parent = nullptr);

    // Fills the fields from the stored preferences.
    void load();

  private:
    void showKind();
    // The settings as the fields say, or none (with the reason shown) when a field is wrong.
    std::optional<PrinterSettings> fromFields();
    // Keeps what the fields say when it is a whole choice; shows what is in use either way.
    void commit();
    void showInUse();
    void testPrint();

    QRadioButton* system_;
    QRadioButton* direct_;
    QWidget* directBox_;
    QComboBox* connection_;
    QStackedWidget* where_;
    QLineEdit* host_;
    QSpinBox* port_;
    QLineEdit* device_;
    QLineEdit* queue_;
    QCheckBox* drawer_;
    QLabel* error_;
    QLabel* inUse_;
    QLabel* faults_;
    bool loading_ = false;
};

}  // namespace kestrava
