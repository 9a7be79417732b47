#include "app/platform/preferences.h"
#include "app/ui/dialogs/single_device_notice.h"
#include "ledger_dialogs_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

using namespace kestrava;
using namespace kestrava::ledgertest;

namespace {

class SingleDevice : public PlatformFixture {
protected:
    // Reads through a new Preferences wrapper on every call, so each check sees the value stored
    // at that moment.
    bool acknowledged() { return Preferences(*preferences).ledgerSingleDeviceAck(); }
    // A non-null parent for the notice; passing nullptr instead is tested on its own and yields
    // false.
    QWidget screen;
};

// Clicks the push button with the given object name; a failed ASSERT returns only from this void
// helper, and the test records the failure.
void press(QDialog& d, const char* name) {
    auto* button = d.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

TEST_F(SingleDevice, GoBackStoresNothingAndTheNoticeComesBackUntilAccepted) {
    // Counts notices across both blocks, proving a fresh notice appears after Go back.
    int shown = 0;
    {
        // Scoped so this answer covers only the call inside the block; the next block installs its
        // own.
        ModalAnswer answer([&](QDialog& d) {
            ++shown;
            EXPECT_EQ(d.windowTitle(), "Single-device feature");
            EXPECT_EQ(d.findChild<QPushButton*>("goBack")->text(), "Go back");
            EXPECT_EQ(d.findChild<QPushButton*>("understand")->text(), "I understand");
            press(d, "goBack");
        });
        EXPECT_FALSE(ensureSingleDeviceAcknowledged(&screen));
    }
    // Checks that the raw key is absent, not merely false: Go back must write nothing at all.
    EXPECT_FALSE(preferences->value(Preferences::kLedgerSingleDeviceAck).isValid());
    {
        ModalAnswer answer([&](QDialog& d) {
            ++shown;
            press(d, "understand");
        });
        EXPECT_TRUE(ensureSingleDeviceAcknowledged(&screen));
    }
    // One notice per call made before acceptance.
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(acknowledged());

    // From now on it answers at once: no dialog may appear.
    test::DialogScript none;
    EXPECT_TRUE(ensureSingleDeviceAcknowledged(&screen));
    // Lets any queued dialog open before the strays are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(none.strays(), 0);
}

TEST_F(SingleDevice, ClosingTheNoticeCountsAsGoBack) {
    // Escape rejects the dialog, and that must be read the same as Go back.
    ModalAnswer answer([&](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); });
    EXPECT_FALSE(ensureSingleDeviceAcknowledged(&screen));
    EXPECT_FALSE(acknowledged());
}

TEST_F(SingleDevice, NoCallerMeansNotAcknowledged) {
    // Without a parent the result is false and nothing is stored.
    EXPECT_FALSE(ensureSingleDeviceAcknowledged(nullptr));
    EXPECT_FALSE(acknowledged());
}

TEST_F(SingleDevice, NoticeText) {
    const QString expected = QStringLiteral(
        "The Credit Book and Suppliers are for ONE device only.\n\n"
        "Their records stay on the device where you enter them. Sync does not send them "
        "anywhere.\n\n"
        "If this business uses two or more devices, do not use these features. The devices would "
        "hold different numbers, and your totals would be wrong:\n\n"
        "\u2022  A credit sale made on one device will not appear in the other device's Credit "
        "Book.\n"
        "\u2022  A payment recorded on one device will not lower the balance on the other.\n"
        "\u2022  Supplier records and the expenses they create exist on one device only.\n\n"
        "Only continue if all credit and supplier records for this business are kept on this one "
        "device.");
    // Both the static text and the label named noticeText in a built dialog must match it word for
    // word.
    EXPECT_EQ(SingleDeviceNoticeDialog::noticeText(), expected);
    SingleDeviceNoticeDialog dialog;
    auto* body = dialog.findChild<QLabel*>("noticeText");
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->text(), expected);
}

TEST_F(SingleDevice, BannerTurnsUrgentOnceTheDeviceHasSynced) {
    {
        SingleDeviceBanner banner;
        EXPECT_FALSE(banner.isSynced());
        EXPECT_EQ(banner.text(),
                  "Single-device only. These records are never synced. Do not use this with more "
                  "than one device, or your numbers will not match.");
    }
    // A last sync one day ago (86,400,000 ms) marks the device as synced; the earlier banner is
    // out of scope, so a new one is built after the change.
    Preferences(*preferences).setLastSyncAtMs(nowMs() - 86'400'000);
    SingleDeviceBanner banner;
    EXPECT_TRUE(banner.isSynced());
    EXPECT_EQ(banner.text(),
              "This device has been used for syncing. Credit and supplier records are NOT synced, "
              "so another device will not see them and your totals will not match. Only use this "
              "if this is the only device handling credit.");
}
