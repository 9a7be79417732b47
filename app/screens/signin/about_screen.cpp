/*
 * Shows the About screen: a logo, the product name, a version line, four fixed text cards and a
 * credit line. These sit in a column at most 720 px wide, centred inside a scroll area. The
 * version is filled in late. showEvent calls loadData, which asks once and applies the answer on
 * the next event-loop turn. It takes the platform's version when one is reported and
 * build::kVersion otherwise. Until then the line reads "Version…".
 */
#include "app/screens/signin/about_screen.h"

#include "app/platform/platform.h"
#include "app/ui/theme/branding.h"
#include "app/ui/widgets/widgets.h"
#include "build_config.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrava {

namespace {
// Text for the hardware card. Unlike the other three cards, it is defined here rather than taken
// from the branding macros.
constexpr const char* kHardwareText =
    "Kestrava prints receipts to 58mm and 80mm Bluetooth thermal receipt printers (ESC/POS "
    "protocol). Tested with the MS-5801 (58mm). Most similarly-sized handheld Bluetooth thermal "
    "printers using the same protocol should also work.";

// Each card is a heading over a wrapped body that can be selected with the mouse, with a looser
// line height. The "card" role property goes on the frame.
QFrame* makeCard(const QString& heading, const QString& body, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setProperty("role", QStringLiteral("card"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 18, 22, 20);
    layout->setSpacing(8);
    layout->addWidget(makeLabel(heading, "cardHeading", card));
    auto* text = new QLabel(body, card);
    text->setWordWrap(true);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setStyleSheet(QStringLiteral("line-height: 140%;"));
    layout->addWidget(text);
    return card;
}
}  // namespace

AboutScreen::AboutScreen(QWidget* parent) : Screen(parent) {
    setObjectName("aboutScreen");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makeTitleBar(QStringLiteral("About"), this));

    auto* scroll = new QScrollArea(this);
    // A resizable widget makes the content follow the viewport width, so the centring stretches
    // below work. The content scrolls only when it is taller than the viewport.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(24, 28, 24, 28);
    auto* column = new QWidget(content);
    // Stretches of 1 on each side against a weight of 100 give the column nearly all the width up
    // to 720 px. Beyond that the spare width splits evenly, which keeps the column centred.
    column->setMaximumWidth(720);
    row->addStretch(1);
    row->addWidget(column, 100);
    row->addStretch(1);

    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    col->addWidget(makeLogoBadge(88, column), 0, Qt::AlignHCenter);
    auto* title = new QLabel(QStringLiteral("KESTRAVA"), column);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 900; letter-spacing: 6px;"));
    col->addWidget(title);
    // Built from versionLine, so it reads "Version…" until loadData's answer arrives.
    versionLabel_ = makeLabel(versionLine(), "muted", column);
    versionLabel_->setObjectName("versionLine");
    versionLabel_->setAlignment(Qt::AlignCenter);
    col->addWidget(versionLabel_);
    col->addSpacing(8);

    col->addWidget(makeCard(QStringLiteral("The story behind the name"),
                            QString::fromUtf8(KESTRAVA_BRAND_STORY), column));
    col->addWidget(makeCard(QStringLiteral("Supported hardware"), QString::fromUtf8(kHardwareText),
                            column));
    col->addWidget(makeCard(QStringLiteral("Contact"), QString::fromUtf8(KESTRAVA_BRAND_CONTACT),
                            column));
    col->addWidget(makeCard(QStringLiteral("License & Disclaimer"),
                            QString::fromUtf8(KESTRAVA_BRAND_DISCLAIMER), column));
    col->addSpacing(8);
    auto* credit = makeLabel(QString::fromUtf8(KESTRAVA_BRAND_CREDIT), "muted", column);
    credit->setAlignment(Qt::AlignCenter);
    credit->setStyleSheet(QStringLiteral("font-size: 12px;"));
    col->addWidget(credit);
    col->addStretch(1);
}

QString AboutScreen::versionLine() const {
    // An empty version_ means the answer has not arrived yet.
    return version_.isEmpty() ? QStringLiteral("Version…") : QStringLiteral("Version ") + version_;
}

void AboutScreen::loadData() {
    // asked_ makes the request happen once per screen however often it is shown. version_ is never
    // cleared afterwards.
    if (asked_) return;
    asked_ = true;
    // `this` as context: no answer is applied once the screen is gone.
    QTimer::singleShot(0, this, [this] {
        const QString reported = platform().version;
        // An empty platform version falls back to the compiled-in build::kVersion, so the line
        // shows the build's version when the platform reports none.
        version_ = reported.isEmpty() ? QString::fromLatin1(build::kVersion) : reported;
        versionLabel_->setText(versionLine());
    });
}

void AboutScreen::showEvent(QShowEvent* event) {
    // Runs the base handling first, then the one-time version request.
    Screen::showEvent(event);
    loadData();
}

}  // namespace kestrava
