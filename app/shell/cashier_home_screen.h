#pragma once

#include "app/shell/home_screen.h"

namespace kestrava {

// The tab screens of the cashier's home: 0 POS, 1 Stock, 2 About.
Screen* makeCashierTab(int index, std::int64_t userId);

class CashierHomeScreen : public HomeScreen {
    Q_OBJECT
public:
    explicit CashierHomeScreen(std::int64_t userId, const TabFactory& factory = makeCashierTab,
                               QWidget* parent = nullptr);
};

}  // namespace kestrava
