/*
 * Shows and saves, as a checkbox on a settings card, whether voids and returns need the
 * administrator's PIN, reading and writing the value in the shop's database through own_settings.
 * The constructor builds the card and calls refresh, which loads the stored value into the box
 * without firing toggled. Each toggle then goes through runGuarded into setRequired, which writes
 * the value and reports the outcome in a snackbar.
 */
#include "app/screens/settings/settings_approvals_card.h"

#include "app/db/counter/own_settings_store.h"
#include "app/db/database_helper.h"
#include "app/screens/settings/admin_settings_screen.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"
#include "app/ui/theme/pos_style.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

ApprovalsCard::ApprovalsCard(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("approvalsCard"));
    // The card from makeSettingsCard sits inside this frame on a zero-margin layout, so the frame
    // adds no space around it; the rows go on the card's own layout.
    QFrame* card = makeSettingsCard(QStringLiteral("Approvals"), this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    required_ = new QCheckBox(QStringLiteral("Voids and returns need the administrator's PIN"), card);
    required_->setObjectName(QStringLiteral("approvalsRequired"));
    card->layout()->addWidget(required_);
    auto* note = new QLabel(
        QStringLiteral("When a cashier voids an item or takes a return, the administrator types "
                       "their PIN on the till. A credit sale over a customer's limit always "
                       "needs it."),
        card);
    note->setWordWrap(true);
    note->setStyleSheet(
        QStringLiteral("color: %1; font-size: 13px;").arg(pos::cssColour(pos::kMutedText)));
    card->layout()->addWidget(note);
    connect(required_, &QCheckBox::toggled, this,
            [this](bool on) { runGuarded(this, [&] { setRequired(on); }); });
    refresh();
}

void ApprovalsCard::refresh() {
    bool on = false;
    try {
        on = own_settings::approvalsRequired(DatabaseHelper::instance());
    } catch (const std::exception&) {
        required_->setEnabled(false);
        return;
    }
    required_->setEnabled(true);
    // Blocking signals keeps this load from emitting toggled and writing the value straight back.
    const QSignalBlocker quiet(required_);
    required_->setChecked(on);
}

void ApprovalsCard::setRequired(bool on) {
    // When called with a state the box does not show, setting the box emits toggled, which comes
    // back here with both states equal, so the write happens once.
    if (required_->isChecked() != on) {
        required_->setChecked(on);  // comes back here through toggled
        return;
    }
    try {
        own_settings::setApprovalsRequired(DatabaseHelper::instance(), on);
    } catch (const std::exception&) {
        // The box is reverted with signals blocked; otherwise toggled would call setRequired(!on)
        // and try a second write.
        const QSignalBlocker quiet(required_);
        required_->setChecked(!on);
        showSnack(this, QStringLiteral("Could not save the setting"), SnackKind::Error);
        return;
    }
    showSnack(this,
              on ? QStringLiteral("Voids and returns now need the administrator's PIN")
                 : QStringLiteral("Voids and returns no longer need the administrator's PIN"),
              SnackKind::Success);
}

}  // namespace kestrava
