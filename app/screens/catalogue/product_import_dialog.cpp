/*
 * Turns a picked spreadsheet into a previewed, confirmed catalogue import.
 * importProductsFromSpreadsheet drives the sequence: it picks a file, builds an ImportPlan with
 * previewProductImport and shows it in ProductImportDialog. Only on acceptance does it call
 * applyProductImport with the same path, so the file is read twice and the preview never writes.
 * The dialog lays out a summary, the ignored columns and two read-only tables; their models,
 * ChangeModel and ProblemModel, copy what they need from the plan and are owned by their views. A
 * QPointer on the screen is rechecked after each step that can outlast it.
 */
#include "app/screens/catalogue/product_import_dialog.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"

#include <QAbstractTableModel>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// The rows that cannot be taken, for a table view (a file may have thousands).
class ProblemModel final : public QAbstractTableModel {
  public:
    // Takes the problems by value and moves them in, so the model keeps its own list, independent
    // of the plan after construction.
    ProblemModel(QList<ImportProblem> problems, QObject* parent)
        : QAbstractTableModel(parent), problems_(std::move(problems)) {}
    int rowCount(const QModelIndex& parent) const override {
        // A flat table: only the invisible root has rows, so a valid parent reports none.
        return parent.isValid() ? 0 : static_cast<int>(problems_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        // The tooltip repeats the cell text, so a reason cut short by the non-wrapping column can
        // still be read in full.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole)) return {};
        const ImportProblem& p = problems_.at(index.row());
        switch (index.column()) {
            case 0:
                return p.row;
            case 1:
                return p.column;
            default:
                return p.reason;
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const names[] = {"Row", "Column", "Reason"};
        // The names must follow the column order of the switch in data(); section comes from the
        // three columns reported by columnCount.
        return QString::fromLatin1(names[section]);
    }

  private:
    QList<ImportProblem> problems_;
};

// Every product the import changes, with its old and new values; a product renamed through
// its barcode stands out, as a wrong barcode in the file would rename the wrong product.
class ChangeModel final : public QAbstractTableModel {
  public:
    // Flattens each change into display strings once, instead of formatting them in data() on
    // every repaint. An updated product is listed under its stored name (before), so one renamed
    // by barcode shows the name it had. An added product has no before, so it shows the file's
    // name, and its changes are prefixed "New: ".
    ChangeModel(const QList<ImportChange>& changes, QObject* parent)
        : QAbstractTableModel(parent) {
        rows_.reserve(changes.size());
        for (const ImportChange& c : changes)
            rows_.append({c.row, c.before ? c.before->name : c.product.name,
                          (c.isUpdate ? QString() : QStringLiteral("New: ")) +
                              describeChange(c).join(QStringLiteral("; ")),
                          c.renamedByBarcode});
    }
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        const Row& r = rows_.at(index.row());
        // Checked before the role filter, so every cell of a renamed row turns amber, not only the
        // Changes column.
        if (role == Qt::ForegroundRole && r.renamed) return pos::kAmber;
        if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
        switch (index.column()) {
            case 0:
                return r.row;
            case 1:
                return r.product;
            default:
                // Only the Changes column carries the rename text: a short prefix on display, and
                // the full warning followed by the changes as the tooltip.
                if (!r.renamed) return r.changes;
                if (role == Qt::ToolTipRole)
                    return QStringLiteral("Matched by its barcode and renamed: check that the "
                                          "barcode in the file is this product's.\n") +
                           r.changes;
                return QStringLiteral("Renamed by its barcode: ") + r.changes;
        }
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const names[] = {"Row", "Product", "Changes"};
        return QString::fromLatin1(names[section]);
    }

  private:
    struct Row {
        int row;
        QString product;
        QString changes;
        bool renamed;
    };
    QList<Row> rows_;
};

// Builds one of the dialog's read-only, row-selecting tables. The model, created without a parent,
// is reparented to the view and is deleted with it. Column 0 (row numbers) is 56 px, column 1 is
// middleWidth, and the last column stretches over the rest.
QTableView* makeTable(QWidget* parent, const char* name, const QString& accessible,
                      QAbstractItemModel* model, int middleWidth) {
    auto* view = new QTableView(parent);
    view->setObjectName(QLatin1String(name));
    view->setAccessibleName(accessible);
    model->setParent(view);
    view->setModel(model);
    view->verticalHeader()->hide();
    view->horizontalHeader()->setStretchLastSection(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setWordWrap(false);
    view->setColumnWidth(0, 56);
    view->setColumnWidth(1, middleWidth);
    return view;
}

// Picks the singular only for exactly one: countText(1, "row", "rows") gives "1 row", while 0 and
// 2 give "0 rows" and "2 rows".
QString countText(int n, const char* one, const char* many) {
    return QString::number(n) + QLatin1Char(' ') + QLatin1String(n == 1 ? one : many);
}

}  // namespace

ProductImportDialog::ProductImportDialog(const QString& fileName, const ImportPlan& plan,
                                         QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("productImportDialog"));
    setWindowTitle(QStringLiteral("Import products"));
    setModal(true);
    // A preview with nothing to list needs only the summary and the buttons, so the window starts
    // shorter.
    resize(720, plan.problems.isEmpty() && plan.changes.isEmpty() ? 260 : 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);

    auto* file = new QLabel(QFileInfo(fileName).fileName(), this);
    file->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    layout->addWidget(file);

    const int adds = plan.addCount();
    const int updates = plan.updateCount();
    // Reads, for example, "3 products will be added and 1 updated."; "updated" has the same
    // singular and plural form.
    QString summary = countText(adds, "product will be added", "products will be added") +
                      QStringLiteral(" and ") + countText(updates, "updated", "updated") +
                      QLatin1Char('.');
    if (plan.unchanged > 0)
        summary += QLatin1Char(' ') +
                   countText(plan.unchanged, "row matches a product as it is and changes nothing.",
                             "rows match products as they are and change nothing.");
    auto* summaryLabel = new QLabel(summary, this);
    summaryLabel->setObjectName(QStringLiteral("importSummary"));
    summaryLabel->setWordWrap(true);
    layout->addWidget(summaryLabel);

    // Columns the plan did not use are listed in muted text; the label is left out when the list
    // is empty.
    if (!plan.unknownColumns.isEmpty()) {
        auto* ignored = new QLabel(
            QStringLiteral("Ignored columns: ") + plan.unknownColumns.join(QStringLiteral(", ")),
            this);
        ignored->setObjectName(QStringLiteral("importIgnored"));
        ignored->setWordWrap(true);
        ignored->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
        layout->addWidget(ignored);
    }

    if (!plan.changes.isEmpty()) {
        auto* heading = new QLabel(QStringLiteral("What changes:"), this);
        heading->setObjectName(QStringLiteral("importChangesHeading"));
        heading->setStyleSheet(QStringLiteral("font-weight: 600;"));
        layout->addWidget(heading);
        // The warning uses the same amber as the marked rows in the table below it.
        if (const int renamed = plan.renamedCount(); renamed > 0) {
            auto* warning = new QLabel(
                countText(renamed, "product is", "products are") +
                    QStringLiteral(" renamed because the row's barcode matched "
                                   "(marked below): check that each barcode is that product's."),
                this);
            warning->setObjectName(QStringLiteral("importRenamed"));
            warning->setWordWrap(true);
            warning->setStyleSheet(
                QStringLiteral("color: %1; font-weight: 600;").arg(pos::cssColour(pos::kAmber)));
            layout->addWidget(warning);
        }
        changes_ = makeTable(this, "importChanges", QStringLiteral("Products that change"),
                             new ChangeModel(plan.changes, nullptr), 180);
        // Stretch factor 1 on each table lets the two share the spare height when both are shown.
        layout->addWidget(changes_, 1);
    }

    if (!plan.problems.isEmpty()) {
        auto* heading = new QLabel(
            countText(static_cast<int>(plan.problems.size()), "problem: this row will be left out",
                      "problems: these rows will be left out") +
                QLatin1Char(':'),
            this);
        heading->setObjectName(QStringLiteral("importProblemsHeading"));
        heading->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 600;").arg(pos::cssColour(pos::kRed)));
        layout->addWidget(heading);
        problems_ = makeTable(this, "importProblems", QStringLiteral("Rows that cannot be imported"),
                              new ProblemModel(plan.problems, nullptr), 120);
        layout->addWidget(problems_, 1);
    }
    // Without either table, the stretch keeps the labels at the top and the buttons at the bottom.
    if (plan.changes.isEmpty() && plan.problems.isEmpty()) layout->addStretch(1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("importCancel"));
    // Counts only added and updated products, as unchanged rows and problem rows write nothing: 3
    // adds and 1 update give "Import 4 products". With nothing to write, the button is disabled
    // and is not the default.
    const int writes = adds + updates;
    import_ = new QPushButton(
        QStringLiteral("Import %1").arg(countText(writes, "product", "products")), this);
    import_->setObjectName(QStringLiteral("importConfirm"));
    import_->setEnabled(writes > 0);
    import_->setDefault(writes > 0);
    buttons->addWidget(cancel);
    buttons->addWidget(import_);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, guarded(this, [this] { reject(); }));
    connect(import_, &QPushButton::clicked, this, guarded(this, [this] { accept(); }));
}

void importProductsFromSpreadsheet(QWidget* screen, const std::function<void()>& imported) {
    const auto& picker = platform().filePicker;
    // Without a platform file picker the action does nothing.
    if (!picker) return;
    // Every later use of screen is preceded by a check of self, because the screen may be
    // destroyed while the picker, the busy work or the dialog runs.
    QPointer<QWidget> self(screen);
    const auto picked = picker->pickFile(
        QStringLiteral("Import products"),
        {QStringLiteral("CSV files (*.csv *.tsv *.txt)"), QStringLiteral("All files (*)")});
    // No file, or an empty path, is treated as cancelled.
    if (!self || !picked || picked->isEmpty()) return;
    const QString path = *picked;
    ImportPlan plan;
    // plan is captured by reference and read right after this call, so this relies on runBusyWork
    // returning only once the lambda has run.
    runBusyWork(screen, QStringLiteral("Reading the file\u2026"),
                [&plan, path] { plan = previewProductImport(DatabaseHelper::instance(), path); });
    if (!self) return;
    // A fatal message means the file could not be previewed at all; it is shown, and no dialog
    // opens.
    if (!plan.fatal.isEmpty()) {
        showSnack(screen, plan.fatal, SnackKind::Error, kSnackImportFailureMs);
        return;
    }
    // The dialog gets only the preview. Applying is done here, after acceptance, with the same
    // path, which reads the file again.
    ProductImportDialog dialog(path, plan, screen->window());
    if (dialog.exec() != QDialog::Accepted || !self) return;
    ImportOutcome done;
    // Only the apply step is wrapped: a thrown error is reported as nothing imported, and imported
    // is not called.
    try {
        runBusyWork(screen, QStringLiteral("Importing products\u2026"),
                    [&done, path] { done = applyProductImport(DatabaseHelper::instance(), path); });
    } catch (const std::exception& e) {
        // Uses self rather than screen, because the screen may have gone while the work ran.
        if (self)
            showSnack(self,
                      QStringLiteral("Nothing was imported: %1").arg(QString::fromUtf8(e.what())),
                      SnackKind::Error, kSnackImportFailureMs);
        return;
    }
    if (!self) return;
    showSnack(screen,
              QStringLiteral("Imported: %1 added, %2 updated").arg(done.added).arg(done.updated),
              SnackKind::Success);
    // Runs only after a successful apply.
    if (imported) imported();
}

QPushButton* makeImportProductsButton(QWidget* screen, std::function<void()> imported) {
    auto* button = new QPushButton(QStringLiteral("Import from spreadsheet\u2026"), screen);
    button->setObjectName(QStringLiteral("importProducts"));
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                       " border-radius: 10px; padding: 6px 12px; font-weight: 600; }")
            .arg(pos::cssColour(pos::kAccent), pos::cssColour(pos::kBorder)));
    // screen is both the connection's context and the guard's, so the connection ends with the
    // screen. imported is moved into the lambda and handed to the import started by each click.
    QObject::connect(button, &QPushButton::clicked, screen,
                     guarded(screen, [screen, imported = std::move(imported)] {
                         importProductsFromSpreadsheet(screen, imported);
                     }));
    return button;
}

}  // namespace kestrava
