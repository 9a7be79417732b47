#pragma once

#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;

namespace kestrava {

// The administrator's red line while any active account still opens with an initial PIN, with a
// button to the settings card where it is changed. It looks again each time the home is shown
// (coming back from Settings, for one) and takes no room when there is nothing to say.
class InitialPinBanner : public QWidget {
    Q_OBJECT
  public:
    explicit InitialPinBanner(std::int64_t adminId, QWidget* parent = nullptr);
    void refresh();
    QString text() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void openSettings();

    std::int64_t adminId_;
    bool adminOnInitialPin_ = false;
    QWidget* bar_;
    QLabel* label_;
    QPushButton* button_;
};

// The cashier's note when they signed in with the initial cashier PIN; null otherwise.
QWidget* makeInitialPinNote(std::int64_t userId, QWidget* parent);

}  // namespace kestrava
