/*
 * Builds the pack calculator used inside the product dialogs: a text button that expands into a
 * framed box with pack-price and units-per-pack fields, plus a packs-bought field when a stock
 * field was given. Each edit parses the texts through PackCalculation. It writes any unit cost
 * into the dialog's cost field and any starting stock into its stock field, then recompute
 * refreshes the labels and the markup chips. A chip writes its marked-up price into the retail
 * field. The panel only holds pointers to the dialog's fields; it does not create them.
 */
#include "app/screens/catalogue/pack_calculator_panel.h"

#include "app/ui/widgets/form_field.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/utils/money.h"
#include "app/utils/catalogue/pack_calculator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// A small calculator: body, display and a grid of keys.
QIcon calculatorIcon(const QColor& colour) {
    // The icon is drawn at twice its pixel size and tagged with that ratio below, so the 18x18
    // icon stays sharp on high-density screens.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(18, 18) * dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // This maps a 24-unit design grid onto the 36-pixel map: 2.0 * 18 / 24 = 1.5 pixels per unit.
    // For example, the body rectangle from x 5 to 19 lands on pixels 7.5 to 28.5.
    p.scale(dpr * 18 / 24.0, dpr * 18 / 24.0);
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(5, 2.5, 14, 19), 2.5, 2.5);
    p.drawRect(QRectF(8, 5.5, 8, 3.5));
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) p.drawPoint(QPointF(8.5 + c * 3.5, 12.5 + r * 2.8));
    p.end();
    // The ratio is set only after painting, so the drawing above works in raw pixels through its
    // own scale. Qt then treats the 36-pixel map as 18 logical pixels.
    pm.setDevicePixelRatio(dpr);
    return QIcon(pm);
}

QLineEdit* panelField(const QString& hint, const QString& name, bool decimal, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(name);
    f->setPlaceholderText(hint);
    f->setAccessibleName(hint);
    // Decimal fields ask on-screen keyboards for number formatting, and count fields ask for
    // digits only. These are hints, not validation; parsing happens in PackCalculation.
    f->setInputMethodHints(decimal ? Qt::ImhFormattedNumbersOnly : Qt::ImhDigitsOnly);
    return f;
}

}  // namespace

// costField and retailField are used without null checks, so both must exist. stockField may be
// null, which drops the packs field and stops any starting-stock output.
PackCalculator::PackCalculator(QLineEdit* costField, QLineEdit* retailField, QLineEdit* stockField,
                               QWidget* parent)
    : QWidget(parent), cost_(costField), retail_(retailField), stock_(stockField) {
    setObjectName(QStringLiteral("packCalculator"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    opener_ =
        new QPushButton(QStringLiteral("Bought in packs or cases? Work out the unit cost"), this);
    opener_->setObjectName(QStringLiteral("packCalculatorOpen"));
    opener_->setProperty("variant", QStringLiteral("text"));
    opener_->setIcon(calculatorIcon(pos::kAccent));
    // Auto-default is off so that focusing this button inside the dialog does not make it the
    // button that Enter presses.
    opener_->setAutoDefault(false);
    opener_->setCursor(Qt::PointingHandCursor);
    opener_->setStyleSheet(QStringLiteral("text-align: left; padding-left: 2px;"));
    root->addWidget(opener_, 0, Qt::AlignLeft);

    box_ = new QFrame(this);
    box_->setObjectName(QStringLiteral("packCalculatorBox"));
    box_->setStyleSheet(
        QStringLiteral("QFrame#packCalculatorBox { background: %1; border: 1px solid %2; "
                       "border-radius: 12px; }")
            .arg(pos::cssColour(pos::blend(pos::kCardRaised, pos::kAccent, 0.05)),
                 pos::cssColour(pos::blend(pos::kBorder, pos::kAccent, 0.35))));
    auto* col = new QVBoxLayout(box_);
    col->setContentsMargins(14, 10, 10, 12);
    col->setSpacing(8);

    auto* header = new QHBoxLayout;
    auto* icon = new QLabel(box_);
    icon->setPixmap(calculatorIcon(pos::kAccent).pixmap(18, 18));
    auto* title = new QLabel(QStringLiteral("Pack calculator"), box_);
    title->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 14px;"));
    auto* close = new QToolButton(box_);
    close->setObjectName(QStringLiteral("packCalculatorClose"));
    close->setText(QStringLiteral("\u00D7"));
    close->setToolTip(QStringLiteral("Close the pack calculator"));
    close->setAccessibleName(QStringLiteral("Close the pack calculator"));
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(
        QStringLiteral("QToolButton { font-size: 18px; color: %1; border: none; padding: 0 6px; }")
            .arg(pos::cssColour(pos::kMutedText)));
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(close);
    col->addLayout(header);

    packPrice_ = panelField(QStringLiteral("Price paid for one pack (USD) \u2014 e.g. 12"),
                            QStringLiteral("packPriceField"), true, box_);
    units_ = panelField(QStringLiteral("Units in one pack \u2014 e.g. 24"),
                        QStringLiteral("packUnitsField"), false, box_);
    col->addWidget(withCaption(packPrice_, box_));
    col->addWidget(withCaption(units_, box_));
    // The packs field exists only with a stock field. Otherwise packs_ stays null, and every
    // reader checks it and passes an empty text in its place.
    if (stock_) {
        packs_ = panelField(QStringLiteral("How many packs did you buy? (optional)"),
                            QStringLiteral("packCountField"), false, box_);
        col->addWidget(withCaption(packs_, box_));
    }

    const QString muted =
        QStringLiteral("color: %1; font-size: 13px;").arg(pos::cssColour(pos::kMutedText));
    hint_ = new QLabel(QStringLiteral("Fill in the pack price and units to see the cost per unit."),
                       box_);
    hint_->setObjectName(QStringLiteral("packHint"));
    hint_->setWordWrap(true);
    hint_->setStyleSheet(muted);
    unitCost_ = new QLabel(box_);
    unitCost_->setObjectName(QStringLiteral("packUnitCost"));
    unitCost_->setStyleSheet(
        QStringLiteral("font-weight: 700; color: %1;").arg(pos::cssColour(pos::kAccent)));
    startingStock_ = new QLabel(box_);
    startingStock_->setObjectName(QStringLiteral("packStartingStock"));
    startingStock_->setStyleSheet(QStringLiteral("font-weight: 600;"));
    markupPrompt_ = new QLabel(QStringLiteral("Tap to set a selling price with a markup:"), box_);
    markupPrompt_->setStyleSheet(muted);
    col->addWidget(hint_);
    col->addWidget(unitCost_);
    col->addWidget(startingStock_);
    col->addWidget(markupPrompt_);

    chipRow_ = new QWidget(box_);
    auto* chips = new QHBoxLayout(chipRow_);
    chips->setContentsMargins(0, 0, 0, 0);
    chips->setSpacing(8);
    // One chip is made per kPackMarkups entry, in that order. recompute relies on chips_[i]
    // belonging to kPackMarkups[i].
    for (int markup : kPackMarkups) {
        auto* chip = new QPushButton(chipRow_);
        chip->setObjectName(QStringLiteral("markupChip%1").arg(markup));
        chip->setAutoDefault(false);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setStyleSheet(
            QStringLiteral(
                "QPushButton { background: transparent; color: %1; border: 1px solid %1; "
                "border-radius: 15px; padding: 5px 12px; font-weight: 600; }"
                "QPushButton:hover { background: %2; }")
                .arg(pos::cssColour(pos::kAccent),
                     pos::cssColour(pos::blend(pos::kCardRaised, pos::kAccent, 0.18))));
        chips->addWidget(chip);
        chips_ << chip;
        // The click recalculates from the current field texts instead of reading its own label. If
        // no price can be worked out, the retail field is left unchanged.
        connect(chip, &QPushButton::clicked, this, guarded(this, [this, markup] {
                    const auto price =
                        PackCalculation::fromTexts(packPrice_->text(), units_->text(),
                                                   packs_ ? packs_->text() : QString())
                            .markedUpPrice(markup);
                    if (price) retail_->setText(centsMoney(*price));
                    recompute();
                }));
    }
    chips->addStretch();
    col->addWidget(chipRow_);
    root->addWidget(box_);

    connect(opener_, &QPushButton::clicked, this, guarded(this, [this] {
                setExpanded(true);
                packPrice_->setFocus();
            }));
    connect(close, &QToolButton::clicked, this, guarded(this, [this] { setExpanded(false); }));
    // packs_ is null when there is no stock field, so it is skipped here.
    for (QLineEdit* field : {packPrice_, units_, packs_}) {
        if (!field) continue;
        // textChanged also fires on setText, not only on typing, so a value filled in from
        // elsewhere also updates the dialog fields.
        connect(field, &QLineEdit::textChanged, this, guarded(this, [this] {
                    const auto calc = PackCalculation::fromTexts(
                        packPrice_->text(), units_->text(), packs_ ? packs_->text() : QString());
                    // Only a computed value overwrites a dialog field. Clearing or spoiling an
                    // input leaves the last written cost or stock in place, while recompute hides
                    // the result labels.
                    if (const auto cost = calc.unitCost()) cost_->setText(formatMoneyInput(*cost));
                    if (stock_) {
                        if (const auto stock = calc.startingStock())
                            stock_->setText(QString::number(*stock));
                    }
                    recompute();
                }));
    }
    // The panel starts collapsed. Because setExpanded also calls recompute, the labels and chips
    // start in a state that matches the empty fields.
    setExpanded(false);
}

void PackCalculator::setExpanded(bool expanded) {
    expanded_ = expanded;
    opener_->setVisible(!expanded);
    box_->setVisible(expanded);
    recompute();
}

// Only labels and their visibility change here; the dialog's fields are written only by the edit
// and chip handlers.
void PackCalculator::recompute() {
    const auto calc = PackCalculation::fromTexts(packPrice_->text(), units_->text(),
                                                 packs_ ? packs_->text() : QString());
    const auto cost = calc.unitCost();
    // Without a unit cost, only the hint shows. With one, the hint hides and the cost line, markup
    // prompt and chip row show instead.
    hint_->setVisible(!cost);
    unitCost_->setVisible(cost.has_value());
    markupPrompt_->setVisible(cost.has_value());
    chipRow_->setVisible(cost.has_value());
    // Starting stock is asked for only when a stock field exists. Its line shows only when both a
    // unit cost and a stock figure came out.
    const auto stock = stock_ ? calc.startingStock() : std::nullopt;
    startingStock_->setVisible(cost && stock);
    if (!cost) return;
    unitCost_->setText(QStringLiteral("Cost per unit: $") + formatMoneyInput(*cost) +
                       QStringLiteral("  (filled in below)"));
    if (stock)
        startingStock_->setText(QStringLiteral("Starting stock: ") + QString::number(*stock) +
                                QStringLiteral(" units  (filled in below)"));
    // Each chip's label is recalculated from the current unit cost using its own markup, so the
    // labels follow every edit.
    for (int i = 0; i < chips_.size(); ++i) {
        const int markup = kPackMarkups[i];
        const double price = markedUpPrice(*cost, markup);
        chips_[i]->setText(
            QStringLiteral("+%1%  $%2").arg(markup).arg(centsMoney(price)));
    }
}

}  // namespace kestrava
