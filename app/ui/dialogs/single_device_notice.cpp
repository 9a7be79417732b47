/*
 * Builds the warning shown before credit and supplier records are used: a modal notice that must
 * be accepted once, and a banner for the screens that show those records.
 * ensureSingleDeviceAcknowledged reads the stored acceptance from Preferences. It shows
 * SingleDeviceNoticeDialog only when no acceptance is stored, and stores one only when the dialog
 * is accepted. SingleDeviceBanner reads once, at construction, whether a sync time was ever
 * recorded, and picks its colour and text from that. Both draw the same triangle from warningIcon,
 * tinted by the theme colour they pass in.
 */
#include "app/ui/dialogs/single_device_notice.h"

#include "app/platform/platform.h"
#include "app/platform/preferences.h"
#include "app/ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

namespace kestrava {

// Draws on a transparent 48 by 48 pixmap that callers scale down (28 px in the notice, 22 px in
// the banner). The triangle is stroked and filled in the same colour, and the round joins soften
// its corners.
QIcon warningIcon(const QColor& colour) {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath triangle;
    triangle.moveTo(24, 4);
    triangle.lineTo(45, 42);
    triangle.lineTo(3, 42);
    triangle.closeSubpath();
    p.setPen(QPen(colour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(colour);
    p.drawPath(triangle);
    p.setPen(Qt::NoPen);
    // The exclamation bar and dot are near-black, so they stay visible on either theme colour.
    // Both are centred on x = 24, the triangle's apex.
    p.setBrush(QColor(0x10, 0x10, 0x10));
    p.drawRoundedRect(QRectF(21.5, 16, 5, 15), 2, 2);
    p.drawEllipse(QPointF(24, 36), 2.8, 2.8);
    return QIcon(pm);
}

// --- the notice ---

QString SingleDeviceNoticeDialog::noticeText() {
    // Two spaces keep the text clear of the bullet mark. Because the bullets are joined with
    // single newlines below, each one sits on its own line.
    const QString bullet = QStringLiteral("\u2022  ");
    const QStringList bullets{
        bullet + QStringLiteral("A credit sale made on one device will not appear in the other "
                                "device's Credit Book."),
        bullet + QStringLiteral("A payment recorded on one device will not lower the balance on "
                                "the other."),
        bullet + QStringLiteral("Supplier records and the expenses they create exist on one "
                                "device only."),
    };
    // The joined bullets form one paragraph, so they sit one line apart while the paragraphs
    // around them are separated by a blank line.
    const QStringList paragraphs{
        QStringLiteral("The Credit Book and Suppliers are for ONE device only."),
        QStringLiteral("Their records stay on the device where you enter them. Sync does not send "
                       "them anywhere."),
        QStringLiteral("If this business uses two or more devices, do not use these features. The "
                       "devices would hold different numbers, and your totals would be wrong:"),
        bullets.join(QLatin1Char('\n')),
        QStringLiteral("Only continue if all credit and supplier records for this business are "
                       "kept on this one device."),
    };
    return paragraphs.join(QStringLiteral("\n\n"));
}

// Lays out a title row with the icon, then the notice text in a frameless scroll area that takes
// all spare height, then the two buttons pushed to the right. Neither button is an auto-default,
// so the only ways out are reject and accept, and ensureSingleDeviceAcknowledged reads which one
// from exec.
SingleDeviceNoticeDialog::SingleDeviceNoticeDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("singleDeviceNotice"));
    setWindowTitle(QStringLiteral("Single-device feature"));
    setModal(true);
    setMinimumWidth(460);
    resize(500, 460);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    auto* icon = new QLabel(this);
    icon->setPixmap(warningIcon(AppTheme::warning()).pixmap(28, 28));
    titleRow->addWidget(icon);
    auto* title = new QLabel(QStringLiteral("Single-device feature"), this);
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    titleRow->addWidget(title, 1);
    layout->addLayout(titleRow);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The label is created without a parent; setWidget below gives the scroll area ownership of
    // it.
    auto* body = new QLabel(noticeText());
    body->setObjectName(QStringLiteral("noticeText"));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    // Mouse selection only, so the text can be copied but not edited.
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setStyleSheet(QStringLiteral("font-size: 14px;"));
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* back = new QPushButton(QStringLiteral("Go back"), this);
    back->setObjectName(QStringLiteral("goBack"));
    back->setProperty("variant", QStringLiteral("text"));
    back->setAutoDefault(false);
    auto* understand = new QPushButton(QStringLiteral("I understand"), this);
    understand->setObjectName(QStringLiteral("understand"));
    understand->setAutoDefault(false);
    buttons->addWidget(back);
    buttons->addWidget(understand);
    layout->addLayout(buttons);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    connect(understand, &QPushButton::clicked, this, &QDialog::accept);
    // Nothing is accepted by a stray Enter: the user picks a button.
    back->setFocus();
}

// Without a preferences store, the acceptance can be neither read nor kept, so the answer is
// false. A stored acceptance returns true without any dialog. Otherwise the dialog runs modally,
// and only an accepted result writes the flag, so going back or closing leads to the notice being
// asked again next time.
bool ensureSingleDeviceAcknowledged(QWidget* context) {
    if (!platform().preferences) return false;
    if (Preferences::current().ledgerSingleDeviceAck()) return true;
    // A caller that has gone counts as not acknowledged.
    if (!context) return false;
    SingleDeviceNoticeDialog dialog(context);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (!accepted) return false;
    Preferences::current().setLedgerSingleDeviceAck(true);
    return true;
}

// --- the banner ---

QString SingleDeviceBanner::notSyncedText() {
    return QStringLiteral("Single-device only. These records are never synced. Do not use this "
                          "with more than one device, or your numbers will not match.");
}

QString SingleDeviceBanner::syncedText() {
    return QStringLiteral("This device has been used for syncing. Credit and supplier records "
                          "are NOT synced, so another device will not see them and your totals "
                          "will not match. Only use this if this is the only device handling "
                          "credit.");
}

// synced_ is settled here, and redraw runs only from this constructor, so a sync recorded while
// the banner is visible does not change it.
SingleDeviceBanner::SingleDeviceBanner(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("singleDeviceBanner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(12);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignTop);
    layout->addWidget(icon_, 0, Qt::AlignTop);
    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("bannerText"));
    text_->setWordWrap(true);
    layout->addWidget(text_, 1);

    // The banner only cares whether a sync was ever recorded.
    if (platform().preferences) synced_ = Preferences::current().lastSyncAtMs().has_value();
    // Without a preferences store, synced_ keeps its false default, so the banner shows the
    // warning colour and the not-synced text.
    redraw();
}

QString SingleDeviceBanner::text() const { return text_->text(); }

void SingleDeviceBanner::redraw() {
    // The error colour once synced, the warning colour before. The fill is the same colour at
    // alpha 28 of 255, about 11% opacity, so the frame reads as a light tint inside a solid 1 px
    // border.
    const QColor colour = synced_ ? AppTheme::error() : AppTheme::warning();
    QColor fill = colour;
    fill.setAlpha(28);
    // The ID selector keeps the border and fill on the banner frame alone. The QLabel rule paints
    // both labels' text in the full colour, with no border or background of their own.
    setStyleSheet(QStringLiteral("QFrame#singleDeviceBanner { border: 1px solid %1; "
                                 "border-radius: 12px; background: rgba(%2, %3, %4, %5); }"
                                 "QLabel { border: none; background: transparent; color: %1; }")
                      .arg(colour.name())
                      .arg(fill.red())
                      .arg(fill.green())
                      .arg(fill.blue())
                      .arg(fill.alpha()));
    icon_->setPixmap(warningIcon(colour).pixmap(22, 22));
    text_->setText(synced_ ? syncedText() : notSyncedText());
}

}  // namespace kestrava
