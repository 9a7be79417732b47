// import-products: loads a catalogue from a CSV file, as the products tab does.
#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/services/sheets/product_import.h"

#include <stdexcept>

namespace kestrava::cli {
namespace {

// An update is named by the stored product's name from before the change, and an add by the name
// in the file. The details are describeChange's parts joined with '; '.
void listChanges(const ImportPlan& plan) {
    for (const ImportChange& c : plan.changes) {
        QString line = QStringLiteral("row %1, %2 %3: %4")
                           .arg(c.row)
                           .arg(c.isUpdate ? QStringLiteral("update") : QStringLiteral("add"),
                                c.before ? c.before->name : c.product.name,
                                describeChange(c).join(QStringLiteral("; ")));
        if (c.renamedByBarcode) line += QStringLiteral(" (renamed: matched by its barcode)");
        out(line);
    }
}

// Both runs use this. It prints the ignored columns first, then each refused cell with its row and
// column.
void listProblems(const ImportPlan& plan) {
    for (const QString& column : plan.unknownColumns)
        out(QStringLiteral("ignored column: %1").arg(column));
    for (const ImportProblem& p : plan.problems)
        out(QStringLiteral("row %1, %2: %3").arg(p.row).arg(p.column, p.reason));
}

// 0 when every row was taken or matched a product as it is, 3 when some rows were left out and
// the rest taken, 1 when nothing could be taken.
int verdict(const Context& ctx, const ImportPlan& plan) {
    // A run that takes no row fails either way. The message tells an empty file apart from one
    // whose rows were all refused.
    if (plan.takenRows() == 0)
        return ctx.failure(plan.refusedRows() == 0
                               ? QStringLiteral("the file has no product rows")
                               : QStringLiteral("nothing could be imported"));
    if (plan.refusedRows() > 0) {
        err(QStringLiteral("%1: %2 row(s) left out, listed above")
                .arg(ctx.command)
                .arg(plan.refusedRows()));
        return kExitSomeLeftOut;
    }
    return kExitOk;
}

int runImportProducts(Context& ctx) {
    // The flag is taken out before the path is read, so FILE is the first argument left whichever
    // order the two came in. main has already checked that FILE is there.
    const bool dryRun = ctx.takeFlag("--dry-run");
    const QString path = ctx.args.first();
    DatabaseHelper& store = DatabaseHelper::instance();
    // A fatal problem found by the preview stops the command before the store is touched. The real
    // run then reports from the plan that applyProductImport returns.
    const ImportPlan plan = previewProductImport(store, path);
    if (!plan.fatal.isEmpty()) return ctx.failure(plan.fatal);
    if (dryRun) {
        out(QStringLiteral("would add %1, update %2, leave %3 unchanged; %4 row(s) cannot be taken")
                .arg(plan.addCount())
                .arg(plan.updateCount())
                .arg(plan.unchanged)
                .arg(plan.refusedRows()));
        listChanges(plan);
        listProblems(plan);
        return verdict(ctx, plan);
    }
    ImportOutcome done;
    try {
        done = applyProductImport(store, path);
    } catch (const std::runtime_error& e) {
        return ctx.failure(QString::fromUtf8(e.what()));
    }
    out(QStringLiteral("added %1, updated %2, unchanged %3")
            .arg(done.added)
            .arg(done.updated)
            .arg(done.plan.unchanged));
    // Outside the dry run the changes are not listed one by one, but each rename matched by
    // barcode is still shown.
    for (const ImportChange& c : done.plan.changes)
        if (c.renamedByBarcode)
            out(QStringLiteral("row %1: renamed \"%2\" to \"%3\" (matched by its barcode)")
                    .arg(c.row)
                    .arg(c.before->name, c.product.name));
    listProblems(done.plan);
    return verdict(ctx, done.plan);
}

// main parses this usage line: FILE counts as one required argument and '[--dry-run]' as a flag,
// because it closes on the option itself.
const Registration importProductsReg{
    "import-products",
    "import-products FILE [--dry-run]   adds and updates products from a CSV file",
    &runImportProducts};

}  // namespace
}  // namespace kestrava::cli
