#pragma once

#include "app/ui/screen.h"

namespace kestrava {

// A titled, empty tab for screens that are not in the application yet.
class PlaceholderScreen : public Screen {
    Q_OBJECT
public:
    explicit PlaceholderScreen(const QString& title, QWidget* parent = nullptr);
    const QString& title() const { return title_; }

private:
    QString title_;
};

}  // namespace kestrava
