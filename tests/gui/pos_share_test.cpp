// "Share via WhatsApp" on a desktop: the picture goes to the clipboard, and the user is told.
#include "app/ui/desktop/desktop_services.h"
#include "gui/pos_test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMessageBox>
#include <QTemporaryDir>

using namespace kestrava;
using namespace kestrava::test;

namespace {

TEST(ReceiptShare, SaysThePictureIsOnTheClipboardBeforeOfferingToSave) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(40, 60, QImage::Format_RGB32);
    picture.fill(Qt::white);
    const QString path = dir.filePath("receipt.png");
    ASSERT_TRUE(picture.save(path));
    QString told;
    DialogScript script;
    script.then([&](QWidget* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        ASSERT_NE(box, nullptr);
        told = box->text();
        clickLater(box->button(QMessageBox::Close));
    });
    EXPECT_TRUE(DesktopShareService().shareImage(path));
    EXPECT_TRUE(told.contains("clipboard")) << told.toStdString();
    EXPECT_TRUE(told.contains("paste"));
    EXPECT_EQ(QApplication::clipboard()->image().size(), picture.size());
    EXPECT_EQ(script.strays(), 0);  // no save dialog unless asked for
}

}  // namespace
