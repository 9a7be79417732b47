#pragma once

#include <QString>

class QWidget;

namespace kestrava {

enum class SnackKind { Info, Success, Warning, Error };

inline constexpr int kSnackDefaultMs = 4000;
inline constexpr int kSnackImportFailureMs = 6000;

// Shows a short message over the title bar of the window that holds `anchor`, clear of the
// controls; it disappears by itself after `durationMs`. A newer message replaces an older one.
void showSnack(QWidget* anchor, const QString& text, SnackKind kind = SnackKind::Info,
               int durationMs = kSnackDefaultMs);

// Messages in area's window appear over the top of `area` instead of the window's top edge: for
// a dialog whose top holds what must stay readable (the change due over the receipt).
void showSnacksOver(QWidget* area);

// The text of the message currently shown in anchor's window, empty when none (for tests).
QString currentSnackText(QWidget* anchor);

}  // namespace kestrava
