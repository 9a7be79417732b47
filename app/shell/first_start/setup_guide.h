#pragma once

#include "app/models/app_user.h"
#include "app/ui/screen.h"

#include <QHash>
#include <QList>

#include <cstdint>
#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kestrava {

// "Set up your shop": shown instead of the administrator's home at every administrator sign-in
// while the administrator's PIN is still an initial one. Steps: the details printed on
// receipts, the two rates, a new administrator PIN and a new PIN for the cashier who still has
// the initial one (or switching that account off). Each step is written when it is confirmed;
// every step but the administrator PIN can be skipped. It opens at the first step not yet done,
// and a step already saved says so when it is shown again. Emits finished after the last step.
class SetupGuide : public Screen {
    Q_OBJECT
  public:
    enum Step { ShopDetails = 0, Rates = 1, AdminPin = 2, CashierPin = 3 };

    explicit SetupGuide(std::int64_t adminId, QWidget* parent = nullptr);
    void loadData() override;

    std::int64_t adminId() const { return adminId_; }
    Step currentStep() const { return step_; }
    // The steps this shop is taken through (the cashier step only while such a cashier exists).
    int stepCount() const { return cashier_ ? 4 : 3; }
    // The step's data is in the store, written now or before.
    bool isSaved(Step step) const { return saved_[step]; }

    // The buttons: confirm and write the step, go on without writing, go back one step.
    void next();
    void skip();
    void back();

  signals:
    void finished(qint64 adminId);

  private:
    QWidget* buildShopPage();
    QWidget* buildRatesPage();
    QWidget* buildAdminPinPage();
    QWidget* buildCashierPage();
    void showStep(Step step);
    // Which steps the store shows done (the cashier switched off here counts too).
    void readProgress();
    // The notes and buttons that depend on what is already saved.
    void showSavedState();
    void advance();
    bool confirmShop();
    bool confirmRates();
    bool confirmAdminPin();
    bool confirmCashierPin();
    // The PIN step of one account: the rule for new PINs, typed twice, then written.
    bool confirmNewPin(std::int64_t accountId, QLineEdit* pinField, QLineEdit* againField);
    void deactivateCashier();
    // Runs a store write; a failure is shown under the step and keeps it open.
    bool write(const std::function<void()>& step);
    // A field with its hint and a line for its error under it.
    QWidget* labelled(QLineEdit* field, QWidget* parent);
    void setFieldError(QLineEdit* field, const QString& message);
    void clearErrors();

    std::int64_t adminId_;
    Step step_ = ShopDetails;
    bool loaded_ = false;
    std::optional<AppUser> cashier_;
    bool cashierSwitchedOff_ = false;
    bool saved_[4] = {false, false, false, false};

    QStackedWidget* pages_ = nullptr;
    QLabel* progress_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* backButton_ = nullptr;
    QPushButton* skipButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QLabel* savedNote_ = nullptr;
    QLabel* adminIntro_ = nullptr;
    QLabel* cashierIntro_ = nullptr;
    QPushButton* deactivateButton_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QCheckBox* approvals_ = nullptr;
    QLineEdit* zar_ = nullptr;
    QLineEdit* zig_ = nullptr;
    QLineEdit* adminPin_ = nullptr;
    QLineEdit* adminPinAgain_ = nullptr;
    QLineEdit* cashierPin_ = nullptr;
    QLineEdit* cashierPinAgain_ = nullptr;
    QHash<QLineEdit*, QLabel*> errors_;
};

}  // namespace kestrava
