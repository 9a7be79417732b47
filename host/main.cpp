// kestrava: the desktop program. Owns the process and the window's frame; everything inside
// the window is drawn by the application library.
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/shell/entry.h"
#include "app/ui/desktop/desktop_services.h"
#include "app/ui/desktop/secret_store_desktop.h"
#include "build_config.h"
#include "host/command_line.h"
#include "host/windows_host.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    using namespace kestrava;
    // Taken before the toolkit removes its own options from argv.
    const QStringList arguments = entryArguments(argc, argv);
    host::prepareProcess();
    // Answered before the toolkit starts: no display is needed for them.
    const host::CommandLine commandLine = host::readCommandLine(argc, argv);
    if (commandLine.action != host::CommandLine::Action::Run)
        return host::answerCommandLine(commandLine);

    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Kestrava");
    QCoreApplication::setApplicationName("kestrava");
    QCoreApplication::setApplicationVersion(QString::fromLatin1(build::kVersion));
    // Lets the desktop match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.kestrava.Kestrava"));

    Platform p;
    p.clock = std::make_shared<SystemClock>();
    p.folders = std::make_shared<StandardFolders>();
    p.preferences = std::make_shared<SettingsStore>();
    p.version = QString::fromLatin1(build::kVersion);
    setPlatform(p);
    registerDesktopServices();
    registerDesktopSecretStore();
    host::installWindowsHooks(app);

    const QString dbPath = QDir(platform().folders->appDataDir()).filePath(kDatabaseFileName);
    return runKestrava(app, dbPath, arguments);
}
