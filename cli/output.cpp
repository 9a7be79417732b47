// Standard output and error for every command.
#include "cli/cli.h"

#include <QFile>

#include <cerrno>
#include <cstring>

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
    fill(stdOut);
    if (!stdOut.flush() || std::fflush(stdout) != 0 || std::ferror(stdout))
        return QStringLiteral("could not write to standard output");
    return std::nullopt;
}

}  // namespace kestrava::cli
