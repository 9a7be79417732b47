// kestrava-cli: the headless front end for owners' scripts.
#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"

#include <QGuiApplication>
#include <QDir>
#include <QTextStream>

#include <exception>
#include <map>
#include <string>

namespace kestrava::cli {

namespace {
struct Entry {
    const char* usage;
    Run run;
};
std::map<std::string, Entry>& registry() {
    static std::map<std::string, Entry> commands;
    return commands;
}

void usage() {
    err("usage: kestrava-cli [--db PATH] COMMAND [ARGS]");
    err("commands:");
    for (const auto& [name, entry] : registry()) err(QStringLiteral("  ") + entry.usage);
}
}  // namespace

Registration::Registration(const char* name, const char* usageText, Run run) {
    registry()[name] = Entry{usageText, run};
}

void out(const QString& text) {
    QTextStream(stdout) << text << '\n';
}

void err(const QString& text) {
    QTextStream(stderr) << text << '\n';
}

std::optional<QString> Context::takeOption(const QString& name) {
    const qsizetype i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size()) return std::nullopt;
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

bool Context::takeFlag(const QString& name) { return args.removeAll(name) > 0; }

}  // namespace kestrava::cli

int main(int argc, char** argv) {
    using namespace kestrava;
    // The report commands lay text out, which needs fonts; no window is ever shown.
#ifndef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QGuiApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kestrava");
    QCoreApplication::setApplicationName("kestrava");

    Platform p;
    p.clock = std::make_shared<SystemClock>();
    p.folders = std::make_shared<StandardFolders>();
    p.preferences = std::make_shared<SettingsStore>();
    setPlatform(p);

    QStringList args = app.arguments().mid(1);
    cli::Context ctx;
    if (args.size() >= 2 && args.first() == "--db") {
        ctx.dbPath = args.at(1);
        args.remove(0, 2);
    }
    if (args.isEmpty()) {
        cli::usage();
        return 2;
    }
    const std::string name = args.takeFirst().toStdString();
    const auto it = cli::registry().find(name);
    if (it == cli::registry().end()) {
        cli::err(QStringLiteral("kestrava-cli: unknown command '%1'").arg(QString::fromStdString(name)));
        cli::usage();
        return 2;
    }
    if (ctx.dbPath.isEmpty())
        ctx.dbPath = QDir(platform().folders->appDataDir()).filePath(kDatabaseFileName);
    ctx.args = args;
    try {
        DatabaseHelper::configureInstance(ctx.dbPath);
        return it->second.run(ctx);
    } catch (const std::exception& e) {
        cli::err(QStringLiteral("kestrava-cli: %1").arg(QString::fromUtf8(e.what())));
        return 1;
    }
}
