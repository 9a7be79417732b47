// import-products: loads a catalogue from a CSV file, as the products tab does.
#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/services/sheets/product_import.h"

namespace kestrava::cli {
namespace {

void listProblems(const ImportPlan& plan) {
    for (const QString& column : plan.unknownColumns)
        out(QStringLiteral("ignored column: %1").arg(column));
    for (const ImportProblem& p : plan.problems)
        out(QStringLiteral("row %1, %2: %3").arg(p.row).arg(p.column, p.reason));
}

int runImportProducts(Context& ctx) {
    const bool dryRun = ctx.takeFlag("--dry-run");
    const QString path = ctx.args.first();
    DatabaseHelper& store = DatabaseHelper::instance();
    const ImportPlan plan = previewProductImport(store, path);
    if (!plan.fatal.isEmpty()) return ctx.failure(plan.fatal);
    if (dryRun) {
        out(QStringLiteral("would add %1, update %2, leave %3 unchanged; %4 row(s) cannot be taken")
                .arg(plan.addCount())
                .arg(plan.updateCount())
                .arg(plan.unchanged)
                .arg(plan.problems.size()));
        listProblems(plan);
        return kExitOk;
    }
    const ImportOutcome done = applyProductImport(store, path);
    out(QStringLiteral("added %1, updated %2, unchanged %3")
            .arg(done.added)
            .arg(done.updated)
            .arg(plan.unchanged));
    listProblems(plan);
    if (done.added + done.updated == 0 && plan.unchanged == 0)
        return ctx.failure(QStringLiteral("nothing could be imported"));
    return kExitOk;
}

const Registration importProductsReg{
    "import-products",
    "import-products FILE [--dry-run]   adds and updates products from a CSV file",
    &runImportProducts};

}  // namespace
}  // namespace kestrava::cli
