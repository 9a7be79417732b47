/*
 * Helpers shared by the till and product GUI tests. They queue clicks so buttons inside modal
 * dialogs are pressed from the dialog's own event loop, and they look up children with a recorded
 * failure. A navigator records pushed screens and sign-outs instead of navigating. PosFixture adds
 * seeding helpers on top of ShellFixture's store and fake clock, and finds the seeded cashier and
 * admin through the store.
 */
#pragma once

#include "app/db/database_helper.h"
#include "app/platform/preferences.h"
#include "app/ui/navigation.h"
#include "gui/modal_support.h"
#include "gui/shell_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace kestrava::test {

// Clicks once control is back in the dialog's own event loop.
inline void clickLater(QAbstractButton* button) {
    // ASSERT in a void helper only returns from clickLater, so the calling test carries on after
    // the failure is recorded.
    ASSERT_NE(button, nullptr);
    QMetaObject::invokeMethod(button, "click", Qt::QueuedConnection);
}

template <typename T = QAbstractButton>
T* child(QWidget* parent, const QString& name) {
    T* w = parent->findChild<T*>(name);
    // EXPECT, not ASSERT: a missing child is reported with its name and null is still returned to
    // the caller.
    EXPECT_NE(w, nullptr) << "no child " << name.toStdString();
    return w;
}

// A window with a navigator, as the home window is: records what the screen asks of it.
class FakeNavigator : public QWidget, public Navigator {
public:
    // Only the pushed screen's object name is kept, and the screen is deleted at once, so nothing
    // stays alive after the call.
    void pushScreen(QWidget* screen) override {
        pushed << screen->objectName();
        delete screen;
    }
    void popScreen() override {}
    void signOut() override { ++signOuts; }
    QStringList pushed;
    int signOuts = 0;
};

class PosFixture : public ShellFixture {
protected:
    FakeClock& clock() { return static_cast<FakeClock&>(*platform().clock); }
    std::int64_t now() { return clock().nowMs(); }

    Product product(const QString& name, double price, std::int64_t stock) {
        Product p;
        p.name = name;
        p.retailPriceUsd = price;
        p.qtyStock = stock;
        // The store's returned id is written back, so callers can use product(...).id straight
        // away.
        p.id = store().insertProduct(p);
        return p;
    }
    std::int64_t stockOf(std::int64_t id) {
        for (const Product& p : store().getProducts())
            if (p.id == id) return p.qtyStock;
        // -1 means no stored product has that id.
        return -1;
    }
    std::int64_t cashierId() { return *store().getAllCashiers().first().id; }
    std::int64_t adminId() {
        for (const AppUser& u : store().getAllUsers())
            if (u.id != cashierId()) return *u.id;
        return -1;
    }
};

}  // namespace kestrava::test
