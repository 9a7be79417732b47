// First start on a new database: each step of "Set up your shop", the sign-in refused after
// too many wrong PINs, and the administrator's red line about initial PINs, at 1024 x 600 and
// 1280 x 720. Runs last: it moves the store to a new database of its own.
#include "app/db/database_helper.h"
#include "app/screens/signin/login_screen.h"
#include "app/services/access/pin_lockout.h"
#include "app/shell/first_start/setup_guide.h"
#include "build_config.h"
#include "tools/screenshots/shooter.h"

#include <QDir>
#include <QLineEdit>

namespace shots {

namespace {

void fill(QWidget& w, const char* name, const QString& text) {
    if (auto* f = w.findChild<QLineEdit*>(QString::fromLatin1(name))) f->setText(text);
}

}  // namespace

void shootFirstStart(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    const QSize original = window.size();
    window.signOut();
    settle();
    std::int64_t adminId = 0;
    for (const QSize size : {QSize(1024, 600), QSize(1280, 720)}) {
        window.resize(size);
        const QString prefix =
            QStringLiteral("03_first_start_%1x%2_").arg(size.width()).arg(size.height());
        // A new database for each size: the guide writes as it goes.
        const QString fresh = QDir(context.scratch).filePath(prefix);
        QDir().mkpath(fresh);
        DatabaseHelper::configureInstance(QDir(fresh).filePath(kDatabaseFileName));
        adminId = DatabaseHelper::instance().getAdminUser().value_or(AppUser{}).id.value_or(0);
        window.enterAfterSignIn(QString::fromLatin1(kRoleAdmin), adminId);
        settle();
        auto* guide = qobject_cast<SetupGuide*>(window.rootScreen());
        if (!guide) {
            QTextStream(stderr) << "the set-up guide did not open\n";
            return;
        }
        fill(*guide, "guideBusinessName", QStringLiteral("Mbare Hardware"));
        fill(*guide, "guideAddress", QStringLiteral("14 Mbare Musika, Harare"));
        fill(*guide, "guidePhone", QStringLiteral("+263 77 123 4567"));
        shooter.shot(prefix + QStringLiteral("1_shop"));
        guide->skip();
        fill(*guide, "guideZarRate", QStringLiteral("18.50"));
        fill(*guide, "guideZigRate", QStringLiteral("abc"));
        guide->next();
        shooter.shot(prefix + QStringLiteral("2_rates"));
        guide->skip();
        fill(*guide, "guideAdminPin", QStringLiteral("2580"));
        fill(*guide, "guideAdminPinAgain", QStringLiteral("2590"));
        guide->next();
        shooter.shot(prefix + QStringLiteral("3_admin_pin"));
        fill(*guide, "guideAdminPinAgain", QStringLiteral("2580"));
        guide->next();
        fill(*guide, "guideCashierPin", QStringLiteral("13"));
        shooter.shot(prefix + QStringLiteral("4_cashier_pin"));

        window.signOut();
        settle();
        auto* login = qobject_cast<LoginScreen*>(window.rootScreen());
        if (!login) return;
        login->selectRole(QString::fromLatin1(kRoleAdmin));
        for (int i = 0; i < 5; ++i) {
            login->findChild<QLineEdit*>(QStringLiteral("pinField"))
                ->setText(QStringLiteral("0000"));
            login->signIn();
            settle(20);
        }
        shooter.shot(prefix + QStringLiteral("5_locked_out"));
        PinLockout::current().clear(adminId);
    }

    // The administrator's home while the initial PINs are still in use.
    window.resize(original);
    window.showHome(QString::fromLatin1(kRoleAdmin), adminId);
    shooter.shot(QStringLiteral("04_initial_pin_banner"));

    // Signed out after the first two steps: the next administrator sign-in opens the guide at
    // the PIN, and going back shows the rates as saved.
    for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
        window.resize(size);
        const QString prefix =
            QStringLiteral("05_guide_return_%1x%2_").arg(size.width()).arg(size.height());
        const QString fresh = QDir(context.scratch).filePath(prefix);
        QDir().mkpath(fresh);
        DatabaseHelper::configureInstance(QDir(fresh).filePath(kDatabaseFileName));
        const std::int64_t id =
            DatabaseHelper::instance().getAdminUser().value_or(AppUser{}).id.value_or(0);
        window.enterAfterSignIn(QString::fromLatin1(kRoleAdmin), id);
        settle();
        auto* guide = qobject_cast<SetupGuide*>(window.rootScreen());
        if (!guide) return;
        fill(*guide, "guideBusinessName", QStringLiteral("Mbare Hardware"));
        fill(*guide, "guideAddress", QStringLiteral("14 Mbare Musika, Harare"));
        guide->next();
        fill(*guide, "guideZarRate", QStringLiteral("18.45"));
        fill(*guide, "guideZigRate", QStringLiteral("26.80"));
        guide->next();
        window.signOut();
        settle();
        window.enterAfterSignIn(QString::fromLatin1(kRoleAdmin), id);
        settle();
        guide = qobject_cast<SetupGuide*>(window.rootScreen());
        if (!guide) {
            QTextStream(stderr) << "the set-up guide did not come back\n";
            return;
        }
        shooter.shot(prefix + QStringLiteral("1_pin_step"));
        guide->back();
        shooter.shot(prefix + QStringLiteral("2_rates_saved"));
    }
    window.resize(original);
}

}  // namespace shots
