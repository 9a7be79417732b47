/*
 * Tests of the administrator's rates screen, driven as a person would: showing stored rates, the
 * set-rate dialog's checks, the question asked about an unusual rate, how "not set" is painted,
 * importing sealed sales files with their acknowledgements, and the red messages when the store,
 * folder or table fails. RatesScreenTest builds on ShellFixture, points the platform's file picker
 * at a file it seals and stores the sync key the screen reads. Each ModalSteps script is built
 * before the call that opens its dialogs, because editRate, importSales and the clicks block
 * inside modal loops until the script answers them.
 */
#include "app/screens/settings/admin_rates_screen.h"
#include "app/services/sync/sync_container.h"
#include "app/services/sync/sync_payloads.h"
#include "app/services/sync/sync_secret_store.h"
#include "app/shell/admin_home_screen.h"
#include "app/shell/kestrava_app.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/snackbar.h"
#include "app/utils/ledger/ledger_format.h"

#include "gui/modal_support.h"
#include "gui/shell_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

#include <deque>
#include <functional>

using namespace kestrava;

namespace {

// Finds a button by its visible text and returns the first match, or nullptr if none has it;
// callers click the result unchecked, so a renamed button crashes the test rather than failing it.
QPushButton* buttonNamed(QWidget* dialog, const QString& text) {
    for (auto* b : dialog->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

using test::ModalSteps;

class RatesScreenTest : public kestrava::test::ShellFixture {
protected:
    std::shared_ptr<test::PickedFile> picker = std::make_shared<test::PickedFile>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();

    // Stores the hex of the same key that writeSealed seals with and openPayload opens with, so
    // files made here and by the screen match.
    void SetUp() override {
        ShellFixture::SetUp();
        platform().filePicker = picker;
        platform().secrets = secrets;
        secrets->write("sync_key_hex", QString::fromLatin1(key().toHex()));
    }
    static QByteArray key() { return KeyManager::deriveKey("correct horse"); }
    // The folder the screen writes acknowledgements and patches into; several tests assert it was
    // never created, or block it with a file.
    QString syncFolder() { return QDir(dir.path()).filePath("Documents/Kestrava Sync"); }
    // Writes over incoming.ksv on every call and aims the picker at it, so in a loop the last
    // payload written is the one the next import reads.
    QString writeSealed(const QByteArray& json) {
        const QString path = dir.filePath("incoming.ksv");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sealPayload(json, key()));
        picker->path = path;
        return path;
    }
    // Cuts a single sale object out of the payload by dropping the first 10 and last 2 bytes,
    // which assumes salesPayloadJson wraps it as {"sales":[ ... ]}. The totals are chosen so the
    // review line reads ZAR 46.25, that is 2.5 US dollars × 18.5.
    QByteArray sale(const char* uuid, std::int64_t productId) {
        SaleRecord s;
        s.saleUuid = uuid;
        s.productId = productId;
        s.qty = 3;
        s.currencyUsed = "ZAR";
        s.rateAtSale = 18.5;
        s.totalUsdEquiv = 2.5;
        s.ecocashCode = "CASH";
        s.timestamp = 1000;
        s.cashierId = 2;
        const QByteArray one = salesPayloadJson({s});
        return one.mid(10, one.size() - 12);
    }
    // Inserts a product with the given name and returns its id, so a sale referencing that id
    // counts as known on import.
    std::int64_t product(const QString& name) {
        Product p;
        p.name = name;
        p.retailPriceUsd = 1;
        return store().insertProduct(p);
    }
    // Always sizes the widget; it saves a screenshot only when KESTRAVA_SHOTS names a folder, so
    // ordinary runs write nothing.
    void render(QWidget& w, const QString& name) {
        w.resize(1280, 720);
        const QString out = qEnvironmentVariable("KESTRAVA_SHOTS");
        if (out.isEmpty()) return;
        // Shots in the application's own look.
        const AppTheme::Theme theme = AppTheme::darkTheme();
        w.setPalette(theme.palette);
        w.setStyleSheet(theme.styleSheet);
        w.grab().save(QDir(out).filePath(name));
    }
};

}  // namespace

TEST_F(RatesScreenTest, ShowsStoredRatesButNeverUsdAndNotSetForTheSeedOrNoRow) {
    {
        // A new database seeds both at 1.0: that is no rate anyone set.
        AdminRatesScreen seeded(1);
        EXPECT_EQ(seeded.findChild<QLabel*>("zarValue")->text(), "not set");
        EXPECT_EQ(seeded.findChild<QLabel*>("zigValue")->text(), "not set");
        render(seeded, "rates_not_set.png");
    }
    // Leaves only a USD row, so ZAR and ZiG have no row at all and must still read "not set".
    store().database().exec("DELETE FROM rates; INSERT INTO rates VALUES ('USD', 1.0, 1)");
    AdminRatesScreen screen(1);
    EXPECT_FALSE(screen.isLoading());
    EXPECT_EQ(screen.findChild<QLabel*>("zarValue")->text(), "not set");
    EXPECT_EQ(screen.findChild<QLabel*>("zigValue")->text(), "not set");
    EXPECT_EQ(screen.userName(), "Admin");

    // 18.456 is shown to two places, "R 18.46"; the screen reads rates when built, so loadData is
    // needed to see them.
    store().setRate("ZAR", 18.456);
    store().setRate("ZiG", 26.5);
    screen.loadData();
    EXPECT_EQ(screen.findChild<QLabel*>("zarValue")->text(), "R 18.46");
    EXPECT_EQ(screen.findChild<QLabel*>("zigValue")->text(), "ZiG 26.50");
    render(screen, "rates_screen.png");
}

TEST_F(RatesScreenTest, SetRateDialogKeepsBadInputOpenSaysWhyAndSavesARealRate) {
    AdminRatesScreen screen(1);
    QString prefilled;
    QStringList stillOpenAfter;
    QStringList saidWhy;
    ModalSteps script({{"setRateDialog", [&](QDialog* d) {
                              EXPECT_EQ(d->windowTitle(), "Set ZAR Rate");
                              auto* field = d->findChild<QLineEdit*>("rateField");
                              prefilled = field->text();
                              EXPECT_EQ(field->placeholderText(), "e.g. 18.50");
                              auto* error = d->findChild<QLabel*>("rateError");
                              // Each value here must keep the dialog open and show a non-empty
                              // error: zero, a negative, text, an empty field, 1e999 (beyond a
                              // double) and 1 or 1.00, the seed's value.
                              for (const char* bad : {"0", "-2", "abc", "", "1e999", "1", "1.00"}) {
                                  field->setText(bad);
                                  buttonNamed(d, "Save")->click();
                                  if (d->isVisible()) stillOpenAfter << bad;
                                  if (error && !error->isHidden() && !error->text().isEmpty())
                                      saidWhy << bad;
                              }
                              // Surrounding spaces are accepted, so the value saved is 19.25.
                              field->setText(" 19.25 ");
                              buttonNamed(d, "Save")->click();
                          }}});
    screen.editRate("ZAR");
    EXPECT_TRUE(script.done());
    EXPECT_EQ(prefilled, "") << "the seeded 1.00 is not offered as a rate";
    const QStringList bad{"0", "-2", "abc", "", "1e999", "1", "1.00"};
    EXPECT_EQ(stillOpenAfter, bad);
    EXPECT_EQ(saidWhy, bad);
    // Still two rows: saving updates the ZAR row rather than adding one.
    EXPECT_EQ(store().getRates().size(), 2);  // the seed rows stay
    EXPECT_EQ(store().ratesMap().value("ZAR"), 19.25);
    EXPECT_EQ(screen.findChild<QLabel*>("zarValue")->text(), "R 19.25");

    // Cancel changes nothing.
    ModalSteps cancel({{"setRateDialog", [](QDialog* d) { d->reject(); }}});
    // Rejecting the dialog leaves ZiG at its seeded 1.0.
    screen.editRate("ZiG");
    EXPECT_EQ(store().ratesMap().value("ZiG"), 1.0);
}

// A slipped decimal point would price every rand sale a hundred times over: it is asked about
// before anything is saved, and "Correct it" (also Enter) goes back to the figure.
TEST_F(RatesScreenTest, ARateFarFromTheLastOneIsAskedAboutBeforeItIsSaved) {
    store().setRate("ZAR", 18.45);
    AdminRatesScreen screen(1);
    QStringList questions;
    bool backAtTheField = false;
    bool savedMeanwhile = true;
    // Builds a handler that records the question and answers it; button is captured by value
    // because the returned lambda outlives this call, and "Enter" presses Return instead of
    // clicking.
    const auto answer = [&](const char* button) {
        return [&questions, button](QDialog* d) {
            questions << d->findChild<QLabel*>("unusualRateText")->text();
            if (QString::fromLatin1(button) == "Enter")
                QTest::keyClick(d, Qt::Key_Return);
            else
                d->findChild<QPushButton*>(button)->click();
        };
    };
    ModalSteps script({{"setRateDialog",
                          [&](QDialog* d) {
                              auto* field = d->findChild<QLineEdit*>("rateField");
                              field->setText("1845");
                              buttonNamed(d, "Save")->click();  // answered: Enter
                              field->setText("1845");
                              buttonNamed(d, "Save")->click();  // answered: Correct it
                              // After "Correct it" the dialog must still be open with the figure
                              // selected for retyping.
                              backAtTheField = d->isVisible() && field->hasSelectedText();
                              // True would mean the rejected 1845 reached the store between
                              // questions.
                              savedMeanwhile = store().ratesMap().value("ZAR") != 18.45;
                              // 18.60 is close to 18.45, so no question opens and it is saved at
                              // once.
                              field->setText("18.60");  // an ordinary move: no question
                              buttonNamed(d, "Save")->click();
                          }}});
    // The questions open inside the rate dialog's answer, where its script's timer cannot fire
    // again: a script of their own answers them.
    ModalSteps asked({{"unusualRateDialog", answer("Enter")},
                        {"unusualRateDialog", answer("correctRate")}});
    // Both scripts answer from inside this one blocking call: first the rate dialog, then, nested
    // in its Save clicks, the two questions in order.
    screen.editRate("ZAR");
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(asked.done());
    // Both attempts ask the same thing: 1845 against the last rate of 18.45, about a hundred times
    // over.
    EXPECT_EQ(questions, QStringList(2, "ZAR 1845.00 per US dollar? The last rate was 18.45."));
    EXPECT_TRUE(backAtTheField);
    EXPECT_FALSE(savedMeanwhile);
    EXPECT_EQ(store().ratesMap().value("ZAR"), 18.6);

    // Meant: saved once confirmed.
    ModalSteps meant({{"setRateDialog", [](QDialog* d) {
                             // 186 is about ten times 18.6, far enough to be asked about;
                             // saveUnusualRate confirms it.
                             d->findChild<QLineEdit*>("rateField")->setText("186");
                             buttonNamed(d, "Save")->click();
                         }}});
    ModalSteps confirmed({{"unusualRateDialog", [](QDialog* d) {
                                 d->findChild<QPushButton*>("saveUnusualRate")->click();
                             }}});
    screen.editRate("ZAR");
    EXPECT_TRUE(meant.done());
    EXPECT_TRUE(confirmed.done());
    EXPECT_EQ(store().ratesMap().value("ZAR"), 186.0);
    EXPECT_EQ(screen.findChild<QLabel*>("zarValue")->text(), "R 186.00");
}

// "not set" is no rate: it is not painted in the accent colour a set rate has.
TEST_F(RatesScreenTest, NotSetIsNotInTheColourOfASetRate) {
    store().setRate("ZAR", 18.45);
    AdminRatesScreen screen(1);
    screen.resize(1024, 600);
    screen.show();
    // Reports whether any pixel of the label lies within 40 of the accent colour, summed over red,
    // green and blue; for example a pixel 10 off in each channel sums to 30 and counts as accent.
    const auto drawsAccent = [](QLabel* label) {
        const QImage image = label->grab().toImage();
        const QColor accent = AppTheme::accent();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - accent.red()) + std::abs(c.green() - accent.green()) +
                        std::abs(c.blue() - accent.blue()) < 40)
                    return true;
            }
        return false;
    };
    auto* zar = screen.findChild<QLabel*>("zarValue");
    auto* zig = screen.findChild<QLabel*>("zigValue");
    // Stops here if ZiG is set, since the colour check would then test the wrong case.
    ASSERT_EQ(zig->text(), "not set");
    EXPECT_TRUE(drawsAccent(zar)) << "a set rate stands out";
    EXPECT_FALSE(drawsAccent(zig));
}

// Bread is known and product 77 is not, so one sale is imported, one skipped and listed, and the
// acknowledgement names only u-1.
TEST_F(RatesScreenTest, ImportWithSkippedSalesReviewsThenSavesTheAckForTheImported) {
    const std::int64_t bread = product("Bread");
    writeSealed("{\"sales\":[" + sale("u-1", bread) + "," + sale("u-2", 77) + "]}");
    AdminRatesScreen screen(1);
    render(screen, "rates_before_import.png");
    QString reviewText;
    QStringList lines;
    QString readyText;
    ModalSteps script({{"salesReviewDialog",
                          [&](QDialog* d) {
                              reviewText = d->findChild<QLabel*>("reviewText")->text();
                              for (auto* l : d->findChildren<QLabel*>("skippedSale")) lines << l->text();
                              render(*d, "rates_review_dialog.png");
                              buttonNamed(d, "OK")->click();
                          }},
                         {"fileReadyDialog", [&](QDialog* d) {
                              readyText = d->findChild<QLabel*>("fileReadyText")->text();
                              render(*d, "rates_file_ready.png");
                              buttonNamed(d, "OK")->click();
                          }}});
    screen.importSales();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(reviewText, "1 sale(s) imported. 1 sale(s) reference a product this device doesn't have and "
                          "were NOT imported:");
    // The skipped line shows product id, quantity and the sale's total in its own currency: 2.5 ×
    // 18.5 = 46.25.
    EXPECT_EQ(lines, QStringList{QString::fromUtf8("\u2022 product #77, qty 3, ZAR 46.25")});
    const QStringList acks = QDir(syncFolder()).entryList({"Kestrava_Ack_*_Admin.ksv"});
    ASSERT_EQ(acks.size(), 1);
    // The message spells the folder with a backslash, whatever the platform.
    EXPECT_TRUE(readyText.startsWith("Saved as \"" + acks[0] + "\" in your Documents\\Kestrava Sync folder."));
    QFile f(QDir(syncFolder()).filePath(acks[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(openPayload(f.readAll(), key()), "{\"acked_sale_uuids\":[\"u-1\"]}");
}

// Outcomes that import nothing: an ack is never written and the sync folder never created.
TEST_F(RatesScreenTest, ImportOutcomesWithoutAnAck) {
    struct Case {
        const char* what;
        QByteArray json;
        bool expectReview;
        QString snack;
    } cases[] = {
        {"all unknown", "{\"sales\":[" + sale("u-9", 404) + "]}", true, QString()},
        {"empty", "{\"sales\":[]}", false, "No sales were imported from the selected file."},
        {"not sales", "{\"acked_sale_uuids\":[]}", false,
         QString::fromUtf8("That file doesn't contain any sales \u2014 wrong file picked?")},
    };
    // A fresh screen per case, each importing the file the previous writeSealed overwrote.
    for (const Case& c : cases) {
        writeSealed(c.json);
        AdminRatesScreen screen(1);
        std::deque<ModalSteps::Step> steps;
        // Only the all-unknown case shows the review dialog; with nothing imported no file-ready
        // dialog follows.
        if (c.expectReview) steps.push_back({"salesReviewDialog", [](QDialog* d) { d->accept(); }});
        ModalSteps script(steps);
        screen.importSales();
        EXPECT_TRUE(script.done()) << c.what;
        if (!c.snack.isEmpty()) {
            EXPECT_EQ(currentSnackText(&screen), c.snack) << c.what;
        }
        EXPECT_FALSE(QDir(syncFolder()).exists()) << c.what;
    }
}

// --- store, file and keyring errors end in a red message, never the program ---

namespace {

// Where the sync folder should be, a file: the folder cannot be made (as on a full or
// read-only disk).
void blockSyncFolder(const QString& folder) {
    // Makes the parent folder, then an empty file at the folder's own path; the file stays after
    // blocker closes at scope end.
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
}

}  // namespace

TEST_F(RatesScreenTest, SavingARateWhileAnotherProgramHoldsTheLockSaysSo) {
    store().setRate("ZAR", 18.0);
    AdminRatesScreen screen(1);
    screen.show();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(dir.filePath(kDatabaseFileName).toUtf8().constData(), &other),
              SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock in a second connection, so the screen's write of the
    // rate fails with SQLite's "database is locked".
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    ModalSteps script({{"setRateDialog", [](QDialog* d) {
                              d->findChild<QLineEdit*>("rateField")->setText("19.25");
                              buttonNamed(d, "Save")->click();
                          }}});
    // Clicking the row opens the same dialog as editRate; the lock is released only after the
    // click and its dialog have returned.
    QTest::mouseClick(screen.findChild<QWidget*>("zarRow"), Qt::LeftButton);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(currentSnackText(&screen), "The ZAR rate was not saved: database is locked");
    EXPECT_EQ(screen.findChild<QLabel*>("zarValue")->text(), "R 18.00");
    double zar = 0;
    // Reads the stored row directly to confirm 18.0 survived, not just the label.
    for (const ExchangeRate& r : store().getRates())
        if (r.currency == "ZAR") zar = r.rate;
    EXPECT_EQ(zar, 18.0);
}

TEST_F(RatesScreenTest, ExportPatchIntoAFolderThatCannotBeMadeSaysSo) {
    blockSyncFolder(syncFolder());
    AdminRatesScreen screen(1);
    screen.show();
    QTest::mouseClick(screen.findChild<QPushButton*>("exportPatchButton"), Qt::LeftButton);
    EXPECT_TRUE(currentSnackText(&screen).startsWith(
        "The stock patch was not saved: Could not create the folder " + syncFolder()))
        << currentSnackText(&screen).toStdString();
    // The blocking file is left as it was, not replaced by a folder.
    EXPECT_TRUE(QFileInfo(syncFolder()).isFile());
}

// The sales are kept even though the acknowledgement could not be written, and the message says to
// import again.
TEST_F(RatesScreenTest, ImportWhoseAcknowledgementCannotBeSavedKeepsTheSalesAndSaysSo) {
    const std::int64_t bread = product("Bread");
    writeSealed("{\"sales\":[" + sale("u-1", bread) + "]}");
    blockSyncFolder(syncFolder());
    AdminRatesScreen screen(1);
    screen.show();
    QTest::mouseClick(screen.findChild<QPushButton*>("importSalesButton"), Qt::LeftButton);
    ASSERT_EQ(store().getSales().size(), 1);
    EXPECT_TRUE(
        currentSnackText(&screen).startsWith("1 sale(s) were imported, but the acknowledgement was "
                                             "not saved: Could not create the folder"))
        << currentSnackText(&screen).toStdString();
    EXPECT_TRUE(currentSnackText(&screen).endsWith("Import the same file again to save it."));

    // As the message says: the same file again makes the acknowledgement, adding nothing twice.
    QFile::remove(syncFolder());
    ModalSteps script({{"fileReadyDialog", [](QDialog* d) { d->accept(); }}});
    // No review dialog this time, as no sale is skipped; the count stays 1, so the
    // already-imported u-1 is not added twice, and the acknowledgement still names it.
    QTest::mouseClick(screen.findChild<QPushButton*>("importSalesButton"), Qt::LeftButton);
    EXPECT_TRUE(script.done());
    EXPECT_EQ(store().getSales().size(), 1);
    const QStringList acks = QDir(syncFolder()).entryList({"Kestrava_Ack_*.ksv"});
    ASSERT_EQ(acks.size(), 1);
    QFile f(QDir(syncFolder()).filePath(acks[0]));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(openPayload(f.readAll(), key()), "{\"acked_sale_uuids\":[\"u-1\"]}");
}

TEST_F(RatesScreenTest, ARatesLoadFailureAtSignInShowsTheHomeAndOffersAnotherTry) {
    markShopSetUp();
    store().setRate("ZAR", 18.5);
    // Hides the rates table so loading the rates fails during sign-in.
    store().database().exec("ALTER TABLE rates RENAME TO rates_away");
    KestravaApp app;
    app.resize(1280, 720);
    app.show();
    // What a successful administrator sign-in does.
    auto* login = app.rootScreen();
    // Invokes the login screen's signedIn slot by name with an administrator role and id 1; settle
    // then lets the home screen replace it.
    QMetaObject::invokeMethod(login, "signedIn", Q_ARG(QString, "ADMIN"), Q_ARG(qint64, 1));
    kestrava::test::settle();
    auto* home = qobject_cast<AdminHomeScreen*>(app.rootScreen());
    ASSERT_NE(home, nullptr);
    // The rates screen is the home screen's tab at index 2.
    auto* rates = qobject_cast<AdminRatesScreen*>(home->tabScreen(2));
    ASSERT_NE(rates, nullptr);
    EXPECT_TRUE(rates->loadFailed());
    EXPECT_TRUE(rates->findChild<QLabel*>("ratesLoadError")
                    ->text()
                    .startsWith("Could not load the rates: "));

    // Restores the table so the retry button's reload succeeds and shows the stored 18.5.
    store().database().exec("ALTER TABLE rates_away RENAME TO rates");
    QTest::mouseClick(rates->findChild<QPushButton*>("retryLoadButton"), Qt::LeftButton);
    EXPECT_FALSE(rates->loadFailed());
    EXPECT_EQ(rates->findChild<QLabel*>("zarValue")->text(), "R 18.50");
}
