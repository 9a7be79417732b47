// The settings screen through its cards and dialogs: PINs, cashier accounts, business details,
// the receipt logo and the paper width.
#include "app/platform/preferences.h"
#include "app/screens/settings/admin_rates_screen.h"
#include "app/screens/settings/admin_settings_screen.h"
#include "app/services/access/pin_lockout.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "build_config.h"

#include "gui/products_support.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace kestrava::test {
namespace {

// Gives each test a settings screen opened as the administrator, a picker whose path the test
// sets, and helpers that reach cashier rows by their cashierRow_<id> object name.
class SettingsScreenTest : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // From here on, every chooseLogoButton press takes its file from picker->path.
        platform().filePicker = picker;
    }
    std::int64_t adminId() { return *store().getAdminUser()->id; }
    // The first cashier in the store, the one seeded with the initial cashier PIN.
    std::int64_t seededCashier() { return *store().getAllCashiers().first().id; }
    std::unique_ptr<AdminSettingsScreen> open() {
        auto screen = std::make_unique<AdminSettingsScreen>(adminId());
        settle();
        return screen;
    }
    // Picks an entry of a cashier row's menu, as a person does.
    void menuEntry(AdminSettingsScreen& screen, std::int64_t cashierId, const QString& entry) {
        auto* row = screen.findChild<QWidget*>(QStringLiteral("cashierRow_%1").arg(cashierId));
        ASSERT_NE(row, nullptr);
        auto* button = row->findChild<QToolButton*>("cashierMenuButton");
        QStringList entries;
        // The matching action is triggered directly. When nothing matches, the failure lists the
        // entries the menu did offer.
        for (QAction* a : button->menu()->actions()) {
            entries << a->text();
            if (a->text() == entry) {
                a->trigger();
                settle();  // the old rows go once the menu's action has returned
                return;
            }
        }
        ADD_FAILURE() << "no entry " << entry.toStdString() << " among "
                      << entries.join(", ").toStdString();
    }
    QStringList menuEntries(AdminSettingsScreen& screen, std::int64_t cashierId) {
        QStringList entries;
        auto* row = screen.findChild<QWidget*>(QStringLiteral("cashierRow_%1").arg(cashierId));
        // Returns an empty list when no row exists for that id.
        if (!row) return entries;
        for (QAction* a : row->findChild<QToolButton*>("cashierMenuButton")->menu()->actions())
            entries << a->text();
        return entries;
    }
    QString rowState(AdminSettingsScreen& screen, std::int64_t cashierId) {
        auto* row = screen.findChild<QWidget*>(QStringLiteral("cashierRow_%1").arg(cashierId));
        // An empty string means no row exists for that id.
        return row ? row->findChild<QLabel*>("cashierState")->text() : QString();
    }
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        // The path is returned even if the write failed, with the failure already recorded by
        // EXPECT_TRUE.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    QByteArray png() {
        // A 40×20 solid picture encoded as PNG in memory, so a valid image can be written under
        // any file name.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    // Shared between the platform and the test, so changing path after SetUp changes the file the
    // screen picks.
    std::shared_ptr<PickedFile> picker = std::make_shared<PickedFile>();
};

TEST_F(SettingsScreenTest, ShowsItsCardsWithTheStoredValues) {
    store().saveBusinessSettings(
        BusinessSettings{"Mai Rudo Store", "12 Main St", "0772", "rudo@shop", std::nullopt});
    Preferences::current().setReceiptPaperWidthMm(80);
    auto screen = open();
    EXPECT_FALSE(screen->isLoading());
    QStringList titles;
    for (auto* l : screen->findChildren<QLabel*>("cardTitle")) titles << l->text();
    EXPECT_EQ(titles, (QStringList{"PIN MANAGEMENT", "CASHIERS", "APPROVALS", "BUSINESS DETAILS",
                                   "RECEIPT LOGO", "RECEIPT PRINTER"}));
    EXPECT_EQ(fieldText(screen.get(), "businessNameField"), "Mai Rudo Store");
    EXPECT_EQ(fieldText(screen.get(), "contactField"), "rudo@shop");
    // The stored width of 80 mm checks the 80 chip and leaves 58 unchecked.
    EXPECT_TRUE(named<QPushButton>(screen.get(), "paperWidth80")->isChecked());
    EXPECT_FALSE(named<QPushButton>(screen.get(), "paperWidth58")->isChecked());
    EXPECT_EQ(rowState(*screen, seededCashier()), "Active");
    EXPECT_EQ(menuEntries(*screen, seededCashier()),
              (QStringList{"Rename", "Change PIN", "Deactivate"}));
    // No logo is stored, so the preview stays hidden.
    EXPECT_FALSE(named<QLabel>(screen.get(), "logoPreview")->isVisibleTo(screen.get()));
}

TEST_F(SettingsScreenTest, MoreCardsCanBeAppendedBelowTheOthers) {
    auto screen = open();
    screen->addCard(makeSettingsCard("Backups"));
    QStringList titles;
    for (auto* l : screen->findChildren<QLabel*>("cardTitle")) titles << l->text();
    // The title is shown in capitals: "Backups" becomes "BACKUPS".
    EXPECT_EQ(titles.last(), "BACKUPS");
}

TEST_F(SettingsScreenTest, NoCashiersSaysSo) {
    // All cashier rows are removed straight in the database before the screen opens.
    store().database().exec("DELETE FROM users WHERE role = 'CASHIER'");
    auto screen = open();
    EXPECT_EQ(named<QLabel>(screen.get(), "noCashiers")->text(), "No cashier accounts yet");
}

TEST_F(SettingsScreenTest, BusinessDetailsAreTrimmedAndAnEmptyNameIsKestrava) {
    auto screen = open();
    typeInto(screen.get(), "businessNameField", "   ");
    typeInto(screen.get(), "addressField", "  5 Market Rd ");
    press(screen.get(), "saveDetailsButton");
    const BusinessSettings saved = store().getBusinessSettings();
    // A name of only spaces is stored as "Kestrava", and the address is trimmed.
    EXPECT_EQ(saved.businessName, "Kestrava");
    EXPECT_EQ(saved.address, "5 Market Rd");
    EXPECT_EQ(currentSnackText(screen.get()), "Business details saved");
}

TEST_F(SettingsScreenTest, AddCashierChecksEachFieldThenRefusesAnActivePin) {
    auto screen = open();
    QStringList errors;
    auto errorsOf = [](QDialog* d) {
        return named<QLabel>(d, "nameError")->text() + "|" + named<QLabel>(d, "pinError")->text();
    };
    ModalSteps steps(
        {{"addCashierDialog", [&](QDialog* d) {
              EXPECT_EQ(named<QLineEdit>(d, "pinField")->echoMode(), QLineEdit::Password);
              EXPECT_EQ(named<QLineEdit>(d, "pinField")->maxLength(), 4);
              // Confirming empty shows only the name error; the PIN error appears only once a name
              // is given.
              press(d, "confirmButton");
              errors << errorsOf(d);
              typeInto(d, "nameField", "Farai");
              // Three digits, a letter and a minus sign each fail the four-digit check.
              for (const char* pin : {"123", "12a4", "-123"}) {
                  typeInto(d, "pinField", pin);
                  press(d, "confirmButton");
                  errors << errorsOf(d);
              }
              // A PIN held by an active account is refused even when well formed.
              typeInto(d, "pinField", build::kDefaultCashierPin);  // the seeded cashier's
              press(d, "confirmButton");
              errors << errorsOf(d);
              // A free PIN is accepted and closes the dialog.
              typeInto(d, "pinField", "5151");
              press(d, "confirmButton");
          }}});
    screen->addCashier();
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(errors,
              (QStringList{"Enter a name|", "|Enter exactly 4 digits", "|Enter exactly 4 digits",
                           "|Enter exactly 4 digits", "|PIN already in use"}));
    EXPECT_EQ(currentSnackText(screen.get()), "Cashier added");
    ASSERT_EQ(screen->cashiers().size(), 2);          // reloaded
    // The list is sorted by name, so the newcomer comes after the seeded "Cashier".
    const AppUser farai = screen->cashiers().last();  // by name: Cashier, Farai
    EXPECT_EQ(farai.name, "Farai");
    EXPECT_TRUE(store().verifyUserPin(*farai.id, "5151"));
}

TEST_F(SettingsScreenTest, RenameDeactivateAndReactivateFromTheMenu) {
    const std::int64_t id = seededCashier();
    auto screen = open();
    bool openWithEmpty = false;
    ModalSteps steps({{"renameCashierDialog", [&](QDialog* d) {
                           // The rename dialog opens filled with the current name.
                           EXPECT_EQ(fieldText(d, "nameField"), "Cashier");
                           typeInto(d, "nameField", "   ");
                           press(d, "confirmButton");
                           // A blank name leaves the dialog open; the next name is trimmed before
                           // it is saved.
                           openWithEmpty = d->isVisible();
                           typeInto(d, "nameField", " Nyasha ");
                           press(d, "confirmButton");
                       }}});
    menuEntry(*screen, id, "Rename");
    EXPECT_TRUE(openWithEmpty);
    EXPECT_EQ(store().getUserById(id)->name, "Nyasha");

    menuEntry(*screen, id, "Deactivate");
    EXPECT_FALSE(store().getUserById(id)->active);
    EXPECT_EQ(rowState(*screen, id), "Deactivated");
    // Once the cashier is deactivated, the menu's last entry turns from Deactivate into
    // Reactivate.
    EXPECT_EQ(menuEntries(*screen, id).last(), "Reactivate");

    menuEntry(*screen, id, "Reactivate");
    EXPECT_TRUE(store().getUserById(id)->active);
    EXPECT_EQ(rowState(*screen, id), "Active");
}

TEST_F(SettingsScreenTest, ChangeCashierPinToItsOwnSucceedsAndToAnotherActiveIsRefused) {
    const std::int64_t id = seededCashier();
    ASSERT_TRUE(store().updatePinHash(id, "1357"));
    ASSERT_TRUE(store().createCashier("Amy", "4321"));
    auto screen = open();
    QString title;
    ModalSteps own({{"changePinDialog", [&](QDialog* d) {
                         title = d->windowTitle();
                         // The cashier's dialog asks for the PIN once, with no repeat field.
                         EXPECT_EQ(d->findChild<QLineEdit*>("pinAgainField"), nullptr);
                         typeInto(d, "pinField", "1357");
                         // A cashier's own current PIN counts as free for that cashier.
                         press(d, "confirmButton");
                     }}});
    menuEntry(*screen, id, "Change PIN");
    EXPECT_EQ(title, "Change Cashier's PIN");
    // The success message is the dialog title followed by " updated"; the title carries the
    // cashier's name.
    EXPECT_EQ(currentSnackText(screen.get()), "Change Cashier's PIN updated");

    ModalSteps taken({{"changePinDialog", [&](QDialog* d) {
                           typeInto(d, "pinField", "4321");  // Amy's
                           press(d, "confirmButton");
                       }}});
    menuEntry(*screen, id, "Change PIN");
    EXPECT_EQ(currentSnackText(screen.get()), "That PIN is already in use by another account");
    // After the refusal the old PIN still works.
    EXPECT_TRUE(store().verifyUserPin(id, "1357"));
}

TEST_F(SettingsScreenTest, ChangeMyPinIsTypedTwiceAndChecked) {
    auto screen = open();
    QStringList errors;
    ModalSteps steps({{"changePinDialog", [&](QDialog* d) {
                           EXPECT_EQ(d->windowTitle(), "Change my PIN");
                           // The field holds at most four characters, and the next value replaces
                           // what was typed.
                           typeInto(d, "pinField", "12345");  // five: cut to four by the field
                           // A space among the digits fails the four-digit check.
                           typeInto(d, "pinField", "12 4");
                           press(d, "confirmButton");
                           errors << named<QLabel>(d, "pinError")->text();
                           typeInto(d, "pinField", "2468");
                           // Differing entries are refused with the dialog kept open.
                           typeInto(d, "pinAgainField", "2486");
                           press(d, "confirmButton");
                           errors << named<QLabel>(d, "pinAgainError")->text();
                           EXPECT_TRUE(d->isVisible());
                           typeInto(d, "pinAgainField", "2468");
                           press(d, "confirmButton");
                       }}});
    screen->changeOwnPin();
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(errors, (QStringList{"Enter exactly 4 digits", "The two PINs differ"}));
    EXPECT_EQ(currentSnackText(screen.get()), "Change my PIN updated");
    EXPECT_TRUE(store().verifyPin("2468"));
}

TEST_F(SettingsScreenTest, NoAccountCanTakeADeactivatedCashiersPin) {
    const std::int64_t id = seededCashier();
    ASSERT_TRUE(store().updatePinHash(id, "4321"));
    // The deactivated account still holds PIN 4321, which keeps it reserved.
    store().setCashierActive(id, false);
    const auto amy = store().createCashier("Amy", "1357");
    ASSERT_TRUE(amy);
    auto screen = open();
    ModalSteps steps({{"changePinDialog", [&](QDialog* d) {
                           typeInto(d, "pinField", "4321");
                           typeInto(d, "pinAgainField", "4321");
                           press(d, "confirmButton");
                       }}});
    screen->changeOwnPin();
    EXPECT_EQ(currentSnackText(screen.get()), "That PIN is already in use by another account");
    EXPECT_FALSE(store().verifyPin("4321"));
    // The administrator keeps the initial administrator PIN after the refusal.
    EXPECT_TRUE(store().verifyPin(build::kDefaultAdminPin));

    // A cashier, and a new one, neither.
    ModalSteps cashier({{"changePinDialog", [&](QDialog* d) {
                             typeInto(d, "pinField", "4321");
                             press(d, "confirmButton");
                         }}});
    menuEntry(*screen, *amy->id, "Change PIN");
    EXPECT_EQ(currentSnackText(screen.get()), "That PIN is already in use by another account");
    EXPECT_TRUE(store().verifyUserPin(*amy->id, "1357"));
    QString refused;
    ModalSteps add({{"addCashierDialog", [&](QDialog* d) {
                         typeInto(d, "nameField", "Rudo");
                         typeInto(d, "pinField", "4321");
                         press(d, "confirmButton");
                         refused = named<QLabel>(d, "pinError")->text();
                         press(d, "cancelButton");
                     }}});
    screen->addCashier();
    EXPECT_TRUE(add.done());
    EXPECT_EQ(refused, "PIN already in use");
    // Only the seeded cashier and the second one exist, so the refused add wrote nothing.
    EXPECT_EQ(store().getAllCashiers().size(), 2);
}

// The initial PINs are printed for anyone to read: no dialog of Settings takes one as a new PIN,
// even when no account holds it any more. Each refusal keeps the dialog open and writes nothing.
TEST_F(SettingsScreenTest, NoDialogTakesAnInitialPin) {
    const std::int64_t cashier = seededCashier();
    ASSERT_TRUE(store().updatePinHash(adminId(), "2580"));  // the initial administrator PIN is free
    const auto former = store().createCashier("Former", "4321");
    store().setCashierActive(*former->id, false);
    ASSERT_TRUE(store().createCashier("Tino", "4321"));  // Former's PIN is taken meanwhile
    auto screen = open();
    const QString initialAdmin = QString::fromLatin1(build::kDefaultAdminPin);
    const QString initialCashier = QString::fromLatin1(build::kDefaultCashierPin);
    QStringList refused;
    // Builds a dialog step that enters the PIN, in both fields when twice is set, and confirms. It
    // records the error if the dialog stays open, or "<closed>" if it was accepted, so an accepted
    // PIN shows up as a mismatch below. A dialog left open is then cancelled.
    const auto refuse = [&](const QString& pin, bool twice) {
        // The step runs later, inside the dialog, after refuse has returned, so pin and twice are
        // held by value.
        return [&refused, pin, twice](QDialog* d) {
            typeInto(d, "pinField", pin);
            if (twice) typeInto(d, "pinAgainField", pin);
            press(d, "confirmButton");
            refused << (d->isVisible() ? named<QLabel>(d, "pinError")->text()
                                       : QStringLiteral("<closed>"));
            if (d->isVisible()) press(d, "cancelButton");
        };
    };
    {
        // Each ModalSteps lives in its own block, so it answers only the dialog opened inside that
        // block.
        ModalSteps own({{"changePinDialog", refuse(initialAdmin, true)}});
        screen->changeOwnPin();
    }
    {
        // Unlike any other own PIN, the cashier's current PIN is refused here because it is the
        // initial one.
        ModalSteps ownCashier({{"changePinDialog", refuse(initialCashier, false)}});  // its own
        menuEntry(*screen, cashier, "Change PIN");
    }
    {
        ModalSteps otherCashier({{"changePinDialog", refuse(initialAdmin, false)}});
        menuEntry(*screen, cashier, "Change PIN");
    }
    {
        ModalSteps reactivation({{"changePinDialog", refuse(initialAdmin, false)}});
        // The deactivated account's PIN now belongs to another cashier, so reactivating it opens
        // the PIN dialog.
        menuEntry(*screen, *former->id, "Reactivate");
    }
    {
        ModalSteps add({{"addCashierDialog", [&](QDialog* d) {
                             typeInto(d, "nameField", "Rudo");
                             refuse(initialAdmin, false)(d);
                         }}});
        screen->addCashier();
    }
    const QString initial = "Choose a PIN other than the initial one";
    // Five dialogs, five refusals, all with the same message.
    EXPECT_EQ(refused, QStringList(5, initial));
    EXPECT_TRUE(store().verifyPin("2580"));
    EXPECT_TRUE(store().verifyUserPin(cashier, initialCashier));
    EXPECT_FALSE(store().getUserById(*former->id)->active);
    // The seeded cashier, the deactivated one and the one holding 4321: the refused add created
    // nobody.
    EXPECT_EQ(store().getAllCashiers().size(), 3);
}

// Locked by wrong PINs is a warning, not the green of an account in good order.
TEST_F(SettingsScreenTest, ASignInLockIsNotShownInGreen) {
    const std::int64_t id = seededCashier();
    PinLockout lockout = PinLockout::current();
    // kFreeTries failures are enough to start a lockout, shown by the positive remaining time.
    for (int i = 0; i < PinLockout::kFreeTries; ++i) lockout.recordFailure(id);
    ASSERT_GT(lockout.remainingMs(id), 0);
    auto screen = open();
    auto* state = screen->findChild<QWidget*>(QStringLiteral("cashierRow_%1").arg(id))
                      ->findChild<QLabel*>("cashierState");
    EXPECT_EQ(state->text(), "Active · sign-in locked");
    EXPECT_FALSE(state->styleSheet().contains(pos::cssColour(pos::kGreen)));
    // The row shows the lock with the orange colour and without the green one.
    EXPECT_TRUE(state->styleSheet().contains(pos::cssColour(pos::kOrange)));
}

TEST_F(SettingsScreenTest, ReactivatingACashierWhosePinWasTakenAsksForANewOne) {
    const std::int64_t old = seededCashier();
    store().setCashierActive(old, false);
    // The seeded cashier's initial PIN passes to a new active account while the seeded cashier is
    // off.
    const auto newcomer = store().createCashier("Tino", build::kDefaultCashierPin);
    ASSERT_TRUE(newcomer);
    auto screen = open();
    QString note;
    ModalSteps cancel({{"changePinDialog", [&](QDialog* d) {
                            note = named<QLabel>(d, "pinNote")->text();
                            press(d, "cancelButton");
                        }}});
    menuEntry(*screen, old, "Reactivate");
    EXPECT_TRUE(note.contains("Choose a new PIN")) << note.toStdString();
    // Cancelling the new-PIN dialog cancels the whole reactivation.
    EXPECT_FALSE(store().getUserById(old)->active);  // cancelled: still off

    // Taken PINs, one after another, keep the dialog open; a free one reactivates.
    QStringList errors;
    bool openAfterTaken = false;
    ModalSteps retry({{"changePinDialog", [&](QDialog* d) {
                           for (const char* taken :
                                {build::kDefaultAdminPin, build::kDefaultCashierPin}) {
                               typeInto(d, "pinField", taken);
                               press(d, "confirmButton");
                               errors << named<QLabel>(d, "pinError")->text();
                           }
                           // A result of 0 is QDialog::Rejected, so the dialog is still open and
                           // has not been accepted.
                           openAfterTaken = d->isVisible() && d->result() == 0;
                           EXPECT_FALSE(store().getUserById(old)->active);
                           typeInto(d, "pinField", "7070");
                           press(d, "confirmButton");
                       }}});
    menuEntry(*screen, old, "Reactivate");
    EXPECT_TRUE(retry.done());
    EXPECT_EQ(errors, QStringList({"PIN already in use", "PIN already in use"}));
    EXPECT_TRUE(openAfterTaken);
    EXPECT_TRUE(store().getUserById(old)->active);
    EXPECT_TRUE(store().verifyUserPin(old, "7070"));
    EXPECT_TRUE(store().verifyUserPin(*newcomer->id, build::kDefaultCashierPin));
}

TEST_F(SettingsScreenTest, LogoIsCopiedUnderItsFixedNameAndShown) {
    picker->path = writeFile("shop.logo.png", png());
    auto screen = open();
    press(screen.get(), "chooseLogoButton");
    // The copy always goes to business_logo.png in the documents folder, whatever the source file
    // was called.
    const QString expected = platform().folders->documentsDir() + "/business_logo.png";
    EXPECT_EQ(store().getBusinessSettings().logoPath, expected);
    EXPECT_TRUE(QFile::exists(expected));
    auto* preview = named<QLabel>(screen.get(), "logoPreview");
    EXPECT_TRUE(preview->isVisibleTo(screen.get()));
    EXPECT_FALSE(preview->pixmap().isNull());

    // A name without an extension becomes a png copy too.
    picker->path = writeFile("logo", png());
    press(screen.get(), "chooseLogoButton");
    // A source without an extension ends up at the same .png path.
    EXPECT_EQ(store().getBusinessSettings().logoPath, expected);
}

// A logo once chosen can be taken off the receipts again, and a new one chosen after.
TEST_F(SettingsScreenTest, TheLogoCanBeRemoved) {
    auto screen = open();
    auto* remove = named<QPushButton>(screen.get(), "removeLogoButton");
    // The remove button stays hidden while no logo is stored.
    EXPECT_FALSE(remove->isVisibleTo(screen.get()));  // nothing to remove yet
    picker->path = writeFile("shop.png", png());
    press(screen.get(), "chooseLogoButton");
    ASSERT_TRUE(store().getBusinessSettings().logoPath.has_value());
    ASSERT_TRUE(remove->isVisibleTo(screen.get()));

    press(screen.get(), "removeLogoButton");
    EXPECT_FALSE(store().getBusinessSettings().logoPath.has_value());
    // Removing the logo clears only logoPath; the default business name stays as it was.
    EXPECT_EQ(store().getBusinessSettings().businessName, "Kestrava");  // the rest kept
    EXPECT_FALSE(named<QLabel>(screen.get(), "logoPreview")->isVisibleTo(screen.get()));
    EXPECT_FALSE(remove->isVisibleTo(screen.get()));
    EXPECT_EQ(currentSnackText(screen.get()), "Logo removed");
    // The screen opened again agrees with the store.
    screen = open();
    EXPECT_FALSE(named<QPushButton>(screen.get(), "removeLogoButton")->isVisibleTo(screen.get()));

    // picker->path still points at shop.png, so a logo can be chosen again after removal.
    press(screen.get(), "chooseLogoButton");
    EXPECT_TRUE(store().getBusinessSettings().logoPath.has_value());
}

TEST_F(SettingsScreenTest, AFailedLogoCopyKeepsTheOldLogoAndSaysSoInRed) {
    picker->path = writeFile("first.png", png());
    auto screen = open();
    press(screen.get(), "chooseLogoButton");
    const auto before = store().getBusinessSettings().logoPath;
    ASSERT_TRUE(before);
    // This path is never written, so the copy fails.
    picker->path = dir.filePath("vanished.jpg");
    press(screen.get(), "chooseLogoButton");
    EXPECT_EQ(store().getBusinessSettings().logoPath, before);
    EXPECT_TRUE(currentSnackText(screen.get()).startsWith("The logo was not changed."));
}

// Text dressed as a picture changes nothing; the next real picture shows at once.
TEST_F(SettingsScreenTest, AFileThatIsNoPictureKeepsTheLogoAndTheNextPictureShowsAtOnce) {
    picker->path = writeFile("first.png", png());
    auto screen = open();
    // Shown at a real size so the preview is laid out and can be measured.
    screen->resize(1024, 600);
    screen->show();
    press(screen.get(), "chooseLogoButton");
    const QString stored = *store().getBusinessSettings().logoPath;
    QFile copy(stored);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray before = copy.readAll();
    copy.close();

    picker->path = writeFile("notes.png", "these are my notes, not a picture");
    press(screen.get(), "chooseLogoButton");
    EXPECT_TRUE(currentSnackText(screen.get()).startsWith("The logo was not changed."));
    EXPECT_EQ(store().getBusinessSettings().logoPath, stored);
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    // The stored copy keeps its bytes, so the bad file never overwrote it.
    EXPECT_EQ(copy.readAll(), before);
    copy.close();
    auto* preview = named<QLabel>(screen.get(), "logoPreview");
    EXPECT_FALSE(preview->pixmap().isNull());

    QImage wide(120, 30, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    ASSERT_TRUE(wide.save(dir.filePath("wide.png")));
    picker->path = dir.filePath("wide.png");
    press(screen.get(), "chooseLogoButton");
    settle();
    ASSERT_FALSE(preview->pixmap().isNull());
    const QImage shown = preview->pixmap().toImage();
    // The 120×30 picture is 4 times as wide as it is tall, so width above 3× height tells it from
    // the 40×20 one, which is only 2 times.
    EXPECT_GT(shown.width(), shown.height() * 3);  // the new, wide picture
    EXPECT_EQ(QColor(shown.pixel(shown.width() / 2, shown.height() / 2)), QColor(Qt::blue));
    // The pixmap height is divided by the device pixel ratio to compare in widget units, with one
    // unit of rounding allowed.
    EXPECT_GE(preview->height(), shown.height() / preview->devicePixelRatioF() - 1);
}

TEST_F(SettingsScreenTest, PaperWidthChipsStoreTheChoice) {
    auto screen = open();
    // With no width stored, 58 is the chip checked by default.
    EXPECT_TRUE(named<QPushButton>(screen.get(), "paperWidth58")->isChecked());
    press(screen.get(), "paperWidth80");
    EXPECT_EQ(Preferences::current().receiptPaperWidthMm(), 80);
    EXPECT_TRUE(named<QPushButton>(screen.get(), "paperWidth80")->isChecked());
    EXPECT_FALSE(named<QPushButton>(screen.get(), "paperWidth58")->isChecked());
    press(screen.get(), "paperWidth80");  // tapping the chosen one keeps it chosen
    EXPECT_TRUE(named<QPushButton>(screen.get(), "paperWidth80")->isChecked());
    press(screen.get(), "paperWidth58");
    EXPECT_EQ(Preferences::current().receiptPaperWidthMm(), 58);
}

TEST_F(SettingsScreenTest, ReachedFromTheRatesScreensSettingsButton) {
    RecordingNavigator window;
    auto* rates = new AdminRatesScreen(adminId(), &window);
    settle();
    press(rates, "settingsButton");
    // The navigator records pushed screens by class name, so exactly one AdminSettingsScreen was
    // pushed.
    EXPECT_EQ(window.pushed, QStringList{"AdminSettingsScreen"});
}

}  // namespace
}  // namespace kestrava::test
