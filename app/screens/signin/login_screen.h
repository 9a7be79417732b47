#pragma once

#include "app/models/app_user.h"
#include "app/ui/screen.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QVBoxLayout;

namespace kestrava {

class SegmentSwitch;
class Spinner;

// Sign-in by role and PIN. Starts as a cashier sign-in with nothing selected and reads the
// active cashiers when it opens. On success it emits signedIn; the window replaces it.
class LoginScreen : public Screen {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);

    // Re-reads the active cashiers.
    void loadData() override;

    const QString& role() const { return role_; }
    void selectRole(const QString& role);
    void selectCashier(std::int64_t userId);
    std::optional<std::int64_t> selectedCashier() const { return selectedCashier_; }
    const QList<AppUser>& cashiers() const { return cashiers_; }
    bool isLoadingCashiers() const { return loadingCashiers_; }
    bool isSigningIn() const { return signingIn_; }
    QString errorText() const;

    // The button and Enter.
    void signIn();

signals:
    void signedIn(const QString& role, qint64 userId);

private:
    void finishSignIn(const QString& role, std::optional<std::int64_t> cashier, const QString& pin);
    // The account whose tries the current role and name count against, if known.
    std::optional<std::int64_t> countedAccount() const;
    // Shows the time left when the chosen account is locked out, and keeps it counting down.
    void showLockoutIfAny();
    void setError(const QString& message);
    void setSigningIn(bool on);
    void rebuildCashierPicker();
    void updateChips();
    void fixTabOrder();

    QString role_ = QString::fromLatin1(kRoleCashier);
    QList<AppUser> cashiers_;
    bool loadingCashiers_ = true;
    bool signingIn_ = false;
    std::optional<std::int64_t> selectedCashier_;

    SegmentSwitch* roleSwitch_;
    QWidget* picker_;
    QVBoxLayout* pickerLayout_;
    QList<QPushButton*> chips_;
    QLineEdit* pin_;
    QLabel* error_;
    QPushButton* signInButton_;
    Spinner* buttonSpinner_;
    QTimer* lockoutTick_;
};

}  // namespace kestrava
