#pragma once

#include "app/models/app_user.h"
#include "app/models/product.h"
#include "app/ui/screen.h"

#include <QList>

#include <cstdint>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kestrava {

// A settings card: a rounded box headed by `title` (in capitals); add its rows to its layout.
QFrame* makeSettingsCard(const QString& title, QWidget* parent = nullptr);

// The administrator's settings: their own PIN, the cashier accounts, the business details, the
// receipt logo and the receipt paper width, as a column of cards that more can join.
class AdminSettingsScreen : public Screen {
    Q_OBJECT
  public:
    explicit AdminSettingsScreen(std::int64_t adminId, QWidget* parent = nullptr);
    void loadData() override;

    // Appends a card (see makeSettingsCard) below the others; the screen takes ownership.
    void addCard(QWidget* card);
    // Scrolls the card with this title into view once the screen has loaded.
    void revealCard(const QString& title);

    bool isLoading() const { return loading_; }
    std::int64_t adminId() const { return adminId_; }
    const BusinessSettings& businessSettings() const { return settings_; }
    const QList<AppUser>& cashiers() const { return cashiers_; }
    int paperWidthMm() const { return paperWidthMm_; }

    // The actions behind the cards' buttons and menus.
    void changeOwnPin();
    void addCashier();
    void renameCashier(const AppUser& cashier);
    void changeCashierPin(const AppUser& cashier);
    void toggleCashierActive(const AppUser& cashier);
    void liftSignInLock(const AppUser& cashier);
    void saveBusinessDetails();
    void chooseLogo();
    void removeLogo();
    void setPaperWidth(int mm);

  private:
    void buildCards();
    void rebuildCashiers();
    void showLogo();
    void showPaperWidth();
    // The change-PIN dialog for one account, then the PIN set under the one rule for new PINs.
    void changePin(std::int64_t accountId, const QString& title, bool typeTwice);
    // Runs a store step; a failure becomes a red message. False when it failed.
    bool storeStep(const QString& failure, const std::function<void()>& step);

    std::int64_t adminId_;
    bool loading_ = true;
    BusinessSettings settings_;
    int paperWidthMm_ = 58;
    QList<AppUser> cashiers_;

    QStackedWidget* body_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
    QVBoxLayout* cashierRows_ = nullptr;
    QLineEdit* businessName_ = nullptr;
    QLineEdit* address_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QLineEdit* contact_ = nullptr;
    QLabel* logo_ = nullptr;
    QPushButton* removeLogo_ = nullptr;
    QList<QPushButton*> widthChips_;
    QString cardToReveal_;
};

}  // namespace kestrava
