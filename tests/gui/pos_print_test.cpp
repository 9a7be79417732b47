// The printed receipt keeps its own page through the system print dialog, and the dialog
// reads like a normal one under the application's style.
#include "app/services/printing/print_service.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/desktop/desktop_services.h"
#include "core/report_pdf_support.h"
#include "gui/pos_test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kestrava;
using namespace kestrava::test;

namespace {

using kestrava::testing::PdfReader;

class ReceiptPrintTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The machine's print system is not part of the test: with no server to ask, the
        // dialog lists no printers of this machine, and nothing can reach a real queue.
        savedCupsServer = qgetenv("CUPS_SERVER");
        hadCupsServer = qEnvironmentVariableIsSet("CUPS_SERVER");
        qputenv("CUPS_SERVER", dir.filePath(QStringLiteral("no-print-server")).toUtf8());
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            GTEST_SKIP() << "no pdfinfo";
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("receipt.pdf")));
    }
    void TearDown() override {
        if (hadCupsServer)
            qputenv("CUPS_SERVER", savedCupsServer);
        else
            qunsetenv("CUPS_SERVER");
    }
    static void drawSomething(QPainter& painter, const QSizeF&) {
        painter.drawText(QPointF(50, 50), QStringLiteral("TOTAL: USD 3.30"));
    }
    QTemporaryDir dir;
    QByteArray savedCupsServer;
    bool hadCupsServer = false;
    QPrinter printer{QPrinter::HighResolution};
    const QSizeF receiptMm{58.0, 110.0};
};

// What the dialog was seen doing: putting the chosen printer's default page in place.
TEST_F(ReceiptPrintTest, PageChosenForTheReceiptSurvivesTheDialog) {
    const bool printed = DesktopPrintService::printPageOn(
        printer, receiptMm, QStringLiteral("Receipt"), &drawSomething, [](QPrinter& p) {
            p.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Landscape,
                                        QMarginsF(12, 12, 12, 12)));
            return true;
        });
    ASSERT_TRUE(printed);
    const QSizeF page = PdfReader::fromFile(printer.outputFileName()).pageSize();
    EXPECT_NEAR(page.width(), 58.0 * 72 / 25.4, 1.5);
    EXPECT_NEAR(page.height(), 110.0 * 72 / 25.4, 1.5);
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
    EXPECT_EQ(printer.pageLayout().margins(), QMarginsF(0, 0, 0, 0));
}

// Through the real system dialog, confirmed with its own Print button.
TEST_F(ReceiptPrintTest, SystemDialogPrintsTheReceiptPageAndLooksPlain) {
    const QString previous = qApp->styleSheet();
    qApp->setStyleSheet(AppTheme::darkTheme().styleSheet);
    QStringList filledButtons;
    int buttons = 0;
    DialogScript script;
    script.then([&](QWidget* d) {
        QPushButton* print = nullptr;
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            if (!b->isVisible()) continue;
            ++buttons;
            const QImage img = b->grab().toImage();
            const QColor fill = img.pixelColor(4, img.height() / 2);
            if (std::abs(fill.green() - AppTheme::accent().green()) < 25 &&
                std::abs(fill.red() - AppTheme::accent().red()) < 25)
                filledButtons << b->text();
            if (b->text().remove('&') == QLatin1String("Print")) print = b;
        }
        for (QComboBox* c : d->findChildren<QComboBox*>())
            if (c->isVisible()) {
                EXPECT_GE(c->height(), c->sizeHint().height()) << c->objectName().toStdString();
            }
        // Printing to a file is chosen in the dialog itself, as a person would, whatever
        // printer the machine would offer first.
        if (auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers"))) {
            const int toFile = printers->findText(QStringLiteral("Print to File (PDF)"));
            EXPECT_GE(toFile, 0);
            if (toFile >= 0) printers->setCurrentIndex(toFile);
        } else {
            ADD_FAILURE() << "no printer choice in the dialog";
        }
        if (auto* file = d->findChild<QLineEdit*>(QStringLiteral("filename")))
            file->setText(printer.outputFileName());
        ASSERT_NE(print, nullptr);
        clickLater(print);
    });
    const bool printed =
        DesktopPrintService::printPageOn(printer, receiptMm, QStringLiteral("Receipt"),
                                         &drawSomething, &DesktopPrintService::askWithSystemDialog);
    qApp->setStyleSheet(previous);
    ASSERT_TRUE(printed);
    EXPECT_GE(buttons, 2);
    EXPECT_TRUE(filledButtons.isEmpty()) << filledButtons.join(", ").toStdString();
    EXPECT_EQ(printer.outputFormat(), QPrinter::PdfFormat);
    const QSizeF page = PdfReader::fromFile(printer.outputFileName()).pageSize();
    EXPECT_NEAR(page.width(), 58.0 * 72 / 25.4, 1.5);
}

}  // namespace
