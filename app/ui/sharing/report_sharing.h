#pragma once

#include "app/services/reports/period_report.h"

#include <QString>

#include <functional>

class QPushButton;
class QWidget;

namespace kestrava {

// Builds a document off the UI thread (behind the busy dialog) and hands it to the platform's
// PDF sharing: on the desktop, a save dialog in Documents, then an offer to open the file.
// Throws what building or sharing threw. `make` must capture values only.
void buildAndSharePdf(QWidget* anchor, const QString& busyLabel,
                      const std::function<ReportFile()>& make);

// The "Generate PDF" button of the report screens, and its "Generating…" state.
QPushButton* makeGenerateButton(QWidget* parent);
void showGenerating(QPushButton* button, bool generating);

// The current local date, by the platform's clock.
QDate todayByClock();

}  // namespace kestrava
