#pragma once

#include <QWidget>

namespace kestrava {

// One screen of the application: owns an in-memory copy of what it shows and reloads it from
// the store in loadData() (when it opens, after each change it makes, and when its tab is
// selected).
class Screen : public QWidget {
    Q_OBJECT
public:
    explicit Screen(QWidget* parent = nullptr) : QWidget(parent) {}
    virtual void loadData() {}
};

}  // namespace kestrava
