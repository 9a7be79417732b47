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
    ProblemModel(QList<ImportProblem> problems, QObject* parent)
        : QAbstractTableModel(parent), problems_(std::move(problems)) {}
    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : static_cast<int>(problems_.size());
    }
    int columnCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : 3; }
    QVariant data(const QModelIndex& index, int role) const override {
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
        return QString::fromLatin1(names[section]);
    }

  private:
    QList<ImportProblem> problems_;
};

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
    resize(640, plan.problems.isEmpty() ? 260 : 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);

    auto* file = new QLabel(QFileInfo(fileName).fileName(), this);
    file->setStyleSheet(QStringLiteral("font-weight: 700; font-size: 16px;"));
    layout->addWidget(file);

    const int adds = plan.addCount();
    const int updates = plan.updateCount();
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

    if (!plan.unknownColumns.isEmpty()) {
        auto* ignored = new QLabel(
            QStringLiteral("Ignored columns: ") + plan.unknownColumns.join(QStringLiteral(", ")),
            this);
        ignored->setObjectName(QStringLiteral("importIgnored"));
        ignored->setWordWrap(true);
        ignored->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
        layout->addWidget(ignored);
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
        problems_ = new QTableView(this);
        problems_->setObjectName(QStringLiteral("importProblems"));
        problems_->setAccessibleName(QStringLiteral("Rows that cannot be imported"));
        problems_->setModel(new ProblemModel(plan.problems, problems_));
        problems_->verticalHeader()->hide();
        problems_->horizontalHeader()->setStretchLastSection(true);
        problems_->setSelectionBehavior(QAbstractItemView::SelectRows);
        problems_->setEditTriggers(QAbstractItemView::NoEditTriggers);
        problems_->setWordWrap(false);
        problems_->setColumnWidth(0, 56);
        problems_->setColumnWidth(1, 120);
        layout->addWidget(problems_, 1);
    } else {
        layout->addStretch(1);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("importCancel"));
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
    if (!picker) return;
    QPointer<QWidget> self(screen);
    const auto picked = picker->pickFile(
        QStringLiteral("Import products"),
        {QStringLiteral("CSV files (*.csv *.txt)"), QStringLiteral("All files (*)")});
    if (!self || !picked || picked->isEmpty()) return;
    const QString path = *picked;
    ImportPlan plan;
    runBusyWork(screen, QStringLiteral("Reading the file\u2026"),
                [&plan, path] { plan = previewProductImport(DatabaseHelper::instance(), path); });
    if (!self) return;
    if (!plan.fatal.isEmpty()) {
        showSnack(screen, plan.fatal, SnackKind::Error, kSnackImportFailureMs);
        return;
    }
    ProductImportDialog dialog(path, plan, screen->window());
    if (dialog.exec() != QDialog::Accepted || !self) return;
    ImportOutcome done;
    try {
        runBusyWork(screen, QStringLiteral("Importing products\u2026"),
                    [&done, path] { done = applyProductImport(DatabaseHelper::instance(), path); });
    } catch (const std::exception& e) {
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
    QObject::connect(button, &QPushButton::clicked, screen,
                     guarded(screen, [screen, imported = std::move(imported)] {
                         importProductsFromSpreadsheet(screen, imported);
                     }));
    return button;
}

}  // namespace kestrava
