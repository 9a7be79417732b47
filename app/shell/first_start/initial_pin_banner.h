#pragma once

#include "app/services/access/first_start.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;

namespace kestrava {

// The administrator's red line while any active account still opens with an initial PIN, with a
// button that opens the PIN dialog for the first account it names (the administrator first).
// It looks again each time the home is shown (coming back from Settings, for one) and takes no
// room when there is nothing to say.
class InitialPinBanner : public QWidget {
    Q_OBJECT
  public:
    explicit InitialPinBanner(QWidget* parent = nullptr);
    void refresh();
    QString text() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void changePin();

    std::optional<InitialPinAccount> first_;
    QWidget* bar_;
    QLabel* label_;
    QPushButton* button_;
};

// The cashier's note when they signed in with the initial cashier PIN; null otherwise.
QWidget* makeInitialPinNote(std::int64_t userId, QWidget* parent);

}  // namespace kestrava
