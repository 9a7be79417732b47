/*
 * Builds a screen with a title bar over a centred muted note, and equal stretches above and below
 * the note keep it in the vertical middle.
 */
#include "app/ui/placeholder_screen.h"

#include "app/ui/widgets/widgets.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrava {

PlaceholderScreen::PlaceholderScreen(const QString& title, QWidget* parent)
    : Screen(parent), title_(title) {
    // Two placeholders with the same title get the same object name.
    setObjectName(QStringLiteral("placeholder_") + title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(makeTitleBar(title, this));
    layout->addStretch(1);
    auto* note = makeLabel(QStringLiteral("Nothing here yet."), "muted", this);
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    layout->addStretch(1);
}

}  // namespace kestrava
