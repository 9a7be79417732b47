// kestrava-cli: the headless front end for owners' scripts. Everything commands share happens
// here, once: the common options, the check of a command's arguments against its usage line,
// the database rule, the reporting of errors and the exit code.
#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/platform/native/native_console.h"
#include "app/platform/platform.h"

#include "build_config.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSet>

#include <csignal>
#include <exception>
#include <map>
#include <string>

namespace kestrava::cli {

std::optional<QString> finishOutput();

namespace {

constexpr const char* kShortUsage =
    "usage: kestrava-cli [--db PATH] COMMAND [ARGS]   (kestrava-cli --help lists the commands)";

// What a usage line declares.
struct Synopsis {
    QString text;  // the synopsis itself, without the description
    QString description;
    QSet<QString> flags;
    QSet<QString> valued;
    int required = 0;
    int optional = 0;
};

Synopsis parseUsage(const QString& usage) {
    Synopsis s;
    const qsizetype gap = usage.indexOf(QLatin1String("  "));
    s.text = gap < 0 ? usage : usage.left(gap);
    s.description = gap < 0 ? QString() : usage.mid(gap).trimmed();
    const QStringList tokens = s.text.split(u' ', Qt::SkipEmptyParts).mid(1);
    const auto bare = [](QString t) { return t.remove(u'[').remove(u']'); };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString token = bare(tokens[i]);
        if (token.startsWith(QLatin1String("--"))) {
            const QStringList names = token.split(u'|');
            // "[--force]" closes on the option itself: a flag, whatever follows it.
            const bool takesValue = !tokens[i].endsWith(u']') && i + 1 < tokens.size() &&
                                    !tokens[i + 1].startsWith(u'[') &&
                                    !bare(tokens[i + 1]).startsWith(QLatin1String("--"));
            for (const QString& n : names) (takesValue ? s.valued : s.flags).insert(n);
            if (takesValue) ++i;
        } else if (tokens[i].startsWith(u'[')) {
            ++s.optional;
        } else {
            ++s.required;
        }
    }
    return s;
}

struct Entry {
    Synopsis synopsis;
    Run run;
    DatabaseUse use;
    const char* details;
};

std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> commands;
    return commands;
}

void shortUsage() {
    err(QString::fromUtf8(kShortUsage));
}

void commandUsage(const Entry& e) {
    err(QStringLiteral("usage: kestrava-cli [--db PATH] %1").arg(e.synopsis.text));
}

void help() {
    out(QStringLiteral("usage: kestrava-cli [--db PATH] COMMAND [ARGS]"));
    out(QStringLiteral("       kestrava-cli COMMAND --help"));
    out(QStringLiteral("       kestrava-cli --help | --version"));
    out(QString());
    out(
        QStringLiteral("Works on the shop's database without a window. Without --db it uses the "
                       "application's own file;"));
    out(QStringLiteral("every command but init and seed-demo needs an existing database."));
    out(QString());
    out(QStringLiteral("Commands:"));
    for (const auto& [name, entry] : registry())
        out(QStringLiteral("  %1  %2")
                .arg(entry.synopsis.text, -44)
                .arg(entry.synopsis.description));
    out(QString());
    out(
        QStringLiteral("Exit codes: 0 done; 1 failed (the reason on standard error); 2 wrong usage "
                       "or no database;"));
    out(QStringLiteral(
        "3 import-sales imported the sales but could not save the acknowledgement;"));
    out(QStringLiteral(
        "  import-products left some rows out (listed) and took the rest (--dry-run: would)."));
}

void commandHelp(const Entry& e) {
    out(QStringLiteral("usage: kestrava-cli [--db PATH] %1").arg(e.synopsis.text));
    out(QString());
    out(e.synopsis.description);
    if (e.details) out(QString::fromUtf8(e.details));
}

// Checks the arguments against the usage line; false after saying what is wrong.
bool argumentsFit(const std::string& name, const Entry& e, const QStringList& args) {
    const QString command = QString::fromStdString(name);
    int positional = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a.size() > 1 && a.startsWith(u'-')) {
            if (e.synopsis.valued.contains(a)) {
                if (++i >= args.size()) {
                    err(QStringLiteral("kestrava-cli %1: %2 needs a value").arg(command, a));
                    return false;
                }
            } else if (!e.synopsis.flags.contains(a)) {
                err(QStringLiteral("kestrava-cli %1: unknown option '%2'").arg(command, a));
                return false;
            }
        } else {
            ++positional;
        }
    }
    if (positional < e.synopsis.required) {
        err(QStringLiteral("kestrava-cli %1: an argument is missing").arg(command));
        return false;
    }
    if (positional > e.synopsis.required + e.synopsis.optional) {
        err(QStringLiteral("kestrava-cli %1: too many arguments").arg(command));
        return false;
    }
    return true;
}

// A value option given more than once: the command would read only the first.
std::optional<QString> repeatedOption(const Entry& e, const QStringList& args) {
    QSet<QString> seen;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (!e.synopsis.valued.contains(args[i])) continue;
        if (seen.contains(args[i])) return args[i];
        seen.insert(args[i]);
        ++i;
    }
    return std::nullopt;
}

// Holds the command to how it declared it uses the database; the exit code when it may not run.
std::optional<int> prepareDatabase(DatabaseUse use, const Context& ctx) {
    if (use == DatabaseUse::None) return std::nullopt;
    const QFileInfo place(ctx.dbPath);
    const QString shown = QDir::toNativeSeparators(ctx.dbPath);
    // A folder at the path is no database for any command, not even one that would create it.
    if (place.exists() && !place.isFile()) {
        err(QStringLiteral("kestrava-cli %1: there is no database at %2 (it is %3)")
                .arg(ctx.command, shown,
                     place.isDir() ? QStringLiteral("a folder") : QStringLiteral("not a file")));
        return kExitUsage;
    }
    const bool mustExist = use != DatabaseUse::Creates && use != DatabaseUse::Replaces;
    if (mustExist && !place.exists()) {
        err(QStringLiteral("kestrava-cli %1: there is no database at %2 (init creates one)")
                .arg(ctx.command, shown));
        return kExitUsage;
    }
    if (place.exists() && !place.isReadable()) {
        err(QStringLiteral("kestrava-cli %1: the database %2 cannot be read by this user")
                .arg(ctx.command, shown));
        return kExitFailed;
    }
    // Left unconfigured, the store refuses to open the file if the command ever asked it to.
    if (use == DatabaseUse::Unopened || use == DatabaseUse::Replaces) return std::nullopt;
    DatabaseHelper::configureInstance(ctx.dbPath);
    // Figures from a damaged file could be wrong without any read failing.
    if (use == DatabaseUse::Checked) {
        if (const auto problem = DatabaseHelper::instance().checkIntegrity()) {
            err(*problem);
            return kExitFailed;
        }
    }
    return std::nullopt;
}

int run(const QStringList& arguments) {
    QStringList args = arguments;
    Context ctx;
    while (!args.isEmpty() && args.first().startsWith(u'-')) {
        const QString option = args.takeFirst();
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            help();
            return kExitOk;
        }
        if (option == QLatin1String("--version")) {
            out(QStringLiteral("kestrava-cli %1").arg(QLatin1String(build::kVersion)));
            return kExitOk;
        }
        if (option == QLatin1String("--db") && !args.isEmpty()) {
            ctx.dbPath = args.takeFirst();
            continue;
        }
        err(option == QLatin1String("--db")
                ? QStringLiteral("kestrava-cli: --db needs a path")
                : QStringLiteral("kestrava-cli: unknown option '%1'").arg(option));
        shortUsage();
        return kExitUsage;
    }
    if (args.isEmpty()) {
        shortUsage();
        return kExitUsage;
    }
    const std::string name = args.takeFirst().toStdString();
    const auto it = registry().find(name);
    if (it == registry().end()) {
        err(QStringLiteral("kestrava-cli: unknown command '%1'").arg(QString::fromStdString(name)));
        shortUsage();
        return kExitUsage;
    }
    const Entry& entry = it->second;
    if (args.contains(QLatin1String("--help")) || args.contains(QLatin1String("-h"))) {
        commandHelp(entry);
        return kExitOk;
    }
    if (!argumentsFit(name, entry, args)) {
        commandUsage(entry);
        return kExitUsage;
    }
    if (ctx.dbPath.isEmpty())
        ctx.dbPath = QDir(platform().folders->appDataDir()).filePath(kDatabaseFileName);
    ctx.command = QString::fromStdString(name);
    ctx.args = args;
    try {
        if (const auto refused = prepareDatabase(entry.use, ctx)) return *refused;
        if (const auto twice = repeatedOption(entry, ctx.args))
            return ctx.usageError(QStringLiteral("unexpected argument '%1'").arg(*twice));
        return entry.run(ctx);
    } catch (const std::exception& e) {
        err(QStringLiteral("kestrava-cli: %1").arg(QString::fromUtf8(e.what())));
        return kExitFailed;
    }
}

}  // namespace

Registration::Registration(const char* name, const char* usageText, Run run, DatabaseUse use,
                           const char* details) {
    registry()[name] = Entry{parseUsage(QString::fromUtf8(usageText)), run, use, details};
}

}  // namespace kestrava::cli

int main(int argc, char** argv) {
    using namespace kestrava;
    // CSV and exports go out byte for byte, never with a line end doubled.
    native::setBinaryStandardOutput();
    // The report commands lay text out, which needs fonts; no window is ever shown.
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
#ifndef Q_OS_WIN
    // A reader that stops early (`export | head`) must not kill the run silently: the failed
    // write is then reported like any other, and the exit code says the output is incomplete.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kestrava");
    QCoreApplication::setApplicationName("kestrava");
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::kVersion));

    Platform p;
    p.clock = std::make_shared<SystemClock>();
    p.folders = std::make_shared<StandardFolders>();
    p.preferences = std::make_shared<SettingsStore>();
    setPlatform(p);

    int code = cli::run(app.arguments().mid(1));
    // A command that failed has said why (a closed pipe among the rest): once is enough.
    if (const auto problem = cli::finishOutput(); problem && code == cli::kExitOk) {
        cli::err(QStringLiteral("kestrava-cli: the output could not be written: %1").arg(*problem));
        code = cli::kExitFailed;
    }
    return code;
}
