#pragma once

#include "app/services/sync/sync_service.h"

#include <QPointer>
#include <QWidget>

namespace kestrava {

// The sync prompts as desktop dialogs, over the screen that started the operation. Heavy work
// runs on a worker thread behind the shared "Please wait" dialog (app/ui/guard.h), so the
// window never freezes and takes no input meanwhile. The screen may be gone when a prompt is
// due: the prompts check, and the file is saved all the same.
class DesktopSyncUi final : public SyncUi {
public:
    explicit DesktopSyncUi(QWidget* screen) : screen_(screen) {}

    std::optional<QString> askPassphrase() override;
    std::optional<QByteArray> pickFile() override;
    std::unique_ptr<QIODevice> openPickedFile() override;
    void fileReady(const QString& fileName, const QString& folder) override;
    void keyKeptForThisRunOnly() override;
    void runBusy(const QString& label, const std::function<void()>& work) override;
    void runBusyWithProgress(const QString& label,
                             const std::function<void(const Progress&)>& work) override;

  private:
    QPointer<QWidget> screen_;
};

// "Enter sync passphrase": the text as typed, or none when cancelled.
std::optional<QString> askSyncPassphrase(QWidget* parent);
// "File ready to send", with "Open folder" and "OK".
void showFileReadyDialog(QWidget* parent, const QString& fileName, const QString& folder);

}  // namespace kestrava
