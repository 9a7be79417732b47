// stocktake and stocktakes: puts a list of counts into the stock as one count, and lists the
// counts applied.
#include "app/db/stocktake_store.h"
#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/services/stocktake/counts_file.h"
#include "app/services/stocktake/stocktake_review.h"
#include "app/utils/money.h"

#include <QDateTime>

#include <stdexcept>

namespace kestrava::cli {
namespace {

// This is passed to applyCounts as the one who applied the count. stocktakes prints each count's
// appliedBy next to its time.
constexpr const char* kWho = "command line";

QString money(double amount) {
    return centsMoney(amount);
}

// Prints the products whose stock changes, one line each, then the totals of the whole count.
void printReview(const CountsPlan& plan) {
    const StocktakeReview review = reviewOf(plan.lines);
    // A surplus gets an explicit plus sign and a shortfall keeps its own minus. For example,
    // expected 10 and counted 12 prints +2, while counted 7 prints -3.
    for (const StocktakeLine& l : review.changes)
        out(QStringLiteral("%1: expected %2, counted %3, variance %4; at cost %5, at retail %6")
                .arg(l.name)
                .arg(l.expected)
                .arg(*l.counted)
                .arg(l.variance() > 0 ? QStringLiteral("+%1").arg(l.variance())
                                      : QString::number(l.variance()))
                .arg(costValueText(l), money(l.valueAtRetail())));
    const StocktakeTotals& t = review.totals;
    // This is the number of products counted whose stock did not change: 8 counted with 3 changed
    // lines gives 5.
    out(QStringLiteral("products counted: %1, matching their stock: %2")
            .arg(t.countedProducts)
            .arg(t.countedProducts - review.changes.size()));
    out(QStringLiteral("missing: %1 unit(s), %2 at cost, %3 at retail")
            .arg(t.missingUnits)
            .arg(money(t.missingAtCost), money(t.missingAtRetail)));
    out(QStringLiteral("found: %1 unit(s), %2 at cost, %3 at retail")
            .arg(t.foundUnits)
            .arg(money(t.foundAtCost), money(t.foundAtRetail)));
    // Their number is printed because the totals at cost leave these products out.
    if (t.withoutCost > 0)
        out(QStringLiteral("without a cost price (not in the values at cost): %1 product(s)")
                .arg(t.withoutCost));
}

void listProblems(const CountsPlan& plan) {
    for (const ImportProblem& p : plan.problems)
        out(QStringLiteral("row %1, %2: %3").arg(p.row).arg(p.column, p.reason));
}

// As import-products: 0 every row taken, 3 some left out and the rest taken, 1 none taken.
int verdict(const Context& ctx, const CountsPlan& plan) {
    // The exit rule is the same as import-products, except that takenRows is a field here, not a
    // call.
    if (plan.takenRows == 0)
        return ctx.failure(plan.refusedRows() == 0 ? QStringLiteral("the file has no count rows")
                                                   : QStringLiteral("no row could be counted"));
    if (plan.refusedRows() > 0) {
        err(QStringLiteral("%1: %2 row(s) left out, listed above")
                .arg(ctx.command)
                .arg(plan.refusedRows()));
        return kExitSomeLeftOut;
    }
    return kExitOk;
}

int runStocktake(Context& ctx) {
    // The flag is removed before the path is read, so FILE is the first argument left whatever
    // order the two came in.
    const bool dryRun = ctx.takeFlag("--dry-run");
    const QString path = ctx.args.first();
    DatabaseHelper& store = DatabaseHelper::instance();
    // The dry run only plans and prints, and it is the only path that checks plan.fatal. The real
    // run reports whatever applyCounts returns or throws.
    if (dryRun) {
        const CountsPlan plan = previewCounts(store, path);
        if (!plan.fatal.isEmpty()) return ctx.failure(plan.fatal);
        printReview(plan);
        listProblems(plan);
        return verdict(ctx, plan);
    }
    CountsOutcome done;
    try {
        done = applyCounts(store, path, QString::fromLatin1(kWho));
    } catch (const std::runtime_error& e) {  // StocktakeRefused and store errors alike
        return ctx.failure(QString::fromUtf8(e.what()));
    }
    printReview(done.plan);
    listProblems(done.plan);
    if (done.stocktakeId > 0) out(QStringLiteral("applied as count %1").arg(done.stocktakeId));
    // The store's warning goes to standard error, after the review, and only when applyCounts gave
    // a nonzero count id.
    if (const QString warning = stockPatchWarning(store); !warning.isEmpty() && done.stocktakeId)
        err(QStringLiteral("%1: %2").arg(ctx.command, warning));
    return verdict(ctx, done.plan);
}

int runStocktakes(Context&) {
    const QList<StocktakeSummary> counts = StocktakeStore(DatabaseHelper::instance()).applied();
    // A line is printed even when no count was applied, so the output is never empty.
    if (counts.isEmpty()) out(QStringLiteral("no counts applied"));
    for (const StocktakeSummary& s : counts)
        out(QStringLiteral("%1  %2  %3  missing %4 unit(s), %5 at cost, %6 at retail")
                .arg(s.count.id)
                .arg(QDateTime::fromMSecsSinceEpoch(*s.count.appliedAtMs)
                         .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                     s.count.appliedBy)
                .arg(s.totals.missingUnits)
                .arg(money(s.totals.missingAtCost), money(s.totals.missingAtRetail)));
    return kExitOk;
}

// Existing only requires the file to be there. stocktakesReg uses Checked, so main runs the
// integrity check before any count is listed. The details text prints after the description under
// stocktake --help.
const Registration stocktakeReg{
    "stocktake",
    "stocktake FILE [--dry-run]   applies a CSV list of counts to the stock as one count",
    &runStocktake, DatabaseUse::Existing,
    "Each row names a product by its barcode or exact name; the count is under Counted, Count\n"
    "or Qty, and a file without such a column counts one per row (a scanner's list). Rows of\n"
    "one product add up; products not in the file keep their stock. Prints each product\n"
    "whose stock changes, then the totals; rows it cannot take are listed and change nothing.\n"
    "Exit 3: some rows were left out and the rest applied (--dry-run: would be)."};

const Registration stocktakesReg{
    "stocktakes", "stocktakes   lists the counts applied, latest first", &runStocktakes,
    DatabaseUse::Checked};

}  // namespace
}  // namespace kestrava::cli
