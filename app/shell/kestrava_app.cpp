#include "app/shell/kestrava_app.h"

#include "app/db/database_helper.h"
#include "app/models/app_user.h"
#include "app/screens/signin/login_screen.h"
#include "app/shell/admin_home_screen.h"
#include "app/shell/safety/auto_backup.h"
#include "app/services/access/first_start.h"
#include "app/shell/cashier_home_screen.h"
#include "app/shell/first_start/setup_guide.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrava {

namespace {
// The title bar and borders a window manager adds, before the window is shown and they are
// known: generous, so that a window said to fit does.
const QMargins kFrameAllowance(8, 40, 8, 8);
}  // namespace

WindowPlacement placeWindow(const QRect& available, const QPoint& origin, const QSize& wanted,
                            const QMargins& frame) {
    const QSize outer = wanted.grownBy(frame);
    if (available.width() <= kMaximiseUpToWidth || outer.width() > available.width() ||
        outer.height() > available.height())
        return {available.marginsRemoved(frame), true};
    // The frame's corner at the origin, then pulled back inside the free area.
    QPoint corner = origin;
    corner.setX(std::clamp(corner.x(), available.left(), available.right() + 1 - outer.width()));
    corner.setY(std::clamp(corner.y(), available.top(), available.bottom() + 1 - outer.height()));
    return {QRect(corner + QPoint(frame.left(), frame.top()), wanted), false};
}

void KestravaApp::placeOnScreen(const QPoint& origin, const QSize& wanted) {
    QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        move(origin);
        resize(wanted);
        return;
    }
    const WindowPlacement place =
        placeWindow(screen->availableGeometry(), origin, wanted, kFrameAllowance);
    setGeometry(place.geometry);
    if (place.maximised) setWindowState(windowState() | Qt::WindowMaximized);
}

KestravaApp::KestravaApp(QStringList arguments, QWidget* parent)
    : QWidget(parent), arguments_(std::move(arguments)) {
    setObjectName("kestravaApp");
    setWindowTitle(QStringLiteral("kestrava"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_);
    signOut();
}

QWidget* KestravaApp::currentScreen() const { return stack_->currentWidget(); }
QWidget* KestravaApp::rootScreen() const { return stack_->widget(0); }
int KestravaApp::screenCount() const { return stack_->count(); }

void KestravaApp::replaceAll(QWidget* screen) {
    // Old screens may still be on the call stack (a sign-in finishing, a log-out button):
    // they go once control returns to the event loop.
    while (stack_->count() > 0) {
        QWidget* old = stack_->widget(0);
        stack_->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    stack_->addWidget(screen);
    stack_->setCurrentWidget(screen);
    screen->setFocus();
}

void KestravaApp::showHome(const QString& role, std::int64_t userId) {
    if (role == QLatin1String(kRoleAdmin)) {
        replaceAll(new AdminHomeScreen(userId));
    } else {
        replaceAll(new CashierHomeScreen(userId));
    }
}

void KestravaApp::enterAfterSignIn(const QString& role, std::int64_t userId) {
    bool setUp = true;
    try {
        setUp = role != QLatin1String(kRoleAdmin) || !needsShopSetup(DatabaseHelper::instance());
    } catch (const std::exception&) {
        // A store that cannot answer is reported by the home, which offers to try again.
    }
    if (!setUp) {
        auto* guide = new SetupGuide(userId);
        connect(guide, &SetupGuide::finished, this, [this, guide](qint64 adminId) {
            runGuarded(guide, [&] { showHome(QString::fromLatin1(kRoleAdmin), adminId); });
        });
        replaceAll(guide);
        return;
    }
    showHome(role, userId);
}

bool KestravaApp::refuseWhileBusy() {
    if (!busyWorkRunning()) return false;
    showSnack(this, QString::fromUtf8(kBusyRefusal), SnackKind::Warning);
    return true;
}

void KestravaApp::signOut() {
    // A screen's work may still be running in a nested event loop; deleting the screen under
    // it would pull its frame away.
    if (refuseWhileBusy()) return;
    if (stack_->count() > 0) startAutoBackup(BackupTrigger::Close);  // not at the first sign-in
    auto* login = new LoginScreen;
    // A home whose screens fail to load leaves the user at the sign-in screen, told why.
    connect(login, &LoginScreen::signedIn, this, [this, login](const QString& role, qint64 userId) {
        runGuarded(login, [&] { enterAfterSignIn(role, userId); });
    });
    replaceAll(login);
}

void KestravaApp::pushScreen(QWidget* screen) {
    if (refuseWhileBusy()) {
        delete screen;
        return;
    }
    stack_->addWidget(screen);
    stack_->setCurrentWidget(screen);
    screen->setFocus();
}

void KestravaApp::popScreen() {
    if (stack_->count() <= 1 || refuseWhileBusy()) return;
    QWidget* top = stack_->widget(stack_->count() - 1);
    stack_->removeWidget(top);
    top->hide();
    top->deleteLater();
    stack_->setCurrentIndex(stack_->count() - 1);
}

void KestravaApp::closeEvent(QCloseEvent* event) {
    if (refuseWhileBusy()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool KestravaApp::event(QEvent* event) {
    // A changed system font: re-apply the style sheet so every widget resolves its font again.
    if (event->type() == QEvent::ApplicationFontChange && qApp) {
        qApp->setStyleSheet(qApp->styleSheet());
    }
    return QWidget::event(event);
}

}  // namespace kestrava
