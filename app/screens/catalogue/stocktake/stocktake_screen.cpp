/*
 * StocktakeScreen runs a stocktake through three stacked pages: start, count sheet and review. On
 * start, the user chooses blind or not and counts all products or a picked set; the past applied
 * counts are also listed. On the sheet, counts are typed or scanned into a StocktakeModel. On
 * review, the totals are shown and the count can be applied. loadData chooses the page: if the
 * store has an open count, it is loaded into the sheet; otherwise the start page is shown with its
 * past-count list rebuilt. Every typed count goes through the model's writer to
 * StocktakeStore::setCount for open_, and a refusal comes back as an error snack. Applying,
 * discarding and starting a count each end by calling loadData, so the page always follows what
 * the store now holds.
 */
#include "app/screens/catalogue/stocktake/stocktake_screen.h"

#include "app/db/stocktake_store.h"
#include "app/db/database_helper.h"
#include "app/screens/catalogue/stocktake/stocktake_model.h"
#include "app/screens/catalogue/stocktake/stocktake_record_screen.h"
#include "app/screens/catalogue/stocktake/stocktake_review_view.h"
#include "app/services/stocktake/stocktake_review.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/snackbar.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/count_text.h"
#include "app/utils/money.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// A short accessor for the database singleton used throughout this file.
DatabaseHelper& store() {
    return DatabaseHelper::instance();
}

// A yes/no question with the risky answer not the default.
bool askToConfirm(QWidget* parent, const QString& title, const QString& text,
                  const QString& yes) {
    // The dialog lives on the stack and exec blocks until it closes, so its child widgets are
    // freed when the function returns.
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("stocktakeConfirm"));
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(420);
    auto* col = new QVBoxLayout(&dialog);
    col->setContentsMargins(24, 20, 24, 16);
    auto* label = new QLabel(text, &dialog);
    label->setWordWrap(true);
    col->addWidget(label);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    // Cancel is the default button and the risky button has auto-default turned off, so pressing
    // Enter in the dialog cancels.
    cancel->setDefault(true);
    auto* ok = new QPushButton(yes, &dialog);
    ok->setObjectName(QStringLiteral("confirmButton"));
    ok->setAutoDefault(false);
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(ok);
    col->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    // growToFit runs before exec so the dialog is sized before it is shown.
    growToFit(&dialog);
    return dialog.exec() == QDialog::Accepted;
}

QPushButton* button(const QString& text, const char* name, QWidget* parent, bool primary = false) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setCursor(Qt::PointingHandCursor);
    // Only primary buttons get the filled accent style. The others keep the default look.
    if (primary)
        b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; "
                                        "border-radius: 10px; padding: 8px 16px; "
                                        "font-weight: 600; }")
                             .arg(pos::cssColour(pos::kAccent)));
    return b;
}

// The products to count, ticked in a searchable list; empty when cancelled or none ticked.
QList<std::int64_t> pickProducts(QWidget* parent) {
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("pickProductsDialog"));
    dialog.setWindowTitle(QStringLiteral("Products to count"));
    dialog.resize(480, 520);
    auto* col = new QVBoxLayout(&dialog);
    auto* search = makeSearchField(QStringLiteral("pickSearch"), QStringLiteral("products"),
                                   &dialog);
    col->addWidget(search);
    auto* model = new QStandardItemModel(&dialog);
    // Every product is listed, unticked, in the order getProducts returns them.
    for (const Product& p : store().getProducts()) {
        auto* item = new QStandardItem(p.name);
        item->setCheckable(true);
        item->setEditable(false);
        // The product id is kept under UserRole, and a product without an id is stored as 0.
        item->setData(QVariant::fromValue(static_cast<qlonglong>(p.id.value_or(0))), Qt::UserRole);
        model->appendRow(item);
    }
    // The proxy filters only what is shown. Tick states stay in the source model, so a tick
    // survives a change of filter text.
    auto* proxy = new QSortFilterProxyModel(&dialog);
    proxy->setSourceModel(model);
    proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    auto* list = new QListView(&dialog);
    list->setModel(proxy);
    list->setUniformItemSizes(true);
    col->addWidget(list, 1);
    QObject::connect(search, &QLineEdit::textChanged, proxy,
                     &QSortFilterProxyModel::setFilterFixedString);
    auto* row = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
    auto* start = new QPushButton(QStringLiteral("Start the count"), &dialog);
    start->setObjectName(QStringLiteral("startPicked"));
    row->addStretch();
    row->addWidget(cancel);
    row->addWidget(start);
    col->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    QObject::connect(start, &QPushButton::clicked, &dialog, &QDialog::accept);
    if (dialog.exec() != QDialog::Accepted) return {};
    QList<std::int64_t> ids;
    // The loop walks the source model, not the proxy, so ticked products hidden by the current
    // filter are still counted.
    for (int r = 0; r < model->rowCount(); ++r)
        if (model->item(r)->checkState() == Qt::Checked)
            ids << model->item(r)->data(Qt::UserRole).toLongLong();
    return ids;
}

}  // namespace

StocktakeScreen::StocktakeScreen(QString who, QWidget* parent)
    : Screen(parent), who_(std::move(who)) {
    setObjectName(QStringLiteral("StocktakeScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeStocktake"));
    close->setText(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, guarded(this, [this] { popScreen(this); }));
    root->addWidget(makeTitleBar(QStringLiteral("Stocktake"), this, {close}));
    pages_ = new QStackedWidget(this);
    root->addWidget(pages_, 1);
    // The pages must be added in this order, because page() casts the stack index straight to
    // Page, and setCurrentIndex is called with StartPage, SheetPage and ReviewPage.
    pages_->addWidget(buildStart());
    pages_->addWidget(buildSheet());
    pages_->addWidget(buildReview());
    // buildSheet has to run before this line, since it creates model_. The writer reads open_ at
    // call time, so edits are only sent while a count is open.
    model_->setWriter([this](std::int64_t productId, std::optional<std::int64_t> counted) {
        return StocktakeStore(store()).setCount(open_->id, productId, counted);
    });
    connect(model_, &StocktakeModel::writeFailed, this, [this](const QString& why) {
        runGuarded(this, [&] { showSnack(this, why, SnackKind::Error); });
    });
    // Any change to the model, whether an edit, a scan or a reset row, recomputes the "counted"
    // progress.
    connect(model_, &QAbstractItemModel::dataChanged, this,
            guarded(this, [this] { refreshProgress(); }));
}

QWidget* StocktakeScreen::buildStart() {
    auto* page = new QWidget(pages_);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 14, 20, 14);
    col->setSpacing(10);
    col->addWidget(makeLabel(QStringLiteral("Count what is on the shelves. Counts change "
                                            "nothing until the count is applied; products not "
                                            "counted keep their stock."),
                             "muted", page));
    blindAtStart_ = new QCheckBox(QStringLiteral("Blind count: hide the expected stock while "
                                                 "counting"),
                                  page);
    blindAtStart_->setObjectName(QStringLiteral("blindAtStart"));
    // A count starts blind unless this box is unticked.
    blindAtStart_->setChecked(true);
    col->addWidget(blindAtStart_);
    auto* row = new QHBoxLayout;
    auto* all = button(QStringLiteral("Count all products"), "startAll", page, true);
    auto* picked = button(QStringLiteral("Count products I pick\u2026"), "startPicked", page);
    row->addWidget(all);
    row->addWidget(picked);
    row->addStretch();
    col->addLayout(row);
    connect(all, &QPushButton::clicked, this, guarded(this, [this] { startCount(); }));
    connect(picked, &QPushButton::clicked, this, guarded(this, [this] { pickAndStartCount(); }));

    col->addWidget(makeLabel(QStringLiteral("Past counts"), "cardHeading", page));
    past_ = new QStandardItemModel(0, 5, page);
    past_->setHorizontalHeaderLabels({QStringLiteral("Count"), QStringLiteral("Applied"),
                                      QStringLiteral("By"), QStringLiteral("Missing"),
                                      QStringLiteral("At cost / at retail")});
    pastView_ = new QTableView(page);
    pastView_->setObjectName(QStringLiteral("pastCounts"));
    pastView_->setModel(past_);
    pastView_->verticalHeader()->hide();
    pastView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    pastView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pastView_->horizontalHeader()->setStretchLastSection(true);
    col->addWidget(pastView_, 1);
    // The clicked row is used as an index into pastIds_. This holds because the view is not sorted
    // and both are filled in the same order in loadData.
    connect(pastView_, &QTableView::clicked, this, [this](const QModelIndex& i) {
        runGuarded(this, [&] { openPastCount(i.row()); });
    });
    return page;
}

QWidget* StocktakeScreen::buildSheet() {
    auto* page = new QWidget(pages_);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 10, 20, 10);
    col->setSpacing(8);
    auto* top = new QHBoxLayout;
    scan_ = makeSearchField(QStringLiteral("stocktakeScan"), QStringLiteral("or scan"), page);
    scan_->setPlaceholderText(QStringLiteral("Scan a barcode (adds one) or search (jumps)\u2026"));
    top->addWidget(scan_, 1);
    blind_ = new QCheckBox(QStringLiteral("Blind"), page);
    blind_->setObjectName(QStringLiteral("blindCount"));
    blind_->setToolTip(QStringLiteral("Hide the expected stock while counting"));
    top->addWidget(blind_);
    col->addLayout(top);
    auto* info = new QHBoxLayout;
    status_ = makeLabel(QString(), "muted", page);
    status_->setObjectName(QStringLiteral("scanStatus"));
    progress_ = makeLabel(QString(), "muted", page);
    progress_->setObjectName(QStringLiteral("countProgress"));
    info->addWidget(status_, 1);
    info->addWidget(progress_);
    col->addLayout(info);

    // The model is parented to the screen, not to the sheet page.
    model_ = new StocktakeModel(this);
    sheetView_ = new QTableView(page);
    sheetView_->setObjectName(QStringLiteral("countSheet"));
    sheetView_->setModel(model_);
    sheetView_->verticalHeader()->hide();
    sheetView_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    sheetView_->setSelectionBehavior(QAbstractItemView::SelectRows);
    sheetView_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view opens an editor only on double-click or the platform edit key. The event filter
    // adds Enter as a way to start editing the counted cell.
    sheetView_->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed);
    auto* header = sheetView_->horizontalHeader();
    header->setSectionResizeMode(StocktakeModel::ProductColumn, QHeaderView::Stretch);
    for (int c = StocktakeModel::BarcodeColumn; c < StocktakeModel::ColumnCount; ++c) {
        header->setSectionResizeMode(c, QHeaderView::Fixed);
        header->resizeSection(c, c == StocktakeModel::BarcodeColumn ? 150 : 130);
    }
    // The filter sends Enter and printable keys pressed on the sheet to eventFilter.
    sheetView_->installEventFilter(this);
    col->addWidget(sheetView_, 1);

    auto* row = new QHBoxLayout;
    auto* discardButton = button(QStringLiteral("Discard count"), "discardCount", page);
    auto* reviewButton = button(QStringLiteral("Review\u2026"), "reviewCount", page, true);
    row->addWidget(discardButton);
    row->addStretch();
    row->addWidget(reviewButton);
    col->addLayout(row);

    connect(scan_, &QLineEdit::returnPressed, this,
            guarded(this, [this] { scanOrSearch(scan_->text()); }));
    // The model is always updated. The store is written only when the flag differs from the open
    // count's, and open_ is kept in step so a repeat toggle does not write again.
    connect(blind_, &QCheckBox::toggled, this, [this](bool on) {
        runGuarded(this, [&] {
            model_->setBlind(on);
            if (open_ && open_->blind != on) {
                StocktakeStore(store()).setBlind(open_->id, on);
                open_->blind = on;
            }
        });
    });
    connect(discardButton, &QPushButton::clicked, this, guarded(this, [this] { discard(); }));
    connect(reviewButton, &QPushButton::clicked, this, guarded(this, [this] { showReview(); }));
    return page;
}

QWidget* StocktakeScreen::buildReview() {
    auto* page = new QWidget(pages_);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(20, 10, 20, 10);
    col->setSpacing(8);
    review_ = new StocktakeReviewView(page);
    col->addWidget(review_, 1);
    patchWarning_ = makeLabel(QString(), "muted", page);
    patchWarning_->setObjectName(QStringLiteral("patchWarning"));
    patchWarning_->setWordWrap(true);
    patchWarning_->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kAmber)));
    col->addWidget(patchWarning_);
    auto* row = new QHBoxLayout;
    auto* back = button(QStringLiteral("Back to counting"), "backToSheet", page);
    applyButton_ = button(QStringLiteral("Apply"), "applyCount", page, true);
    row->addWidget(back);
    row->addStretch();
    row->addWidget(applyButton_);
    col->addLayout(row);
    connect(back, &QPushButton::clicked, this, guarded(this, [this] { backToSheet(); }));
    connect(applyButton_, &QPushButton::clicked, this, guarded(this, [this] { apply(); }));
    return page;
}

// This assumes the stack index matches the Page enum, as set up in the constructor.
StocktakeScreen::Page StocktakeScreen::page() const {
    return static_cast<Page>(pages_->currentIndex());
}

void StocktakeScreen::loadData() {
    // open_ is replaced on every load, so after an apply or discard it reflects whatever count the
    // store reports as open.
    open_ = StocktakeStore(store()).openCount();
    if (open_) {
        showSheet();
        return;
    }
    // The past list is rebuilt from scratch, and pastIds_ is cleared alongside it so the two stay
    // parallel row for row.
    past_->removeRows(0, past_->rowCount());
    pastIds_.clear();
    for (const StocktakeSummary& s : StocktakeStore(store()).applied()) {
        pastIds_ << s.count.id;
        QList<QStandardItem*> row;
        // appliedAtMs is dereferenced, so each summary from applied() must carry an applied time.
        for (const QString& text :
             {QString::number(s.count.id),
              QDateTime::fromMSecsSinceEpoch(*s.count.appliedAtMs)
                  .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
              s.count.appliedBy, countOf(s.totals.missingUnits, "item", "items"),
              QString(usd(s.totals.missingAtCost) + QStringLiteral(" / ") +
                      usd(s.totals.missingAtRetail))})
            row << new QStandardItem(text);
        past_->appendRow(row);
    }
    pages_->setCurrentIndex(StartPage);
}

void StocktakeScreen::showSheet() {
    // The lines are reread from the store, which also rebuilds the model's barcode and product
    // lookups.
    model_->setLines(StocktakeStore(store()).lines(open_->id));
    model_->setBlind(open_->blind);
    {
        // Blocking the checkbox's signals stops the toggled handler from writing the same blind
        // flag back to the store while syncing the box.
        const QSignalBlocker block(blind_);
        blind_->setChecked(open_->blind);
    }
    status_->setText(QStringLiteral("Started %1 by %2")
                         .arg(QDateTime::fromMSecsSinceEpoch(open_->startedAtMs)
                                  .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                              open_->startedBy));
    refreshProgress();
    pages_->setCurrentIndex(SheetPage);
    scan_->setFocus();
}

void StocktakeScreen::refreshProgress() {
    // For example, 3 counted lines out of 20 reads "3 of 20 counted".
    progress_->setText(QStringLiteral("%1 of %2 counted")
                           .arg(model_->countedRows())
                           .arg(model_->rowCount()));
}

void StocktakeScreen::startCount(const QList<std::int64_t>& productIds) {
    try {
        // Only StocktakeRefused is caught here and shown as a snack. Other exceptions propagate to
        // the guarded caller. loadData runs after a refusal too, so the screen shows whatever the
        // store holds.
        StocktakeStore(store()).start(who_, blindAtStart_->isChecked(), productIds);
    } catch (const StocktakeRefused& e) {
        showSnack(this, QString::fromUtf8(e.what()), SnackKind::Error);
    }
    loadData();
}

void StocktakeScreen::pickAndStartCount() {
    const QList<std::int64_t> ids = pickProducts(this);
    // If the picker was cancelled or nothing was ticked, no count is started.
    if (!ids.isEmpty()) startCount(ids);
}

void StocktakeScreen::selectRow(int row) {
    // Selection lands on the counted cell, so Enter through the event filter edits the count
    // directly.
    const QModelIndex i = model_->index(row, StocktakeModel::CountedColumn);
    sheetView_->setCurrentIndex(i);
    sheetView_->scrollTo(i, QAbstractItemView::PositionAtCenter);
}

void StocktakeScreen::scanOrSearch(const QString& text) {
    // Resetting this flag makes the next printable key typed on the list clear the scan field
    // before inserting.
    scanFromList_ = false;
    const QString t = text.trimmed();
    if (t.isEmpty() || !open_) return;
    // Only an exact barcode match counts as a scan. It adds one unit through the store, and the
    // returned line replaces the row.
    if (const int row = model_->rowOfBarcode(t); row >= 0) {
        const StocktakeLine line =
            StocktakeStore(store()).addOne(open_->id, model_->lines()[row].productId);
        model_->updateLine(line);
        selectRow(row);
        // counted is dereferenced, which relies on addOne returning a counted line.
        status_->setText(QStringLiteral("%1: %2 counted").arg(line.name).arg(*line.counted));
        // The field is cleared only after a scan. After a search the text stays, so pressing Enter
        // again moves to the next match.
        scan_->clear();
        return;
    }
    // A search only jumps: from the row after the current one, so Enter again finds the next.
    const int current = sheetView_->currentIndex().isValid() ? sheetView_->currentIndex().row() : -1;
    // For example, with row 4 current, the search starts at row 5 and wraps. With no current row
    // it starts at row 0.
    const int row = model_->rowMatching(t, current + 1);
    if (row < 0) {
        status_->setText(QStringLiteral("No product in this count matches \u201c%1\u201d").arg(t));
        return;
    }
    selectRow(row);
    status_->setText(QStringLiteral("Found %1: press Enter on the list (or double-click) to type "
                                    "its count")
                         .arg(model_->lines()[row].name));
}

bool StocktakeScreen::eventFilter(QObject* watched, QEvent* event) {
    // While a count is being typed its keys go to the editor, never through here.
    if (watched == sheetView_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            sheetView_->currentIndex().isValid()) {
            const QModelIndex counted =
                model_->index(sheetView_->currentIndex().row(), StocktakeModel::CountedColumn);
            // The editor's own Enter passes up here on its way out; the editor commits it.
            if (sheetView_->indexWidget(counted)) return false;
            // Returning true consumes the Enter, so the view does not also act on it.
            sheetView_->edit(counted);
            return true;
        }
        // A scanner types into whatever has focus: its digits go to the scan field, never
        // into a count.
        if (!key->text().isEmpty() && key->text().at(0).isPrint()) {
            // Only the first key typed from the list clears the field. That key moves focus to the
            // scan field, so the following keys from a scanner go straight there.
            if (!scanFromList_) scan_->clear();
            scanFromList_ = true;
            scan_->setFocus();
            scan_->insert(key->text());
            return true;
        }
    }
    return Screen::eventFilter(watched, event);
}

void StocktakeScreen::showReview() {
    if (!open_) return;
    // The review reads the lines from the store rather than from the model, so it reflects the
    // stored counts.
    review_->showCount(StocktakeStore(store()).lines(open_->id));
    const QString warning = stockPatchWarning(store());
    patchWarning_->setText(warning);
    patchWarning_->setVisible(!warning.isEmpty());
    pages_->setCurrentIndex(ReviewPage);
}

void StocktakeScreen::backToSheet() {
    pages_->setCurrentIndex(SheetPage);
    scan_->setFocus();
}

void StocktakeScreen::apply(bool confirmed) {
    if (!open_) return;
    // The totals are taken before applying, so both the question and the success snack describe
    // the count as it was applied.
    const StocktakeTotals totals = totalsOf(StocktakeStore(store()).lines(open_->id));
    if (!confirmed) {
        QString text = QStringLiteral("Apply this count? %1 counted product(s) get their stock "
                                      "corrected (%2). The count is then kept as a record and "
                                      "cannot be changed.")
                           .arg(totals.countedProducts)
                           .arg(missingText(totals));
        const QString warning = stockPatchWarning(store());
        // Any stock-patch warning is appended to the question, as well as being shown on the
        // review page.
        if (!warning.isEmpty()) text += QStringLiteral("\n\n") + warning;
        if (!askToConfirm(this, QStringLiteral("Apply the count?"), text,
                          QStringLiteral("Apply")))
            return;
    }
    const std::int64_t id = open_->id;
    // The busy work captures the id and a copy of who_ rather than this.
    runBusyWork(this, QStringLiteral("Applying the count\u2026"),
                [id, who = who_] { StocktakeStore(DatabaseHelper::instance()).apply(id, who); });
    showSnack(this, QStringLiteral("Count applied: ") + missingText(totals), SnackKind::Success);
    // The reload picks up the count's new state and switches page to match.
    loadData();
}

void StocktakeScreen::discard(bool confirmed) {
    if (!open_) return;
    if (!confirmed &&
        !askToConfirm(this, QStringLiteral("Discard the count?"),
                      QStringLiteral("Everything counted so far is dropped; no stock changes."),
                      QStringLiteral("Discard")))
        return;
    // Dropped counts do not touch stock. The reload then shows whatever the store reports next.
    StocktakeStore(store()).discard(open_->id);
    loadData();
}

void StocktakeScreen::openPastCount(int row) {
    // The row bound rejects clicks that do not map to an entry in pastIds_.
    if (row < 0 || row >= pastIds_.size()) return;
    // The record screen is built without a parent and filled before pushScreen shows it.
    auto* record = new StocktakeRecordScreen(pastIds_[row]);
    record->loadData();
    pushScreen(this, record);
}

QPushButton* makeStocktakeButton(Screen* screen) {
    auto* b = new QPushButton(QStringLiteral("Stocktake"), screen);
    b->setObjectName(QStringLiteral("openStocktake"));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                       " border-radius: 10px; padding: 6px 12px; font-weight: 600; }")
            .arg(pos::cssColour(pos::kAccent), pos::cssColour(pos::kBorder)));
    QObject::connect(b, &QPushButton::clicked, screen, guarded(screen, [screen] {
                         // The admin's name is recorded as who starts and applies counts. If there
                         // is no admin user, "Administrator" is used.
                         const auto admin = store().getAdminUser();
                         auto* stocktake = new StocktakeScreen(
                             admin ? admin->name : QStringLiteral("Administrator"));
                         // When the stocktake screen is destroyed, the host screen reloads, so
                         // stock changed by an applied count shows straight away.
                         QObject::connect(stocktake, &QObject::destroyed, screen,
                                          guarded(screen, [screen] { screen->loadData(); }));
                         stocktake->loadData();
                         pushScreen(screen, stocktake);
                     }));
    return b;
}

}  // namespace kestrava
