#include "app/shell/kestrava_app.h"

#include "app/models/app_user.h"
#include "app/screens/login_screen.h"
#include "app/shell/admin_home_screen.h"
#include "app/shell/auto_backup.h"
#include "app/shell/cashier_home_screen.h"

#include <QApplication>
#include <QEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kestrava {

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

void KestravaApp::signOut() {
    if (stack_->count() > 0) startAutoBackup(BackupTrigger::Close);  // not at the first sign-in
    auto* login = new LoginScreen;
    connect(login, &LoginScreen::signedIn, this,
            [this](const QString& role, qint64 userId) { showHome(role, userId); });
    replaceAll(login);
}

void KestravaApp::pushScreen(QWidget* screen) {
    stack_->addWidget(screen);
    stack_->setCurrentWidget(screen);
    screen->setFocus();
}

void KestravaApp::popScreen() {
    if (stack_->count() <= 1) return;
    QWidget* top = stack_->widget(stack_->count() - 1);
    stack_->removeWidget(top);
    top->hide();
    top->deleteLater();
    stack_->setCurrentIndex(stack_->count() - 1);
}

bool KestravaApp::event(QEvent* event) {
    // A changed system font: re-apply the style sheet so every widget resolves its font again.
    if (event->type() == QEvent::ApplicationFontChange && qApp) {
        qApp->setStyleSheet(qApp->styleSheet());
    }
    return QWidget::event(event);
}

}  // namespace kestrava
