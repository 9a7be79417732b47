#pragma once

#include "app/shell/home_screen.h"

namespace kestrava {

// The tab screens of the administrator's home: 0 POS, 1 Products, 2 Rates, 3 Expenses,
// 4 Insights.
Screen* makeAdminTab(int index, std::int64_t userId);

class AdminHomeScreen : public HomeScreen {
    Q_OBJECT
public:
    explicit AdminHomeScreen(std::int64_t userId, const TabFactory& factory = makeAdminTab,
                             QWidget* parent = nullptr);
};

}  // namespace kestrava
