#pragma once

#include "app/ui/screen.h"

class QLabel;

namespace kestrava {

// The product's identity, version and fixed information texts. Reads nothing from the store.
class AboutScreen : public Screen {
    Q_OBJECT
public:
    explicit AboutScreen(QWidget* parent = nullptr);

    // Asks for the build's version (once); the answer arrives on the next turn of the event loop.
    void loadData() override;
    const QString& version() const { return version_; }
    QString versionLine() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString version_;
    bool asked_ = false;
    QLabel* versionLabel_;
};

}  // namespace kestrava
