#pragma once
// What every group of screenshots shares: the window grabber and a short settle.
#include "app/shell/kestrava_app.h"
#include "app/ui/theme/app_theme.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProcess>
#include <QTextStream>
#include <QTimer>

#include <cstdint>
#include <functional>

namespace shots {

using namespace kestrava;

// Ids of the demo shop's accounts and where its scratch files go, for every group.
struct ShotContext {
    std::int64_t adminId = 0;
    std::int64_t cashierId = 0;
    QString scratch;
};

inline void settle(int ms = 200) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

class Shooter {
public:
    Shooter(KestravaApp& window, QDir out) : window_(window), out_(std::move(out)) {}
    bool shot(const QString& name) {
        settle();
        const QString path = out_.filePath(name + QStringLiteral(".png"));
        const bool ok = window_.grab().save(path);
        QTextStream(ok ? stdout : stderr) << (ok ? "wrote " : "could not write ") << path << '\n';
        ok_ = ok_ && ok;
        return ok;
    }
    bool allOk() const { return ok_; }

    // A dialog as the user sees it: centred over the dimmed window.
    bool shotOver(const QString& name, QWidget& dialog) {
        settle();
        QImage base = window_.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QPixmap top = dialog.grab();
        {
            QPainter p(&base);
            p.fillRect(base.rect(), QColor(0, 0, 0, 150));
            const QPoint at((base.width() - top.width()) / 2, qMax(0, (base.height() - top.height()) / 2));
            p.drawPixmap(at, top);
            // The window frame the desktop would draw, reduced to a thin outline.
            p.setPen(AppTheme::outline());
            p.drawRect(QRect(at - QPoint(1, 1), top.size() + QSize(1, 1)));
        }
        if (top.height() > base.height() || top.width() > base.width())
            QTextStream(stderr) << name << ": dialog " << top.width() << "x" << top.height()
                                << " does not fit the window\n";
        return save(name, base);
    }

    // Runs `open`, which shows a modal dialog and waits for it. While the dialog is up,
    // `prepare` fills it in; then it is shot and rejected. A dialog that is still open after a
    // few seconds is rejected anyway, so a stuck step cannot hang the tool.
    void shotModal(const QString& name, const std::function<void()>& open,
                   const std::function<void(QDialog&)>& prepare = {}) {
        QObject guard;
        bool done = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, &guard, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog || done) return;
            done = true;
            poll.stop();
            QPointer<QDialog> guarded(dialog);
            if (prepare) prepare(*dialog);
            if (guarded) shotOver(name, *guarded);
            if (guarded) guarded->reject();
        });
        QTimer::singleShot(8000, &guard, [] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
        });
        poll.start();
        open();
        if (!done) {
            QTextStream(stderr) << name << ": no dialog appeared\n";
            ok_ = false;
        }
    }

    bool save(const QString& name, const QImage& image) {
        const QString path = out_.filePath(name + QStringLiteral(".png"));
        const bool ok = image.save(path);
        QTextStream(ok ? stdout : stderr) << (ok ? "wrote " : "could not write ") << path << '\n';
        ok_ = ok_ && ok;
        return ok;
    }
    bool saveBytes(const QString& name, const QByteArray& png) {
        QImage image;
        image.loadFromData(png, "PNG");
        return save(name, image);
    }
    // The receipt PDF's page as a picture (needs pdftoppm).
    bool savePdfPage(const QString& name, const QByteArray& pdf, const QString& scratch) {
        const QString pdfPath = QDir(scratch).filePath(name + QStringLiteral(".pdf"));
        QFile file(pdfPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size()) return fail(pdfPath);
        file.close();
        const QString stem = out_.filePath(name);
        const int rc = QProcess::execute(QStringLiteral("pdftoppm"),
                                         {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"),
                                          QStringLiteral("-singlefile"), pdfPath, stem});
        if (rc != 0) return fail(stem + QStringLiteral(".png"));
        QTextStream(stdout) << "wrote " << stem << ".png\n";
        return true;
    }

    QDir out() const { return out_; }

private:
    bool fail(const QString& what) {
        QTextStream(stderr) << "could not write " << what << '\n';
        ok_ = false;
        return false;
    }

    KestravaApp& window_;
    QDir out_;
    bool ok_ = true;
};

// Groups that live in their own files (<area>_shots.cpp).
void shootBackups(Shooter& shooter, KestravaApp& window, const ShotContext& context);
void shootCatalogue(Shooter& shooter, KestravaApp& window, const ShotContext& ctx);
void shootReports(Shooter& shooter, KestravaApp& window, const ShotContext& ctx);
void shootPosSizes(Shooter& shooter, KestravaApp& window, const ShotContext& context);
void shootLedger(Shooter& shooter, KestravaApp& window, const ShotContext& context);
void shootFirstStart(Shooter& shooter, KestravaApp& window, const ShotContext& context);
void shootOwnerSizes(Shooter& shooter, KestravaApp& window, const ShotContext& context);
void shootStocktake(Shooter& shooter, KestravaApp& window, const ShotContext& context);
void shootCashierCashup(Shooter& shooter, KestravaApp& window, const ShotContext& context);
void shootRatesNotSet(Shooter& shooter, KestravaApp& window, const ShotContext& context);
void shootApprovals(Shooter& shooter, KestravaApp& window, const ShotContext& context);
void shootCounterCash(Shooter& shooter, KestravaApp& window, const ShotContext& context);
void shootReturnDialog(Shooter& shooter, KestravaApp& window, const ShotContext& context);

}  // namespace shots
