/*
 * Builds the red administrator banner and the amber cashier note that warn about accounts still
 * using an initial PIN. The banner asks the store for such accounts when it is built and on each
 * show the program causes, and it remembers the first one. Its button opens the PIN dialog for
 * that account and refreshes after a successful save. The cashier note is built once from a single
 * check and is null when there is nothing to say.
 */
#include "app/shell/first_start/initial_pin_banner.h"

#include "app/db/database_helper.h"
#include "app/screens/settings/settings_dialogs.h"
#include "app/services/access/new_pin.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"
#include "app/ui/theme/pos_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

namespace {

// Both warnings share this bar: a background mixed from the page background and the colour at
// 0.22, with a bottom border in the colour itself. The object name scopes the stylesheet to this
// frame alone.
QFrame* makeBar(const QColor& colour, const char* name, QWidget* parent) {
    auto* bar = new QFrame(parent);
    bar->setObjectName(QString::fromLatin1(name));
    bar->setStyleSheet(QStringLiteral("#%1 { background: %2; border-bottom: 1px solid %3; }")
                           .arg(QString::fromLatin1(name),
                                pos::cssColour(pos::blend(pos::kBackground, colour, 0.22)),
                                pos::cssColour(colour)));
    return bar;
}

}  // namespace

InitialPinBanner::InitialPinBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("initialPinBanner"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    bar_ = makeBar(AppTheme::error(), "initialPinBar", this);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(16, 6, 10, 6);
    label_ = new QLabel(bar_);
    label_->setObjectName(QStringLiteral("initialPinText"));
    label_->setWordWrap(true);
    label_->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600;").arg(pos::cssColour(pos::kText)));
    row->addWidget(label_, 1);
    button_ = new QPushButton(QStringLiteral("Change PIN"), bar_);
    button_->setObjectName(QStringLiteral("initialPinSettings"));
    button_->setCursor(Qt::PointingHandCursor);
    button_->setAutoDefault(false);
    row->addWidget(button_);
    outer->addWidget(bar_);
    // Starts hidden; refresh decides visibility from the accounts it finds.
    bar_->hide();
    refresh();
    connect(button_, &QPushButton::clicked, this, guarded(this, [this] { changePin(); }));
}

QString InitialPinBanner::text() const {
    // Empty while the bar is hidden, even if the label still holds older text.
    return bar_->isHidden() ? QString() : label_->text();
}

void InitialPinBanner::refresh() {
    QList<InitialPinAccount> accounts;
    try {
        accounts = accountsOnInitialPin(DatabaseHelper::instance());
    } catch (const std::exception&) {
        // The home's own screens report a store that cannot be read.
    }
    // first_ is cleared on every refresh so the button never targets an account from an older
    // list; a failed read leaves the list empty, which hides the bar.
    first_.reset();
    if (!accounts.isEmpty()) first_ = accounts.first();
    label_->setText(initialPinWarning(accounts));
    bar_->setVisible(!accounts.isEmpty());
}

void InitialPinBanner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous shows, those sent by the window system, are skipped; a show caused by the
    // program, such as coming back to the home, reads the store again.
    if (!event->spontaneous()) refresh();
}

void InitialPinBanner::changePin() {
    // Nothing to do without a remembered account that has an id.
    if (!first_ || !first_->user.id) return;
    const InitialPinAccount account = *first_;
    const std::int64_t id = *account.user.id;
    const QString title = account.admin
                              ? QStringLiteral("Change my PIN")
                              : QStringLiteral("Change ") + account.user.name +
                                    QStringLiteral("'s PIN");
    // The dialog runs its own event loop; this guard tells whether the banner was deleted
    // meanwhile, in which case nothing more is touched.
    QPointer<InitialPinBanner> self(this);
    // The dialog stays open until a PIN the rule accepts is saved, or Cancel; the administrator
    // types theirs twice, as in Settings.
    const auto pin =
        askNewPin(window(), title,
                  {account.admin, {}, [id](const QString& p) {
                       // The validator saves the PIN at once and turns the store's verdict into
                       // the refusal shown in the dialog.
                       return newPinRefusal(setAccountPin(DatabaseHelper::instance(), id, p));
                   }});
    if (!self || !pin) return;
    refresh();
    showSnack(this, title + QStringLiteral(" updated"), SnackKind::Success);
}

QWidget* makeInitialPinNote(std::int64_t userId, QWidget* parent) {
    bool initial = false;
    try {
        initial = isOnInitialPin(DatabaseHelper::instance(), userId);
    } catch (const std::exception&) {
        // A store that cannot be read shows no note rather than failing the home.
        return nullptr;
    }
    if (!initial) return nullptr;
    auto* bar = makeBar(AppTheme::warning(), "initialPinNote", parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 16, 8);
    auto* label = new QLabel(QStringLiteral("You signed in with the initial cashier PIN, which "
                                            "anyone can look up. Ask the owner for a PIN of "
                                            "your own."),
                             bar);
    label->setObjectName(QStringLiteral("initialPinNoteText"));
    label->setWordWrap(true);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600;").arg(pos::cssColour(pos::kText)));
    row->addWidget(label);
    return bar;
}

}  // namespace kestrava
