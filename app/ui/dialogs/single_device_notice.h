#pragma once

#include <QDialog>
#include <QFrame>
#include <QIcon>
#include <QString>

class QLabel;

namespace kestrava {

// Credit, supplier records and the expenses they create stay on the device where they are
// entered; sync never carries them. The notice must be accepted once before any of them is used.

// True at once when the notice was accepted before; otherwise shows it and returns the answer
// ("I understand" stores the acceptance; "Go back" or closing stores nothing). False when
// `context` is gone or no preferences store is registered.
bool ensureSingleDeviceAcknowledged(QWidget* context);

// The notice itself, titled "Single-device feature".
class SingleDeviceNoticeDialog : public QDialog {
    Q_OBJECT
public:
    explicit SingleDeviceNoticeDialog(QWidget* parent = nullptr);
    // The scrollable text: paragraphs one empty line apart, the three bullets one per line.
    static QString noticeText();
};

// The warning box at the top of the credit book, supplier list and money overview: orange
// while this device has never synced, red once it has.
class SingleDeviceBanner : public QFrame {
    Q_OBJECT
public:
    explicit SingleDeviceBanner(QWidget* parent = nullptr);
    bool isSynced() const { return synced_; }
    QString text() const;

    static QString notSyncedText();
    static QString syncedText();

private:
    void redraw();

    bool synced_ = false;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
};

// A warning triangle with an exclamation mark, filled in `colour`.
QIcon warningIcon(const QColor& colour);

}  // namespace kestrava
