// The catalogue and settings screens: products with low and expiring stock, both product
// dialogs with the pack calculator open, the cashier's stock view, and the settings.
#include "app/db/database_helper.h"
#include "app/screens/catalogue/admin_products_screen.h"
#include "app/screens/settings/admin_settings_screen.h"
#include "app/screens/catalogue/pack_calculator_panel.h"
#include "app/screens/catalogue/product_dialogs.h"
#include "app/screens/catalogue/product_import_dialog.h"
#include "app/shell/home_screen.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/navigation.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

// Last: it takes the Qt and theme headers above as given.
#include "tools/screenshots/shooter.h"

namespace shots {

namespace {

// Sets a line edit found by object name; a missing field is silently skipped.
void type(QDialog& d, const char* name, const QString& text) {
    if (auto* f = d.findChild<QLineEdit*>(QString::fromLatin1(name))) f->setText(text);
}

// Does nothing if the dialog has no pack calculator. The packs field is filled only when it
// exists, and the chip at index 1 is clicked only when there are chips.
void openCalculator(QDialog& d, const QString& packPrice, const QString& units,
                    const QString& packs) {
    auto* calc = d.findChild<PackCalculator*>(QStringLiteral("packCalculator"));
    if (!calc) return;
    calc->setExpanded(true);
    calc->packPriceField()->setText(packPrice);
    calc->unitsField()->setText(units);
    if (calc->packsField()) calc->packsField()->setText(packs);
    if (!calc->markupChips().isEmpty()) calc->markupChips().at(1)->click();
}

}  // namespace

// Returns early, without shots, if the root is not a HomeScreen or tab 1 is not the products
// screen.
void shootCatalogue(Shooter& shooter, KestravaApp& window, const ShotContext& ctx) {
    window.showHome(QString::fromLatin1(kRoleAdmin), ctx.adminId);
    auto* home = qobject_cast<HomeScreen*>(window.rootScreen());
    if (!home) return;
    home->selectTab(1);
    auto* products = qobject_cast<AdminProductsScreen*>(home->tabScreen(1));
    if (!products) return;
    shooter.shot(QStringLiteral("80_products"));

    shooter.shotModal(
        QStringLiteral("81_product_add_pack_calculator"), [&] { products->addProduct(); },
        [](QDialog& d) {
            type(d, "nameField", QStringLiteral("Mazoe Orange Crush 2L"));
            openCalculator(d, QStringLiteral("27.00"), QStringLiteral("6"), QStringLiteral("4"));
            type(d, "thresholdField", QStringLiteral("6"));
        });
    // The loop keeps overwriting `target`, so it ends on the last product with an expiry date, or
    // stays on the first product if none has one.
    const QList<Product>& list = products->products();
    if (!list.isEmpty()) {
        Product target = list.first();
        for (const Product& p : list)
            if (p.expiryDate) target = p;
        shooter.shotModal(
            QStringLiteral("82_product_edit_pack_calculator"),
            [&] { products->editProduct(target); },
            [](QDialog& d) {
                openCalculator(d, QStringLiteral("9.60"), QStringLiteral("24"), QString());
            });
    }

    // The preview of a catalogue import: a product renamed through its barcode, new ones, and
    // rows that cannot be taken.
    {
        // One CSV row from the first product that has a barcode: its name plus " (new pack)", the
        // same barcode, and the price raised by 0.25 with a decimal comma, so 1.20 becomes "1,45".
        // Cost, stock, expiry and supplier are left empty. With no barcoded product, `renamed`
        // stays empty and the row is left out.
        QByteArray renamed;
        for (const Product& p : DatabaseHelper::instance().getProducts()) {
            if (!p.barcode) continue;
            renamed = (p.name + QStringLiteral(" (new pack);") + *p.barcode + QStringLiteral(";;") +
                       QString::number(p.retailPriceUsd + 0.25, 'f', 2).replace('.', ',') +
                       QStringLiteral(";;;\r\n"))
                          .toUtf8();
            break;
        }
        // Semicolon-separated with decimal commas. The later rows give the preview other cases: a
        // missing name, one barcode used twice, a price written with "$", a negative price and an
        // expiry in words.
        const QByteArray csv =
            "Name;Barcode;Cost price;Price;Stock;Expiry date;Supplier\r\n" + renamed +
            "Mazoe Orange Crush 2L;6001234500011;4,50;6,75;24;;Delta\r\n"
            "Bread loaf;;0,80;1,10;30;2026-01-09;Bakers Inn\r\n"
            "Sugar 2kg;;1,60;$2.40;12;;\r\n"
            ";;;1,00;5;;\r\n"
            "Cooking oil 2L;6001234500011;3,10;4,20;8;;\r\n"
            "Rice 5kg;;4,00;-6,00;10;;\r\n"
            "Salt 1kg;;0,30;0,60;20;next June;\r\n";
        const ImportPlan plan =
            planProductImport(csv, "price_list.csv", DatabaseHelper::instance().getProducts());
        // Shown without exec so no event loop blocks; the dialog is shot over the window, hidden,
        // then destroyed at the end of the block.
        ProductImportDialog dialog(QStringLiteral("price_list.csv"), plan, &window);
        dialog.show();
        shooter.shotOver(QStringLiteral("86_product_import_preview"), dialog);
        dialog.hide();
    }

    // Settings, pushed over the home as the menu does; then scrolled to its last cards.
    auto* settings = new AdminSettingsScreen(ctx.adminId);
    // Pushed over the home as the menu does; the longer 300 ms settle gives the screen time to lay
    // out before the shot.
    pushScreen(home, settings);
    settle(300);
    shooter.shot(QStringLiteral("84_settings"));
    // Scrolls to the bottom to show the last cards, only if the scroll area is found by name.
    if (auto* scroll = settings->findChild<QScrollArea*>(QStringLiteral("settingsScroll"))) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shooter.shot(QStringLiteral("85_settings_lower"));
    }
    popScreen(settings);

    // On the cashier's home, tab 1 is the stock view.
    window.showHome(QString::fromLatin1(kRoleCashier), ctx.cashierId);
    if (auto* cashierHome = qobject_cast<HomeScreen*>(window.rootScreen())) {
        cashierHome->selectTab(1);
        shooter.shot(QStringLiteral("83_stock_view"));
    }
    // The groups after this one are the administrator's again.
    window.showHome(QString::fromLatin1(kRoleAdmin), ctx.adminId);
}

}  // namespace shots
