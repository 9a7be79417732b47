/*
 * Holds the helpers that report screens share. A report is built behind the busy dialog and then
 * handed to the platform's share service. The Generate button gets a widened icon and flips
 * between its idle and Generating states. Today's date is read from the platform clock.
 */
#include "app/ui/sharing/report_sharing.h"

#include "app/platform/platform.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/utils/ledger/ledger_format.h"

#include <QDateTime>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>

#include <stdexcept>

namespace kestrava {

void buildAndSharePdf(QWidget* anchor, const QString& busyLabel,
                      const std::function<ReportFile()>& make) {
    // The lambda fills `file` by reference inside runBusyWork, so `file` is read only after that
    // call returns; an exception from `make` propagates from here.
    ReportFile file;
    runBusyWork(anchor, busyLabel, [&file, &make] { file = make(); });
    const auto& share = platform().share;
    // The share service is checked only after the file is built, so on a device without one the
    // build work is still done before this throws.
    if (!share) throw std::runtime_error("This device has no way to share documents.");
    share->sharePdf(file.bytes, file.fileName);
}

namespace {

// The icon with clear room after it: the button's style would set the text right against it.
QIcon iconWithGap(const QIcon& icon, int size, int gap, qreal ratio) {
    // The pixmap is the icon's width plus the gap, in physical pixels. With 18 and 10 at ratio 2
    // it is 56 by 36 pixels, shown at 28 by 18, and the icon fills only the left 18-square.
    QPixmap pixmap(QSize(size + gap, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    icon.paint(&painter, QRect(0, 0, size, size));
    painter.end();
    return QIcon(pixmap);
}

constexpr int kGenerateIcon = 18;
constexpr int kGenerateGap = 10;

}  // namespace

QPushButton* makeGenerateButton(QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("generatePdf"));
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    button->setIcon(iconWithGap(parent->style()->standardIcon(QStyle::SP_FileIcon),
                                kGenerateIcon, kGenerateGap, parent->devicePixelRatioF()));
    // The icon size must match the widened pixmap, 28 by 18; a square 18 would let the style scale
    // the pixmap down and shrink the gap.
    button->setIconSize(QSize(kGenerateIcon + kGenerateGap, kGenerateIcon));
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: #0A101C; font-size: 15px;"
                       " font-weight: 700; border: none; border-radius: 12px; }"
                       " QPushButton:disabled { background: %2; color: %3; }")
            .arg(pos::cssColour(pos::kAccent), pos::cssColour(pos::kCard),
                 pos::cssColour(pos::kMutedText)));
    // The idle text and enabled state come from the same function that later toggles them, so the
    // label is defined in one place.
    showGenerating(button, false);
    return button;
}

void showGenerating(QPushButton* button, bool generating) {
    button->setText(generating ? QStringLiteral("Generating\u2026")
                               : QStringLiteral("Generate PDF"));
    button->setEnabled(!generating);
}

QDate todayByClock() {
    return localDate(clockNowMs());
}

}  // namespace kestrava
