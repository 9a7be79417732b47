/*
 * Exercises the backup, restore, sales-journal and cash-up parts of Settings against a
 * ShellFixture store seeded with six bread sales on 14 Nov 2023, three of them in ZAR. Time comes
 * from the fixture's FakeClock, which tests advance between backups so each later backup and
 * restore is stamped with a later time. The folder picker, backup picker and restore question are
 * swapped for lambdas through the card's setters, so no real file dialog opens; where a real
 * dialog does open, DialogScript or OnModal answers it. Printing goes through platform().print to
 * a FakePrinter that records what was asked and reports success or failure as told.
 */
#include "gui/modal_support.h"
#include "gui/shell_support.h"

#include "app/screens/reports/cashup_screen.h"
#include "app/db/database_files.h"
#include "app/screens/settings/settings_backup_cards.h"
#include "app/services/safety/backup_service.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/snackbar.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QApplication>
#include <QTest>

namespace kestrava {
namespace {

// Records the page size and job name, runs the paint callback onto an off-screen 400×2000 image so
// the drawing code really runs, and returns the answer given at construction to act out a print
// that works or fails.
class FakePrinter final : public PrintService {
  public:
    explicit FakePrinter(bool answer) : answer_(answer) {}
    bool printPage(const QSizeF& pageMm, const QString& jobName, const PaintPage& paint) override {
        page = pageMm;
        job = jobName;
        QImage image(QSize(400, 2000), QImage::Format_RGB32);
        QPainter painter(&image);
        paint(painter, pageMm);
        return answer_;
    }
    QSizeF page;
    QString job;

  private:
    bool answer_;
};

class BackupCardsTest : public test::ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        const auto bread =
            store().insertProduct(Product{std::nullopt, "Bread", 0.8, 1.25, 100, {}, {}, {}});
        const std::int64_t day = QDateTime(QDate(2023, 11, 14), QTime(9, 0)).toMSecsSinceEpoch();
        // Six sales one minute apart from 09:00; odd ones in ZAR at 18.5, even ones in USD, each
        // worth 1.25 USD. Each ZAR sale is 1.25 × 18.5 = 23.125, charged as ZAR 23.13.
        for (int i = 0; i < 6; ++i) {
            SaleRecord r;
            r.saleUuid = QStringLiteral("line-%1").arg(i);
            r.productId = bread;
            r.qty = 1;
            r.currencyUsed = i % 2 ? "ZAR" : "USD";
            r.rateAtSale = i % 2 ? 18.5 : 1.0;
            r.totalUsdEquiv = 1.25;
            r.ecocashCode = "CASH";
            r.timestamp = day + i * 60'000;
            r.cashierId = 2;
            store().insertSale(r);
        }
    }
    // Buttons are found by object name; events are settled after the click so labels and snackbars
    // have updated before the caller looks.
    static void click(QWidget* w, const char* name) {
        auto* b = w->findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_TRUE(b) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        test::settle();
    }
    // The expected default backup folder, under the fixture's temporary directory.
    QString defaultFolder() const {
        return QDir(dir.path()).filePath("Documents/Kestrava Backups");
    }
};

TEST_F(BackupCardsTest, BackUpNowWritesACheckedBackupAndShowsItGreen) {
    BackupCard card;
    card.show();
    EXPECT_EQ(card.findChild<QLabel*>("backupFolder")->text(),
              QDir::toNativeSeparators(defaultFolder()));
    EXPECT_EQ(card.findChild<QLabel*>("backupLastResult")->text(), "No backup yet.");
    click(&card, "Back up now");
    const auto files = BackupService::list(defaultFolder());
    ASSERT_EQ(files.size(), 1);
    auto* last = card.findChild<QLabel*>("backupLastResult");
    EXPECT_TRUE(last->text().contains("Backup saved: " + files.first().fileName))
        << last->text().toStdString();
    // Success is shown through the label's style sheet carrying the theme's success colour.
    EXPECT_TRUE(last->styleSheet().contains(AppTheme::success().name()));
}

TEST_F(BackupCardsTest, FocusedButtonsShowTheirWholeLabel) {
    BackupCard card;
    card.resize(1024, 400);
    card.show();
    test::settle();
    for (const char* name : {"Back up now", "Restore from backup…", "Choose folder…"}) {
        auto* b = card.findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_TRUE(b) << name;
        QStyleOptionButton option;
        option.initFrom(b);
        option.text = b->text();
        option.state |= QStyle::State_HasFocus;  // the focus frame is drawn inside the button
        // The contents rectangle is computed with the focus state set, and must still be at least
        // as wide as the label's text.
        const QRect contents = b->style()->subElementRect(QStyle::SE_PushButtonContents, &option, b);
        EXPECT_GE(contents.width(), b->fontMetrics().horizontalAdvance(b->text())) << name;
    }
}

TEST_F(BackupCardsTest, AFailureIsShownRedBesideTheLastGoodBackup) {
    BackupCard card;
    card.show();
    click(&card, "Back up now");
    const QString good = card.findChild<QLabel*>("backupLastResult")->text();
    ASSERT_TRUE(good.contains("Backup saved")) << good.toStdString();

    // A folder under a directory that does not exist; backing up there fails, and the backup does
    // not create the folder either.
    const QString gone = dir.filePath("usb/Backups");
    card.setFolderPicker([&](QWidget*, const QString&) { return std::optional<QString>(gone); });
    click(&card, "Choose folder…");
    EXPECT_EQ(card.findChild<QLabel*>("backupFolder")->text(), QDir::toNativeSeparators(gone));
    // Advancing the clock stamps the failing attempt at a later time than the good backup.
    static_cast<FakeClock*>(platform().clock.get())->advance(60'000);
    click(&card, "Back up now");
    auto* last = card.findChild<QLabel*>("backupLastResult");
    auto* failed = card.findChild<QLabel*>("backupLastFailure");
    // The failure goes to its own label, so the time of the last good backup is still shown.
    EXPECT_EQ(last->text(), good) << "when the data was last saved stays in view";
    EXPECT_TRUE(last->styleSheet().contains(AppTheme::success().name()));
    EXPECT_TRUE(failed->isVisible());
    EXPECT_TRUE(failed->text().contains("failed: The backup folder")) << failed->text().toStdString();
    EXPECT_TRUE(failed->styleSheet().contains(AppTheme::error().name()));
    EXPECT_TRUE(currentSnackText(&card).contains("does not exist"));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("usb")));

    // The next good backup clears the failure.
    card.setFolderPicker(
        [&](QWidget*, const QString&) { return std::optional<QString>(defaultFolder()); });
    click(&card, "Choose folder…");
    static_cast<FakeClock*>(platform().clock.get())->advance(60'000);
    click(&card, "Back up now");
    EXPECT_FALSE(failed->isVisible());
}

TEST_F(BackupCardsTest, RestoreOffersTheBackupsAndReplacesTheData) {
    BackupCard card;
    card.show();
    click(&card, "Back up now");
    // A copy of a sale one hour later makes 7 sales in the store against the backup's 6.
    SaleRecord extra = store().getSalesBetween(0, std::numeric_limits<std::int64_t>::max()).first();
    extra.saleUuid = "later";
    extra.timestamp += 3'600'000;
    store().insertSale(extra);
    static_cast<FakeClock*>(platform().clock.get())->advance(5'000);

    QList<BackupFile> offered;
    card.setBackupPicker([&](QWidget*, const QList<BackupFile>& backups) {
        offered = backups;
        return std::optional<QString>(backups.first().path);
    });
    bool declined = true;
    // The confirm lambda reads declined at call time, so the same card can first be declined and
    // then accepted.
    card.setConfirm([&](QWidget*, const QString&, const QString&) { return !declined; });
    click(&card, "Restore from backup…");
    EXPECT_EQ(store().getSalesBetween(0, std::numeric_limits<std::int64_t>::max()).size(), 7)
        << "declining changes nothing";

    declined = false;
    click(&card, "Restore from backup…");
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered.first().sales, 6);
    EXPECT_EQ(store().getSalesBetween(0, std::numeric_limits<std::int64_t>::max()).size(), 6);
    // The restore first saves the data it replaces as another backup, which makes two files in the
    // folder.
    EXPECT_EQ(BackupService::list(defaultFolder()).size(), 2) << "the replaced data is kept";
}

TEST_F(BackupCardsTest, TheRestoreListNeedsAChoiceAndShowsEachBackup) {
    BackupFile f;
    f.path = "/b/kestrava-backup-2023-11-14-090000.db";
    f.fileName = "kestrava-backup-2023-11-14-090000.db";
    f.takenAt = QDateTime(QDate(2023, 11, 14), QTime(9, 0));
    f.sizeBytes = 2 * 1024 * 1024;
    f.sales = 1234;
    RestoreBackupDialog dialog({f});
    EXPECT_EQ(dialog.list()->model()->index(0, 0).data().toString(),
              QStringLiteral("2023-11-14 09:00:00   ·   2.0 MB   ·   1234 items sold"));
    // With nothing selected, Restore neither accepts the dialog nor chooses a file.
    dialog.list()->setCurrentIndex({});
    dialog.findChild<QPushButton*>("Restore")->click();
    EXPECT_TRUE(dialog.isVisible() || dialog.result() != QDialog::Accepted);
    EXPECT_FALSE(dialog.chosen());
    dialog.list()->setCurrentIndex(dialog.list()->model()->index(0, 0));
    dialog.findChild<QPushButton*>("Restore")->click();
    EXPECT_EQ(dialog.chosen(), f.path);
}

TEST_F(BackupCardsTest, TheRestoreListMarksBadFilesAndKeepsOtherShopsApart) {
    const std::int32_t own = 0x11111111;
    // Builds an in-memory BackupFile for the dialog, taken at 09:minute on 14 Nov 2023 for the
    // given shop identity.
    auto backup = [](const char* name, std::int32_t identity, int minute) {
        BackupFile f;
        f.path = QStringLiteral("/b/%1.db").arg(name);
        f.fileName = QStringLiteral("%1.db").arg(name);
        f.takenAt = QDateTime(QDate(2023, 11, 14), QTime(9, minute));
        f.sizeBytes = 1024 * 1024;
        f.sales = 10;
        f.identity = identity;
        return f;
    };
    BackupFile damaged = backup("damaged", own, 30);
    damaged.problem = "Damaged, cannot be used";
    damaged.sales.reset();
    BackupFile broken = backup("broken", own, 20);
    broken.journalBrokenAt = 4;
    BackupFile replaced = backup("replaced", own, 50);
    replaced.beforeRestore = true;
    BackupFile theirs = backup("theirs", 0x22222222, 40);
    theirs.shopName = "Owner's Books";
    // Four files make six rows: this shop's regular backups newest first (damaged 09:30, broken
    // 09:20), a "KEPT BY RESTORES" heading with the 09:50 copy, then an "OTHER SHOPS' BACKUPS"
    // heading with the other shop's file.
    RestoreBackupDialog dialog({theirs, replaced, broken, damaged}, own);
    dialog.resize(dialog.minimumSizeHint());
    dialog.show();
    test::settle();
    const auto* model = dialog.list()->model();
    ASSERT_EQ(model->rowCount(), 6);
    auto row = [&](int r) { return model->index(r, 0); };
    EXPECT_TRUE(row(0).data().toString().endsWith("Damaged, cannot be used"));
    EXPECT_FALSE(row(0).flags() & Qt::ItemIsEnabled) << "an unusable file cannot be chosen";
    EXPECT_TRUE(row(1).data().toString().endsWith("Sales journal broken at line 4"));
    EXPECT_TRUE(row(1).flags() & Qt::ItemIsEnabled);
    // The newest file of all is what a restore replaced: listed apart, in words.
    EXPECT_EQ(row(2).data().toString(), "KEPT BY RESTORES");
    EXPECT_TRUE(row(3).data().toString().endsWith("The data replaced by the restore of 14 Nov, 09:50"))
        << row(3).data().toString().toStdString();
    EXPECT_EQ(row(4).data().toString(), "OTHER SHOPS' BACKUPS");
    EXPECT_TRUE(row(5).data().toString().contains("Owner's Books"));
    // Row 0 is newer but disabled, so the broken-journal backup in row 1 is the one preselected.
    EXPECT_EQ(dialog.list()->currentIndex(), row(1))
        << "the newest usable regular backup is offered first";
    // Whole entries: the mark is on a line of its own, not cut off.
    const int line = dialog.list()->fontMetrics().height();
    EXPECT_GE(dialog.list()->visualRect(row(3)).height(), 2 * line);
    const QString longest = row(3).data().toString().section('\n', 1, 1);
    EXPECT_GE(dialog.list()->visualRect(row(3)).width(),
              dialog.list()->fontMetrics().horizontalAdvance(longest));

    // Cancel, then the action.
    auto* cancel = dialog.findChild<QPushButton*>("Cancel");
    auto* restore = dialog.findChild<QPushButton*>("Restore");
    ASSERT_TRUE(cancel && restore);
    EXPECT_LT(cancel->mapTo(&dialog, QPoint()).x(), restore->mapTo(&dialog, QPoint()).x());
    // Setting the current index to a disabled row is refused, and the current row stays where it
    // was.
    dialog.list()->setCurrentIndex(row(0));
    EXPECT_NE(dialog.list()->currentIndex(), row(0));
    dialog.list()->setCurrentIndex(row(5));
    restore->click();
    EXPECT_EQ(dialog.chosen(), theirs.path);

    // Only unusable files: nothing can be restored.
    RestoreBackupDialog onlyBad({damaged}, own);
    onlyBad.findChild<QPushButton*>("Restore")->click();
    EXPECT_FALSE(onlyBad.chosen());
    // Only copies restores kept: none is offered before the person chooses one.
    RestoreBackupDialog onlyKept({replaced}, own);
    // A copy a restore kept is listed but not preselected, so the person has to pick it.
    EXPECT_FALSE(onlyKept.list()->currentIndex().isValid());
}

// What the list looks like after a restore, through the card's own list: the regular backup
// first and chosen, what the restore replaced and a damaged file apart, in words.
TEST_F(BackupCardsTest, AfterARestoreTheListOffersTheBackupNotWhatTheRestoreReplaced) {
    // The first card backs up, gains a sale and restores that backup; it is destroyed at the end
    // of the block, and a fresh card below reads the folder as it now stands.
    auto* clock = static_cast<FakeClock*>(platform().clock.get());
    QString backupPath;
    QDateTime backupTakenAt;
    {
        BackupCard card;
        card.show();
        click(&card, "Back up now");
        backupPath = BackupService::list(defaultFolder()).first().path;
        backupTakenAt = BackupService::list(defaultFolder()).first().takenAt;
        SaleRecord extra = store().getSalesBetween(0, std::numeric_limits<std::int64_t>::max()).first();
        extra.saleUuid = "later";
        store().insertSale(extra);
        clock->advance(60'000);
        card.setBackupPicker(
            [&](QWidget*, const QList<BackupFile>&) { return std::optional<QString>(backupPath); });
        card.setConfirm([](QWidget*, const QString&, const QString&) { return true; });
        click(&card, "Restore from backup…");
    }
    // The before-restore copy is described by the clock time of the restore, formatted in English
    // as, for example, "14 Nov, 09:01".
    const QString restoredAt = QLocale(QLocale::English).toString(
        QDateTime::fromMSecsSinceEpoch(clock->nowMs()), QStringLiteral("d MMM, HH:mm"));
    // A file an earlier restore found damaged (its header gone), kept beside them.
    const QString tag = BackupService::identityTag(databaseIdentity(store()));
    {
        QFile damaged(QDir(defaultFolder())
                          .filePath("kestrava-backup-" + tag +
                                    "-2023-11-01-090000-before-restore-damaged.db"));
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // 8192 zero bytes: the file has no SQLite header.
        damaged.write(QByteArray(8192, '\0'));
    }

    QStringList rows;
    int chosen = -1;
    QList<bool> enabled;
    // The list opens once the files are read, behind the please-wait dialog.
    test::OnModal look([](QWidget* w) { return qobject_cast<RestoreBackupDialog*>(w) != nullptr; },
                 [&](QWidget* w) {
        auto* box = static_cast<RestoreBackupDialog*>(w);
        const auto* model = box->list()->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            rows << model->index(r, 0).data().toString();
            enabled << bool(model->index(r, 0).flags() & Qt::ItemIsEnabled);
        }
        chosen = box->list()->currentIndex().row();
        test::rejectLater(box);
    });
    BackupCard card;
    card.show();
    click(&card, "Restore from backup…");
    ASSERT_TRUE(look.done());
    // Four rows: the regular backup, the heading, the copy the restore replaced, and the damaged
    // file.
    ASSERT_EQ(rows.size(), 4) << rows.join(" | ").toStdString();
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(rows[0].startsWith(backupTakenAt.toString("yyyy-MM-dd HH:mm:ss")))
        << rows[0].toStdString();
    EXPECT_EQ(rows[1], "KEPT BY RESTORES");
    EXPECT_TRUE(rows[2].endsWith("The data replaced by the restore of " + restoredAt))
        << rows[2].toStdString();
    EXPECT_TRUE(enabled[2]) << "going back to it is a restore like any other";
    EXPECT_TRUE(rows[3].endsWith("The damaged file, kept aside")) << rows[3].toStdString();
    // The damaged kept copy is described as kept aside, not as a file that is not a Kestrava
    // backup.
    EXPECT_FALSE(rows.join(' ').contains("Not a Kestrava backup"));
    EXPECT_FALSE(enabled[3]);
}

TEST_F(BackupCardsTest, ABackupNamedAheadOfTheClockIsNamedInAmberWithWhatToDo) {
    BackupCard card;
    card.show();
    click(&card, "Back up now");
    const BackupFile first = BackupService::list(defaultFolder()).first();
    // A backup taken while the clock said 2025.
    const QString ahead = QDir(defaultFolder())
                              .filePath("kestrava-backup-" + BackupService::identityTag(first.identity) +
                                        "-2025-06-01-090000.db");
    // A copy of a real backup, so only its name is out of line.
    ASSERT_TRUE(QFile::copy(first.path, ahead));
    static_cast<FakeClock*>(platform().clock.get())->advance(60'000);
    click(&card, "Back up now");
    auto* line = card.findChild<QLabel*>("backupAheadOfClock");
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->isVisible());
    EXPECT_TRUE(line->text().contains(QFileInfo(ahead).fileName())) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains("clock")) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains("move that file")) << line->text().toStdString();
    EXPECT_TRUE(line->styleSheet().contains(AppTheme::amber().name()));
    // The first backup, the copy named ahead of the clock and the second backup are all still
    // there.
    EXPECT_EQ(BackupService::list(defaultFolder()).size(), 3) << "nothing was deleted";

    // Moved away: nothing more to say.
    ASSERT_TRUE(QFile::remove(ahead));
    // refresh() reads the folder again, and with the file gone the amber line hides.
    card.refresh();
    EXPECT_FALSE(line->isVisible());
}

// The window's own restore over a file it holds open and SQLite cannot lock (its header
// gone): the file is replaced by a rename, so the store must let go of the old one first.
TEST_F(BackupCardsTest, ARestoreOverADamagedFileTheWindowHoldsKeepsTheSalesThatFollow) {
    BackupCard card;
    card.show();
    click(&card, "Back up now");
    const QString backupPath = BackupService::list(defaultFolder()).first().path;
    // A TRUNCATE checkpoint copies the write-ahead log into the main file and empties the log, so
    // the database file itself holds all the data before its start is overwritten.
    store().database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    {
        QFile f(store().path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // The first 100 bytes of an SQLite file are its header; zeroing them leaves a file SQLite
        // cannot recognise, while the store still has it open.
        ASSERT_EQ(f.write(QByteArray(100, '\0')), 100);
    }
    static_cast<FakeClock*>(platform().clock.get())->advance(60'000);
    card.setBackupPicker(
        [&](QWidget*, const QList<BackupFile>&) { return std::optional<QString>(backupPath); });
    card.setConfirm([](QWidget*, const QString&, const QString&) { return true; });
    click(&card, "Restore from backup…");
    EXPECT_TRUE(currentSnackText(card.window()).contains("Restored"))
        << currentSnackText(card.window()).toStdString();

    // A sale after the restore lands in the restored file, where the next start finds it.
    SaleRecord after = store().getSalesBetween(0, std::numeric_limits<std::int64_t>::max()).first();
    after.saleUuid = "after-the-restore";
    store().insertSale(after);
    // A second DatabaseHelper on the same path stands for the next start: the 6 restored sales
    // plus the new one make 7.
    DatabaseHelper nextStart(store().path());
    const auto sales = nextStart.getSalesBetween(0, std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(sales.size(), 7);
    bool found = false;
    for (const SaleRecord& s : sales) found = found || s.saleUuid == QStringLiteral("after-the-restore");
    EXPECT_TRUE(found);
}

TEST_F(BackupCardsTest, RestoringAnotherShopsBackupAsksNamingTheShop) {
    // Another shop's database, named "Owner's Books", is backed up into this shop's folder so the
    // card's restore can pick it.
    const QString ownerPath = dir.filePath("owner.db");
    {
        DatabaseHelper owner(ownerPath);
        BusinessSettings books;
        books.businessName = "Owner's Books";
        owner.saveBusinessSettings(books);
    }
    const BackupResult theirs = BackupService(ownerPath).backup(defaultFolder());
    ASSERT_TRUE(theirs.ok) << theirs.message.toStdString();
    BackupCard card;
    card.show();
    card.setBackupPicker(
        [&](QWidget*, const QList<BackupFile>&) { return std::optional<QString>(theirs.path); });
    QString askedAbout;
    card.setConfirm([&](QWidget*, const QString&, const QString& otherShop) {
        askedAbout = otherShop;
        return true;
    });
    click(&card, "Restore from backup…");
    EXPECT_EQ(askedAbout, "Owner's Books");
    // The other shop's database had no sales, so after the restore this store has none.
    EXPECT_TRUE(store().getSalesBetween(0, std::numeric_limits<std::int64_t>::max()).isEmpty());
}

TEST_F(BackupCardsTest, TheRestoreQuestionIsCancelThenRestore) {
    bool answered = false;
    test::DialogScript script;
    script.then([&](QWidget* box) {
        auto* cancel = box->findChild<QPushButton*>("Cancel");
        auto* restore = box->findChild<QPushButton*>("Restore");
        ASSERT_TRUE(cancel && restore);
        EXPECT_LT(cancel->mapTo(box, QPoint()).x(), restore->mapTo(box, QPoint()).x());
        EXPECT_TRUE(box->findChild<QLabel*>("confirmText")->text().contains("Owner's Books"));
        answered = true;
        restore->click();
    });
    // With no parent the question still opens as its own dialog; the script checks the button
    // order and the shop's name, then presses Restore, so the call returns true.
    EXPECT_TRUE(confirmRestore(nullptr, "b.db", "Owner's Books"));
    EXPECT_TRUE(answered);
}

TEST_F(BackupCardsTest, JournalCardChecksAndKeepsTheResult) {
    {
        JournalCard card;
        card.show();
        EXPECT_EQ(card.findChild<QLabel*>("journalLastResult")->text(), "Not checked yet.");
        click(&card, "Check now");
        EXPECT_TRUE(card.findChild<QLabel*>("journalLastResult")
                        ->text()
                        .endsWith("Sales journal intact: 6 lines"));
    }
    store().database().exec("UPDATE sales SET qty = 3 WHERE sale_uuid = 'line-2'");
    JournalCard card;
    card.show();
    EXPECT_TRUE(card.findChild<QLabel*>("journalLastResult")->text().endsWith("intact: 6 lines"));
    click(&card, "Check now");
    auto* last = card.findChild<QLabel*>("journalLastResult");
    EXPECT_TRUE(last->text().contains("Sales journal broken at line 3 of 6."))
        << last->text().toStdString();
    EXPECT_TRUE(last->styleSheet().contains(AppTheme::error().name()));
}

TEST_F(BackupCardsTest, CashupShowsOverAndShortAndPrintsOnReceiptPaper) {
    auto printer = std::make_shared<FakePrinter>(true);
    platform().print = printer;
    CashupView view(std::nullopt);
    view.resize(1024, 600);
    view.show();
    view.setDay(QDate(2023, 11, 14));
    EXPECT_EQ(view.cashup().sales, 6);
    EXPECT_EQ(view.cashup().currency("ZAR").expectedCashCents(), 6939);  // 3 x ZAR 23.13 charged

    struct Case {
        const char* typed;
        const char* shown;
    };
    // Against the expected ZAR 69.39: 70 is over by 0.61; 60.375 gives short by 9.01, which fixes
    // how the third decimal is rounded; 1e300 is over the limit; text is refused with a hint; an
    // empty field shows nothing.
    for (const Case& c :
         {Case{"69.39", "Drawer matches"}, Case{"70", "Over by ZAR 0.61"},
          Case{"60.375", "Short by ZAR 9.01"},
          Case{"1e300", "Too large: at most 1000000000"},
          Case{"abc", "Enter the amount counted, for example 120.50"}, Case{"", ""}}) {
        QLineEdit* counted = view.countedField("ZAR");
        counted->clear();
        QTest::keyClicks(counted, c.typed);
        EXPECT_EQ(view.differenceText("ZAR"), c.shown) << c.typed;
    }
    click(&view, "Print cash-up");
    EXPECT_EQ(printer->job, "Cash-up");
    // The cash-up page is receipt paper about 58 mm wide; a successful print shows no snackbar.
    EXPECT_NEAR(printer->page.width(), 58.0, 0.5);
    EXPECT_TRUE(currentSnackText(&view).isEmpty());

    // The printer is swapped for one that reports failure, which the view shows as "Print failed".
    platform().print = std::make_shared<FakePrinter>(false);
    click(&view, "Print cash-up");
    EXPECT_EQ(currentSnackText(&view), "Print failed");
}

}  // namespace
}  // namespace kestrava
