// The receipt as a thermal printer gets it, read back byte by byte.
#include "app/services/printing/escpos_writer.h"
#include "app/models/sale_record.h"
#include "escpos_reader.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QTemporaryDir>

using namespace kestrava;
using namespace kestrava::testing;

namespace {

// Product with a fixed id of 7; only the name and retail price vary between tests.
Product product(const QString& name, double price) {
    Product p;
    p.id = 7;
    p.name = name;
    p.retailPriceUsd = price;
    return p;
}

// Two loaves of bread at 1.25, a total of 2.50, with 10.00 cash tendered, so the receipt shows
// 7.50 change due.
ReceiptInputs cashSale() {
    ReceiptInputs in;
    in.cashTendered = 10.0;
    in.cashierId = 2;
    in.cashierName = "Tariro";
    in.currency = "USD";
    in.items = {{product("Bread", 1.25), 2}};
    in.total = 2.5;
    in.paymentMethod = kPaymentCash;
    in.saleTime = QDateTime(QDate(2025, 3, 7), QTime(9, 5));
    return in;
}

// The shop name is printed upper-cased as the header; the address line is centred but not bold.
BusinessSettings shop() {
    BusinessSettings s;
    s.businessName = "Corner Shop";
    s.address = "12 Main Road";
    return s;
}

// Paper width in millimetres and the number of character columns expected for it: 32 for 58 mm and
// 48 for 80 mm.
struct Paper {
    int mm;
    int columns;
};

// Named in test lists by the case, not by its bytes.
void PrintTo(const Paper& c, std::ostream* os) { *os << c.mm << "mm"; }

class ReceiptColumns : public ::testing::TestWithParam<Paper> {};

TEST_P(ReceiptColumns, LinesSitInThePapersColumnsWithTheCutAtTheEnd) {
    const Paper paper = GetParam();
    // readEscPos throws on any byte it cannot read, so a successful parse already shows that the
    // job holds only known commands.
    const PrintedJob job = readEscPos(escpos::receiptJob(shop(), cashSale(), paper.mm));

    // The job opens with ESC @, so the printer starts from its defaults.
    EXPECT_TRUE(escpos::receiptJob(shop(), cashSale(), paper.mm).startsWith("\x1b@"));
    EXPECT_EQ(job.codePage, 19);
    // No printed line may be wider than the paper's columns.
    for (const QString& line : job.texts())
        EXPECT_LE(line.size(), paper.columns) << line.toStdString();

    const PrintedLine* name = job.find("CORNER SHOP");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->align, 1);
    EXPECT_TRUE(name->bold);
    EXPECT_TRUE(name->doubleHeight);
    EXPECT_EQ(job.find("12 Main Road")->align, 1);
    EXPECT_FALSE(job.find("12 Main Road")->bold);

    const PrintedLine* date = job.find("Date: ");
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->text(), "Date: 2025-03-07 09:05");
    EXPECT_EQ(date->align, 0);
    // A rule of dashes runs across the full width.
    EXPECT_TRUE(job.texts().contains(QString(paper.columns, '-')));

    // Amounts end in the last column.
    const PrintedLine* item = job.find("  2 x $1.25 =");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text().size(), paper.columns);
    EXPECT_TRUE(item->text().endsWith(" $2.50"));
    const PrintedLine* total = job.find("TOTAL:");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text().size(), paper.columns);
    EXPECT_TRUE(total->text().endsWith(" USD 2.50"));
    EXPECT_TRUE(total->bold);
    EXPECT_TRUE(total->doubleHeight);
    const PrintedLine* change = job.find("Change due:");
    ASSERT_NE(change, nullptr);
    EXPECT_TRUE(change->text().endsWith(" USD 7.50"));
    EXPECT_EQ(change->text().size(), paper.columns);
    EXPECT_NE(job.find("Cash received:"), nullptr);
    EXPECT_NE(job.find("Payment: Cash"), nullptr);
    EXPECT_EQ(job.find("Thank you for shopping with us!")->align, 1);

    // One cut, as the last command, one initialise, and no drawer pulse.
    EXPECT_EQ(job.cuts, 1);
    EXPECT_TRUE(job.endsWithCut);
    EXPECT_TRUE(job.pulses.isEmpty());  // the receipt never opens the drawer
    EXPECT_EQ(job.initialises, 1);
}

// The suite instances are named by paper width, such as 58mm.
INSTANTIATE_TEST_SUITE_P(Paper, ReceiptColumns, ::testing::Values(Paper{58, 32}, Paper{80, 48}),
                         [](const auto& info) { return std::to_string(info.param.mm) + "mm"; });

TEST(EscPosReceipt, ALongProductNameWrapsAtSpacesInsideTheColumns) {
    ReceiptInputs in = cashSale();
    // On 58 mm paper (32 columns) the name breaks at the last space that fits: "Family Size Extra
    // Creamy Peanut" is 31 characters and adding " Butter" would make 38; the remaining 28
    // characters form the second line, the space at the break dropped, and the quantity line
    // follows.
    const QString longName =
        "Family Size Extra Creamy Peanut Butter Crunchy Jar 750g Pack";  // 60 characters
    ASSERT_EQ(longName.size(), 60);
    in.items = {{product(longName, 3.0), 1}};
    const PrintedJob job = readEscPos(escpos::receiptJob(shop(), in, 58));
    const qsizetype first = job.texts().indexOf("Family Size Extra Creamy Peanut");
    ASSERT_GE(first, 0) << job.texts().join('\n').toStdString();
    EXPECT_EQ(job.lines.at(first + 1).text(), "Butter Crunchy Jar 750g Pack");
    EXPECT_TRUE(job.lines.at(first).bold);
    EXPECT_TRUE(job.lines.at(first + 2).text().startsWith("  1 x $3.00 ="));

    // A name with no space to break at is cut between characters, never past the last column.
    in.items = {{product(QString(60, 'X'), 3.0), 1}};
    const PrintedJob solid = readEscPos(escpos::receiptJob(shop(), in, 58));
    const qsizetype at = solid.texts().indexOf(QString(32, 'X'));
    ASSERT_GE(at, 0);
    EXPECT_EQ(solid.lines.at(at + 1).text(), QString(28, 'X'));
}

// The edge of the paper: a text exactly as wide as the columns is one printed line, one
// character more is two, whether it breaks at a space or inside a word.
TEST(EscPosWrap, ATextAsWideAsThePaperStaysOnOneLine) {
    // 15 + 1 + 16 = 32 fills the line exactly and prints as one; 16 + 1 + 16 = 33 breaks at the
    // space into two lines of 16; 33 X's with no space give 32 and then one.
    const QString a15(15, 'a'), b16(16, 'b'), x32(32, 'X');
    const struct {
        const char* what;
        QString text;
        QStringList printed;
    } cases[] = {
        {"two words filling the line", a15 + ' ' + b16, {a15 + ' ' + b16}},
        {"two words one over", b16 + ' ' + b16, {b16, b16}},
        {"one word filling the line", x32, {x32}},
        {"one word one over", x32 + 'X', {x32, "X"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        escpos::Writer w(escpos::columnsFor(58));
        w.text(c.text);
        EXPECT_EQ(readEscPos(w.bytes()).texts(), c.printed);
    }
}

// A label and an amount that fill the line exactly still have a space between them; when
// they would touch, the amount goes to a line of its own at the right.
TEST(EscPosWrap, ALabelAndAnAmountThatFillTheLineKeepASpaceBetween) {
    const QString amount = "$12.50";
    // fits is 32 - 1 - 6 = 25 characters, leaving exactly one space before the six-character
    // amount; touches is 26 characters, so label, space and amount would be 33, and the amount
    // moves to its own line padded with 26 spaces to end in column 32.
    const QString fits(32 - 1 - amount.size(), 'L');
    const QString touches(32 - amount.size(), 'L');
    const struct {
        const char* what;
        QString label;
        QStringList printed;
    } cases[] = {
        {"one space left for the gap", fits, {fits + ' ' + amount}},
        {"no room for the gap", touches, {touches, QString(32 - amount.size(), ' ') + amount}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        escpos::Writer w(escpos::columnsFor(58));
        w.columns(c.label, amount);
        EXPECT_EQ(readEscPos(w.bytes()).texts(), c.printed);
    }
}

// A named case of input text and the exact bytes it must encode to.
struct Encoding {
    const char* name;
    QString text;
    QByteArray bytes;
};

// Named in test lists by the case, not by its bytes.
void PrintTo(const Encoding& c, std::ostream* os) { *os << c.name; }

class EscPosText : public ::testing::TestWithParam<Encoding> {};

TEST_P(EscPosText, GoesOutInTheCodePageOrAsReadableAscii) {
    // Compared as spaced hex so a failure shows which byte differs.
    EXPECT_EQ(escpos::encode(GetParam().text).toHex(' '), GetParam().bytes.toHex(' '));
}

// Accented letters in the code page become single bytes; a base letter followed by a combining
// accent is composed before encoding; letters outside the code page fall back to their base letter
// while ó stays; typographic dashes, quotes and the ellipsis turn into ASCII; an emoji prints as a
// single "?"; and the ESC and GS control characters are dropped, leaving only "@" and "V".
INSTANTIATE_TEST_SUITE_P(
    Names, EscPosText,
    ::testing::Values(Encoding{"accents_in_the_code_page", QString::fromUtf8("Café Crème"),
                               QByteArray("Caf\x82 Cr\x8Ame")},
                      Encoding{"euro_sign", QString::fromUtf8("€5"),
                               QByteArray("\xD5"
                                          "5")},
                      Encoding{"decomposed_accent_is_composed_first",
                               QString::fromUtf8("Cafe\u0301"), QByteArray("Caf\x82")},
                      Encoding{"letters_outside_fall_back_to_their_base",
                               QString::fromUtf8("Łódź Şiş"),
                               QByteArray("L\xA2"
                                          "dz Sis")},
                      Encoding{"typographic_punctuation",
                               QString::fromUtf8("Tea \u2013 \u201CSpecial\u201D\u2026"),
                               QByteArray("Tea - \"Special\"...")},
                      Encoding{"no_stand_in_becomes_a_question_mark",
                               QString::fromUtf8("\U0001F35E Bread"), QByteArray("? Bread")},
                      Encoding{"control_characters_never_reach_the_printer",
                               QString::fromUtf8("Milk\x1b@\x1dV"), QByteArray("Milk@V")}),
    [](const auto& info) { return std::string(info.param.name); });

// The accented name must appear as its code-page bytes on some line, with the same code page
// selected as on a plain receipt.
TEST(EscPosReceipt, ANonAsciiNameIsPrintedInTheCodePageItSelects) {
    ReceiptInputs in = cashSale();
    in.items = {{product(QString::fromUtf8("Crème brûlée"), 2.0), 1}};
    const PrintedJob job = readEscPos(escpos::receiptJob(shop(), in, 58));
    EXPECT_EQ(job.codePage, 19);
    bool found = false;
    for (const PrintedLine& l : job.lines)
        found = found || l.bytes == QByteArray(
                                        "Cr\x8Ame br\x96l\x82"
                                        "e");
    EXPECT_TRUE(found) << job.texts().join('\n').toStdString();
}

// Each test logo is solid black, so every dot is set.
TEST(EscPosReceipt, TheLogoIsARasterScaledToThePapersDots) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto logoOf = [&](int w, int h) {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::black);
        const QString path = dir.filePath(QStringLiteral("logo%1x%2.png").arg(w).arg(h));
        EXPECT_TRUE(img.save(path));
        BusinessSettings s = shop();
        s.logoPath = path;
        return s;
    };
    // Wider than the paper: scaled down to 384 / 576 dots.
    PrintedJob job = readEscPos(escpos::receiptJob(logoOf(1000, 200), cashSale(), 58));
    ASSERT_EQ(job.rasters.size(), 1);
    EXPECT_EQ(job.rasters[0].widthBytes, 384 / 8);
    EXPECT_EQ(job.rasters[0].rows, 77);
    EXPECT_EQ(job.rasters[0].data.count('\xFF'), 48 * 77);  // black all over
    job = readEscPos(escpos::receiptJob(logoOf(1000, 200), cashSale(), 80));
    EXPECT_EQ(job.rasters[0].widthBytes, 576 / 8);
    // Narrower: kept at its own size, the last byte padded with paper.
    job = readEscPos(escpos::receiptJob(logoOf(100, 200), cashSale(), 80));
    int rows = 0;
    for (const PrintedRaster& r : job.rasters) {
        EXPECT_EQ(r.widthBytes, 13);
        rows += r.rows;
    }
    EXPECT_EQ(rows, 200);
    // The last byte of a row holds dots 96 to 99, which are black, and then four padding bits left
    // as paper, giving 0xF0.
    EXPECT_EQ(static_cast<unsigned char>(job.rasters[0].data.at(12)), 0xF0);
    // No logo, no raster.
    EXPECT_TRUE(readEscPos(escpos::receiptJob(shop(), cashSale(), 58)).rasters.isEmpty());
}

// A tall picture would print a long strip on every receipt: it is scaled down, keeping its
// shape, to 30 mm (240 dots) high.
TEST(EscPosReceipt, ATallLogoIsScaledDownToThirtyMillimetres) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        int width, height, paperMm, widthBytes;
    };
    // 576 × 3000 at 240 rows becomes about 46 dots wide, so 6 bytes; 1000 × 2000 on 58 mm is first
    // narrowed to 384 dots and then shortened to 240 rows, 120 dots, 15 bytes; 384 × 241 loses one
    // row and becomes about 382 dots, still 48 bytes. The width check allows one byte less for
    // rounding.
    for (const Case& c : {Case{576, 3000, 80, 6}, Case{1000, 2000, 58, 15}, Case{384, 241, 58, 48}}) {
        QImage img(c.width, c.height, QImage::Format_RGB32);
        img.fill(Qt::black);
        BusinessSettings s = shop();
        s.logoPath = dir.filePath(QStringLiteral("logo%1x%2.png").arg(c.width).arg(c.height));
        ASSERT_TRUE(img.save(*s.logoPath));
        const PrintedJob job = readEscPos(escpos::receiptJob(s, cashSale(), c.paperMm));
        int rows = 0;
        for (const PrintedRaster& r : job.rasters) {
            EXPECT_LE(r.widthBytes, c.widthBytes) << c.width << "x" << c.height;
            EXPECT_GE(r.widthBytes, c.widthBytes - 1) << c.width << "x" << c.height;
            rows += r.rows;
        }
        EXPECT_EQ(rows, escpos::kLogoMaxRows) << c.width << "x" << c.height;
    }
}

// No cash tendered, a second item of milk and the second item voided.
TEST(EscPosReceipt, AReprintSaysSoAndMarksVoidedItems) {
    ReceiptInputs in = cashSale();
    in.cashTendered.reset();
    in.items << CartItem{product("Milk 1L", 0.95), 1};
    in.voided = {false, true};
    in.reprintedAt = QDateTime(QDate(2025, 4, 1), QTime(14, 30));
    const PrintedJob job = readEscPos(escpos::receiptJob(shop(), in, 58));
    const QStringList texts = job.texts();
    const qsizetype reprint = texts.indexOf("REPRINT");
    ASSERT_GE(reprint, 0);
    EXPECT_TRUE(job.lines[reprint].bold);
    EXPECT_EQ(job.lines[reprint].align, 1);
    EXPECT_EQ(texts.at(reprint + 1), "Reprinted: 2025-04-01 14:30");
    // The REPRINT heading and its time come before the first rule.
    EXPECT_LT(reprint, texts.indexOf(QString(32, '-')));
    const qsizetype milk = texts.indexOf("Milk 1L");
    ASSERT_GE(milk, 0);
    // The voided milk's name, then its amount line, then the VOIDED note; no other item carries
    // the note.
    EXPECT_EQ(texts.at(milk + 2), "  VOIDED - not charged");
    EXPECT_EQ(texts.indexOf("  VOIDED - not charged"), milk + 2);  // only the voided item
    EXPECT_EQ(job.find("Cash received"), nullptr);
}

// ESC p on pin 0 with 25 units on and 250 off, that is 50 ms and 500 ms at 2 ms per unit, in a job
// that prints no text and makes no cut.
TEST(EscPosJobs, TheDrawerPulseIsItsOwnJob) {
    const PrintedJob pulse = readEscPos(escpos::drawerPulseJob());
    ASSERT_EQ(pulse.pulses.size(), 1);
    EXPECT_EQ(pulse.pulses[0].pin, 0);
    EXPECT_EQ(pulse.pulses[0].onUnits * 2, 50);    // ms
    EXPECT_EQ(pulse.pulses[0].offUnits * 2, 500);  // ms
    EXPECT_EQ(pulse.initialises, 1);
    EXPECT_EQ(pulse.cuts, 0);
    EXPECT_TRUE(pulse.texts().isEmpty());
}

TEST(EscPosJobs, TheTestPageShowsTheHeaderTheRulerAndTheDate) {
    const PrintedJob page =
        readEscPos(escpos::testPageJob(shop(), 80, QDateTime(QDate(2025, 3, 7), QTime(9, 5))));
    EXPECT_TRUE(page.find("CORNER SHOP")->doubleHeight);
    // Every fifth column is a "+" and every tenth carries the tens digit, so the ruler shows where
    // the 48 columns of 80 mm paper end.
    const QString ruler = escpos::columnRuler(48);
    EXPECT_EQ(ruler.size(), 48);
    EXPECT_TRUE(ruler.startsWith("----+----1----+----2"));
    EXPECT_TRUE(page.texts().contains(ruler));
    EXPECT_TRUE(page.texts().contains("Date: 2025-03-07 09:05"));
    EXPECT_TRUE(page.endsWithCut);
    EXPECT_TRUE(page.pulses.isEmpty());
    EXPECT_TRUE(page.rasters.isEmpty());  // no logo chosen
}

// The test page shows the logo as receipts will print it.
TEST(EscPosJobs, TheTestPageCarriesTheLogoLikeAReceipt) {
    // 200 × 100 is narrower than 58 mm paper's 384 dots, so it prints at its own 100 rows, with
    // the same dots as on a receipt.
    QTemporaryDir dir;
    QImage img(200, 100, QImage::Format_RGB32);
    img.fill(Qt::black);
    BusinessSettings s = shop();
    s.logoPath = dir.filePath("logo.png");
    ASSERT_TRUE(img.save(*s.logoPath));
    const QDateTime at(QDate(2025, 3, 7), QTime(9, 5));
    const PrintedJob page = readEscPos(escpos::testPageJob(s, 58, at));
    const PrintedJob receipt = readEscPos(escpos::receiptJob(s, cashSale(), 58));
    ASSERT_EQ(page.rasters.size(), 1);
    EXPECT_EQ(page.rasters[0].data, receipt.rasters[0].data);
    EXPECT_EQ(page.rasters[0].rows, 100);
}

// Any slip in the printer's own characters: the title large and centred, headings bold, rules
// across the paper, wrapped to the columns, then the cut.
TEST(EscPosJobs, ASlipKeepsItsLinesLooksInThePrintersColumns) {
    using Line = printing::PrintService::SlipLine;
    // With these values the size-14 line prints double height and the size-10 line does not; the
    // empty line with its last flag set prints as a rule of dashes.
    const QList<Line> lines{
        {"CORNER SHOP", 14, true, true, false},
        {"Cash-up", 10, true, false, false},
        {{}, 0, false, false, true},
        {"Cash taken: ZAR 18.35", 9, false, false, false},
        {"Journal: 12 lines, fingerprint 12:0123456789abcdef and more words", 9, false, false,
         false},
    };
    const PrintedJob slip = readEscPos(escpos::slipJob(lines, 58));
    const PrintedLine* title = slip.find("CORNER SHOP");
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->doubleHeight && title->bold);
    EXPECT_EQ(title->align, 1);
    const PrintedLine* heading = slip.find("Cash-up");
    ASSERT_NE(heading, nullptr);
    EXPECT_TRUE(heading->bold);
    EXPECT_FALSE(heading->doubleHeight);
    EXPECT_EQ(heading->align, 0);
    EXPECT_TRUE(slip.texts().contains(QString(32, '-')));
    EXPECT_FALSE(slip.find("Cash taken: ZAR 18.35")->bold);
    // The long journal line is wrapped within 32 columns, and joining the printed lines with
    // spaces gives back its words, so wrapping drops none.
    for (const QString& text : slip.texts()) EXPECT_LE(text.size(), 32) << text.toStdString();
    EXPECT_TRUE(slip.texts().join(' ').contains("fingerprint 12:0123456789abcdef and more words"));
    EXPECT_TRUE(slip.endsWithCut);
    EXPECT_EQ(slip.cuts, 1);
    EXPECT_TRUE(slip.pulses.isEmpty());
}

}  // namespace
