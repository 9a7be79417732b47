// Standard output and error for every command.
#include "cli/cli.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace kestrava::cli {

namespace {
int firstOutputError = 0;

void put(const QByteArray& bytes) {
    if (bytes.isEmpty()) return;
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) !=
            static_cast<size_t>(bytes.size()) &&
        firstOutputError == 0)
        firstOutputError = errno ? errno : EIO;
}
}  // namespace

void out(const QString& text) {
    put(text.toUtf8() + '\n');
}

void write(const QString& text) {
    put(text.toUtf8());
}

void err(const QString& text) {
    const QByteArray bytes = text.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Flushes and closes standard output: buffered text meets a full disk or a closed pipe only
// here. Answers why it failed, or nothing.
std::optional<QString> finishOutput() {
    if (std::fflush(stdout) != 0 && firstOutputError == 0) firstOutputError = errno ? errno : EIO;
    if (std::ferror(stdout) && firstOutputError == 0) firstOutputError = EIO;
    if (std::fclose(stdout) != 0 && firstOutputError == 0) firstOutputError = errno ? errno : EIO;
    if (firstOutputError == 0) return std::nullopt;
    return QString::fromLocal8Bit(std::strerror(firstOutputError));
}

std::optional<QString> streamOut(const std::function<void(QIODevice&)>& fill) {
    QFile stdOut;
    if (!stdOut.open(stdout, QIODevice::WriteOnly))
        return QStringLiteral("cannot write to standard output");
    try {
        fill(stdOut);
    } catch (const std::runtime_error& e) {
        // A write that failed (a closed pipe, a full disk) is an output failure like any other;
        // anything else is the command's own failure.
        if (stdOut.error() == QFileDevice::NoError && !std::ferror(stdout)) throw;
        if (firstOutputError == 0) firstOutputError = EIO;
        QString why = QString::fromUtf8(e.what());
        if (!why.isEmpty()) why[0] = why[0].toLower();
        return why;
    }
    // A short write leaves Qt's reason unknown; the system's is in errno.
    errno = 0;
    if (stdOut.flush() && std::fflush(stdout) == 0 && !std::ferror(stdout)) return std::nullopt;
    const int why = errno ? errno : EIO;
    if (firstOutputError == 0) firstOutputError = why;
    return QStringLiteral("could not write to standard output: %1")
        .arg(QString::fromLocal8Bit(std::strerror(why)));
}

}  // namespace kestrava::cli
