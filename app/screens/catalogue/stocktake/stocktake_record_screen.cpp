/*
 * Shows one applied count, chosen by the id passed at construction, as a heading plus a
 * StocktakeReviewView under a title bar with PDF, spreadsheet and Close buttons. The constructor
 * only builds the widgets; loadData must be called to fill the heading and the review from the
 * store. The PDF and spreadsheet actions do not use what is on screen: each reads the count again
 * by id when clicked, inside the callback it hands to the sharing helper.
 */
#include "app/screens/catalogue/stocktake/stocktake_record_screen.h"

#include "app/db/stocktake_store.h"
#include "app/db/database_helper.h"
#include "app/screens/catalogue/stocktake/stocktake_review_view.h"
#include "app/services/stocktake/stocktake_documents.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/sharing/report_sharing.h"
#include "app/ui/sharing/spreadsheet_actions.h"
#include "app/ui/widgets/widgets.h"

#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace kestrava {

StocktakeRecordScreen::StocktakeRecordScreen(std::int64_t stocktakeId, QWidget* parent)
    : Screen(parent), id_(stocktakeId) {
    setObjectName(QStringLiteral("StocktakeRecordScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* pdf = new QPushButton(QStringLiteral("PDF\u2026"), this);
    pdf->setObjectName(QStringLiteral("countPdf"));
    auto* sheet = new QPushButton(QStringLiteral("Export spreadsheet\u2026"), this);
    sheet->setObjectName(QStringLiteral("countSheetExport"));
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeRecord"));
    close->setText(QStringLiteral("Close"));
    close->setAutoRaise(true);
    // The title bar carries the three actions, in the order passed.
    root->addWidget(makeTitleBar(QStringLiteral("Past count"), this, {pdf, sheet, close}));
    auto* body = new QWidget(this);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(20, 12, 20, 12);
    col->setSpacing(8);
    heading_ = makeLabel(QString(), "muted", body);
    heading_->setObjectName(QStringLiteral("recordHeading"));
    heading_->setWordWrap(true);
    col->addWidget(heading_);
    review_ = new StocktakeReviewView(body);
    col->addWidget(review_, 1);
    root->addWidget(body, 1);

    // guarded wraps the slot so that an exception inside it is handled by that helper rather than
    // escaping the signal.
    connect(close, &QToolButton::clicked, this, guarded(this, [this] { popScreen(this); }));
    connect(pdf, &QPushButton::clicked, this, guarded(this, [this] {
                // The builder lambda captures a copy of the id rather than this, so it does not
                // depend on the screen object while the PDF is built.
                const std::int64_t id = id_;
                buildAndSharePdf(this, QStringLiteral("Building the PDF\u2026"), [id] {
                    DatabaseHelper& store = DatabaseHelper::instance();
                    // The snapshot lives for the whole lambda, so the count, the settings and the
                    // lines are all read while it is held.
                    const DatabaseHelper::ReadSnapshot snapshot(store);
                    const auto count = StocktakeStore(store).count(id);
                    // If the count was deleted after the screen opened, the build stops with this
                    // message instead of producing an empty document.
                    if (!count) throw std::runtime_error("That count no longer exists.");
                    return ReportFile{buildStocktakePdf(store.getBusinessSettings(), *count,
                                                        StocktakeStore(store).lines(id)),
                                      stocktakeFileName(*count, QStringLiteral("pdf"))};
                });
            }));
    connect(sheet, &QPushButton::clicked, this, guarded(this, [this] {
                // If the count no longer exists, the click silently does nothing.
                const auto count = StocktakeStore(DatabaseHelper::instance()).count(id_);
                if (!count) return;
                const std::int64_t id = id_;
                // The suggested file name uses the xlsx extension, but the callback receives
                // whichever format and path were chosen and writes the sheets again from the store
                // by id.
                exportSheets(this, stocktakeFileName(*count, QStringLiteral("xlsx")),
                             [id](SheetFormat format, const QString& path) {
                                 return saveStocktakeSheets(DatabaseHelper::instance(), id,
                                                            format, path);
                             });
            }));
}

void StocktakeRecordScreen::loadData() {
    DatabaseHelper& store = DatabaseHelper::instance();
    const auto count = StocktakeStore(store).count(id_);
    // If the count is missing, the heading and the review keep whatever they last showed.
    if (!count) return;
    const QString at = QStringLiteral("yyyy-MM-dd HH:mm");
    // The heading always names an applier. If appliedAtMs is empty, the applied part reads
    // "applied not yet by " followed by appliedBy. A blind count adds ", counted blind" before the
    // final full stop.
    heading_->setText(
        QStringLiteral("%1. Started %2 by %3; applied %4 by %5%6.")
            .arg(stocktakeTitle(*count),
                 QDateTime::fromMSecsSinceEpoch(count->startedAtMs).toString(at),
                 count->startedBy,
                 count->appliedAtMs
                     ? QDateTime::fromMSecsSinceEpoch(*count->appliedAtMs).toString(at)
                     : QStringLiteral("not yet"),
                 count->appliedBy, count->blind ? QStringLiteral(", counted blind") : QString()));
    // The review's totals and rows are computed from these stored lines by the review view.
    review_->showCount(StocktakeStore(store).lines(id_));
}

}  // namespace kestrava
