#pragma once

#include "app/ui/screen.h"
#include "app/ui/widgets/widgets.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QButtonGroup;
class QStackedWidget;
class QToolButton;

namespace kestrava {

// Builds the screen of one tab for the signed-in account.
using TabFactory = std::function<Screen*(int index, std::int64_t userId)>;

struct TabSpec {
    QString label;
    IconKind icon;
    bool reloadOnSelect = true;
};

// A home: a bottom tab bar over a stack holding every tab's screen. All screens are built
// together and kept alive, so a tab keeps its state while another is shown.
class HomeScreen : public QWidget {
    Q_OBJECT
public:
    HomeScreen(std::int64_t userId, const QList<TabSpec>& tabs, const TabFactory& factory,
               QWidget* parent = nullptr);

    std::int64_t userId() const { return userId_; }
    int currentIndex() const { return current_; }
    int tabCount() const { return static_cast<int>(screens_.size()); }
    Screen* tabScreen(int index) const { return screens_.value(index); }
    QToolButton* tabButton(int index) const { return buttons_.value(index); }

    // Shows the tab, then asks its screen to reload unless the tab keeps its data.
    void selectTab(int index);

private:
    std::int64_t userId_;
    QList<TabSpec> tabs_;
    QList<Screen*> screens_;
    QList<QToolButton*> buttons_;
    QStackedWidget* stack_;
    QButtonGroup* group_;
    int current_ = 0;
};

}  // namespace kestrava
