// Renders each screen of the application to PNG, offscreen, over a freshly seeded demo shop.
// Usage: kestrava-screenshots [OUTPUT_DIR]   (default: ./screenshots)
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/login_screen.h"
#include "app/services/demo_seed.h"
#include "app/shell/app_theme.h"
#include "app/shell/entry.h"
#include "app/shell/home_screen.h"
#include "app/shell/kestrava_app.h"
#include "build_config.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <exception>

namespace {

using namespace kestrava;

void settle(int ms = 200) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class Shooter {
public:
    Shooter(KestravaApp& window, QDir out) : window_(window), out_(std::move(out)) {}
    bool shot(const QString& name) {
        settle();
        const QString path = out_.filePath(name + QStringLiteral(".png"));
        const bool ok = window_.grab().save(path);
        QTextStream(ok ? stdout : stderr) << (ok ? "wrote " : "could not write ") << path << '\n';
        ok_ = ok_ && ok;
        return ok;
    }
    bool allOk() const { return ok_; }

private:
    KestravaApp& window_;
    QDir out_;
    bool ok_ = true;
};

QString fileLabel(const QString& label) { return label.toLower().replace(' ', '_'); }

void shootHome(Shooter& shooter, KestravaApp& window, const QString& prefix) {
    auto* home = qobject_cast<HomeScreen*>(window.rootScreen());
    if (!home) return;
    for (int i = 0; i < home->tabCount(); ++i) {
        home->selectTab(i);
        shooter.shot(QStringLiteral("%1_%2_%3").arg(prefix).arg(i).arg(fileLabel(home->tabButton(i)->text())));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kestrava");
    QCoreApplication::setApplicationName("kestrava-screenshots");
    const QStringList args = app.arguments().mid(1);
    QDir out(args.value(0, QStringLiteral("screenshots")));
    if (!out.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "cannot create " << out.path() << '\n';
        return 1;
    }

    QTemporaryDir data;
    Platform p;
    p.clock = std::make_shared<SystemClock>();
    p.folders = std::make_shared<FixedFolders>(data.path());
    p.preferences = std::make_shared<MemoryStore>();
    p.version = QString::fromLatin1(build::kVersion);
    setPlatform(p);
    DatabaseHelper::configureInstance(QDir(data.path()).filePath(kDatabaseFileName));
    std::int64_t adminId = 0;
    std::int64_t cashierId = 0;
    try {
        auto& store = DatabaseHelper::instance();
        seedDemoShop(store, platform().clock->nowMs());
        adminId = store.verifyPin(QString::fromLatin1(build::kDefaultAdminPin)).value_or(AppUser{}).id.value_or(0);
        for (const AppUser& u : store.getAllCashiers())
            if (u.name == QLatin1String("Tendai Moyo")) cashierId = u.id.value_or(0);
    } catch (const std::exception& e) {
        QTextStream(stderr) << "demo shop: " << e.what() << '\n';
        return 1;
    }

    AppTheme::apply(app);
    KestravaApp window;
    window.resize(kWindowWidth, kWindowHeight);
    window.show();
    Shooter shooter(window, out);

    auto* login = qobject_cast<LoginScreen*>(window.rootScreen());
    settle();
    if (login) {
        login->selectCashier(cashierId);
        login->findChild<QLineEdit*>(QStringLiteral("pinField"))->setText(QStringLiteral("25"));
        shooter.shot(QStringLiteral("01_login_cashier"));
        login->selectRole(QString::fromLatin1(kRoleAdmin));
        login->findChild<QLineEdit*>(QStringLiteral("pinField"))->setText(QStringLiteral("0000"));
        login->signIn();
        shooter.shot(QStringLiteral("02_login_admin_wrong_pin"));
    }

    window.showHome(QString::fromLatin1(kRoleAdmin), adminId);
    shootHome(shooter, window, QStringLiteral("10_admin"));
    window.showHome(QString::fromLatin1(kRoleCashier), cashierId);
    shootHome(shooter, window, QStringLiteral("20_cashier"));
    return shooter.allOk() ? 0 : 1;
}
