/*
 * On Windows, keeps each top-level window's title bar dark or light to match the user's app theme,
 * and lets a program started from a terminal write to that console. The theme is read from the
 * registry and set through DwmSetWindowAttribute, which is looked up at run time. One static
 * ThemeFilter receives both native messages (theme and font changes) and toolkit events (a window
 * shown or given a new native handle). installWindowsHooks needs the QApplication to exist
 * already. On other systems both entry points do nothing.
 */
#include "host/windows_host.h"

#ifdef Q_OS_WIN
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QWidget>
#include <QWindow>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdio>
#endif

namespace kestrava::host {

#ifdef Q_OS_WIN
namespace {

constexpr DWORD kDarkModeAttribute = 20;  // DWMWA_USE_IMMERSIVE_DARK_MODE

// The value of AppsUseLightTheme, or -1 when it cannot be read.
int appsUseLightTheme() {
    // Failing to open the key, failing to read the value, or finding a value that is not a DWORD
    // all yield -1.
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER,
                      L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
        return -1;
    DWORD value = 0;
    DWORD size = sizeof(value);
    DWORD type = 0;
    const LONG rc = RegQueryValueExW(key, L"AppsUseLightTheme", nullptr, &type,
                                     reinterpret_cast<LPBYTE>(&value), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_DWORD) return -1;
    return static_cast<int>(value);
}

void applyTitleBar(HWND hwnd) {
    const int light = appsUseLightTheme();
    if (light < 0) return;  // leave the frame as the system draws it
    using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    // Resolved once per process and kept; a null result leaves every frame as the system draws it.
    static const auto set = reinterpret_cast<SetAttribute>(
        reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"dwmapi.dll"), "DwmSetWindowAttribute")));
    if (!set) return;
    // An AppsUseLightTheme value of 0 means dark and gives TRUE; 1 gives FALSE.
    const BOOL dark = light == 0 ? TRUE : FALSE;
    set(hwnd, kDarkModeAttribute, &dark, sizeof(dark));
}

// Covers windows that already exist when the hooks are installed; later ones are caught by
// eventFilter.
void applyToAllWindows() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle()) applyTitleBar(reinterpret_cast<HWND>(w->winId()));
}

class ThemeFilter final : public QAbstractNativeEventFilter, public QObject {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "windows_generic_MSG") return false;
        const MSG* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_DWMCOLORIZATIONCOLORCHANGED ||
            (msg->message == WM_SETTINGCHANGE && msg->lParam &&
             lstrcmpW(reinterpret_cast<LPCWSTR>(msg->lParam), L"ImmersiveColorSet") == 0)) {
            applyTitleBar(msg->hwnd);
        } else if (msg->message == WM_FONTCHANGE) {
            // Setting the same style sheet again makes the toolkit re-resolve fonts after the
            // system change.
            if (qApp) qApp->setStyleSheet(qApp->styleSheet());
        }
        // Always false, so the toolkit still handles every message itself.
        return false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::WinIdChange || event->type() == QEvent::Show) {
            if (auto* w = qobject_cast<QWidget*>(watched); w && w->isWindow() && w->windowHandle())
                applyTitleBar(reinterpret_cast<HWND>(w->winId()));
        }
        return false;
    }
};

}  // namespace

void prepareProcess() {
    // Succeeds only when the parent process has a console; stdout and stderr are then reopened on
    // it.
    if (AttachConsole(ATTACH_PARENT_PROCESS)) {
        FILE* unused = nullptr;
        (void)freopen_s(&unused, "CONOUT$", "w", stdout);
        (void)freopen_s(&unused, "CONOUT$", "w", stderr);
    }
}

void installWindowsHooks(QApplication& app) {
    // Static because both filters are installed by address and must outlive the application's use
    // of them.
    static ThemeFilter filter;
    app.installNativeEventFilter(&filter);
    app.installEventFilter(&filter);
    applyToAllWindows();
}

#else

void prepareProcess() {}
void installWindowsHooks(QApplication&) {}

#endif

}  // namespace kestrava::host
