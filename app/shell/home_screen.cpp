/*
 * Builds a home with a stack of tab screens over a bottom bar of checkable buttons, one per
 * TabSpec, each screen made by the factory for the signed-in user. A button click goes to
 * selectTab, which switches the page and reloads the screen when its spec asks for it. Screens,
 * buttons and stack pages share one index, so the lists stay aligned.
 */
#include "app/shell/home_screen.h"

#include "app/ui/theme/app_theme.h"
#include "app/ui/guard.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava {

HomeScreen::HomeScreen(std::int64_t userId, const QList<TabSpec>& tabs, const TabFactory& factory,
                       QWidget* parent)
    : QWidget(parent), userId_(userId), tabs_(tabs) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    stack_ = new QStackedWidget(this);
    layout->addWidget(stack_, 1);

    auto* bar = new QFrame(this);
    bar->setObjectName("tabBar");
    bar->setProperty("role", QStringLiteral("tabBar"));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 6, 12, 8);
    barLayout->setSpacing(6);
    layout->addWidget(bar);

    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    // The index i is the factory index, the stack page, the button group id and the position in
    // screens_ and buttons_; selectTab depends on these matching.
    for (int i = 0; i < tabs_.size(); ++i) {
        const TabSpec& tab = tabs_.at(i);
        Screen* screen = factory(i, userId_);
        stack_->addWidget(screen);
        screens_.append(screen);

        auto* button = new QToolButton(bar);
        button->setObjectName(QStringLiteral("tab_%1").arg(tab.label));
        button->setProperty("role", QStringLiteral("tab"));
        button->setText(tab.label);
        button->setAccessibleName(tab.label);
        button->setToolTip(tab.label);
        button->setIcon(drawnIcon(tab.icon, AppTheme::mutedText(), AppTheme::accent()));
        button->setIconSize(QSize(24, 24));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setFocusPolicy(Qt::StrongFocus);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumSize(96, 56);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        group_->addButton(button, i);
        barLayout->addWidget(button);
        buttons_.append(button);
    }
    // idClicked passes the id given in addButton, which is the tab index.
    connect(group_, &QButtonGroup::idClicked, this,
            [this](int index) { runGuarded(this, [&] { selectTab(index); }); });
    // With no tabs, no button is checked and current_ stays 0.
    if (!buttons_.isEmpty()) buttons_.first()->setChecked(true);
    stack_->setCurrentIndex(0);
    // Every tab starts its first load now, whichever one is visible.
    // A tab that fails to load says so; the others still load.
    for (Screen* screen : screens_) runGuarded(screen, [screen] { screen->loadData(); });
}

void HomeScreen::selectTab(int index) {
    // An out-of-range index changes nothing; with 3 tabs, selectTab(3) returns at once.
    if (index < 0 || index >= screens_.size()) return;
    current_ = index;
    // Checking the button here keeps the bar in step when selectTab is called from code rather
    // than by a click.
    buttons_.at(index)->setChecked(true);
    stack_->setCurrentIndex(index);
    if (tabs_.at(index).reloadOnSelect) screens_.at(index)->loadData();
}

}  // namespace kestrava
