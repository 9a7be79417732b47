#include "app/services/printing/receipt_printer.h"

#include "app/platform/native/native_printer.h"
#include "app/platform/platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QPromise>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QThreadPool>
#include <QUrl>

#include <algorithm>
#include <memory>

#if !defined(Q_OS_WIN)
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <QProcess>
#include <cerrno>
#include <cstring>
#endif

namespace kestrava {

namespace {

const QString kTcpPrefix = QStringLiteral("tcp://");
const QString kDevicePrefix = QStringLiteral("device:");
const QString kQueuePrefix = QStringLiteral("queue:");

// What a print queue's name may hold (and never a leading "-", which a tool reads as an option).
bool validQueueName(const QString& name) {
    // The first character excludes space and hyphen, the rest may hold them, and the name is at
    // most 127 characters. "Front Till" passes; "-x" and " x" do not.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.@][A-Za-z0-9_.@ -]{0,126}$"));
    return re.match(name).hasMatch();
}

// Never negative, so the result can be passed straight to a wait: 400 ms elapsed against a 300 ms
// limit gives 0.
int remaining(const QElapsedTimer& clock, int limitMs) {
    return std::max(0, limitMs - static_cast<int>(clock.elapsed()));
}

QString seconds(int ms) {
    // Rounds up to whole seconds: 1500 ms reads "2 seconds" and 1000 ms reads "1 second".
    const int s = (ms + 999) / 1000;
    return s == 1 ? QStringLiteral("1 second") : QStringLiteral("%1 seconds").arg(s);
}

PrinterResult failed(const QString& why) {
    PrinterResult r;
    r.error = why;
    return r;
}

const QString kNoAnswer = QStringLiteral(
    "The printer did not answer within %1. Is it switched on, with paper in and its cover shut?");

// The job's outcome once it reached the printer: what the status answer says, or its absence.
PrinterResult afterJob(StatusCheck check, bool asked, const QByteArray& answer,
                       const PrinterLimits& limits) {
    // Reaching this point means the bytes were delivered, so ok starts true. asked and the decoded
    // status are passed on to the caller.
    PrinterResult r{true, {}, asked, readPrinterStatus(answer)};
    // A status reporting paper out or cover open turns the result into a failure carrying that
    // problem. A missing or unreadable answer fails only under StatusCheck::Required; under any
    // other check the job still counts as printed.
    if (r.status && r.status->stopped()) {
        r.ok = false;
        r.error = r.status->problem();
    } else if (!r.status && check == StatusCheck::Required) {
        r.ok = false;
        r.error = kNoAnswer.arg(seconds(limits.statusMs));
    }
    return r;
}

// Connects within connectMs. One writeMs clock then covers sending, waiting for the printer to
// acknowledge, and closing, while the status exchange has its own statusMs clock.
PrinterResult sendTcp(const PrinterTarget& t, const QByteArray& job, const PrinterLimits& limits,
                      StatusCheck check) {
    const QString where = t.describe();
    QTcpSocket socket;
    socket.connectToHost(t.host, static_cast<quint16>(t.port));
    if (!socket.waitForConnected(limits.connectMs)) {
        // Each connection error maps to a message naming the likely cause; any other error shows
        // Qt's own text.
        switch (socket.error()) {
            case QAbstractSocket::ConnectionRefusedError:
                return failed(QStringLiteral("%1 refused the connection. Is it switched on, and "
                                             "is the port right?")
                                  .arg(where));
            case QAbstractSocket::HostNotFoundError:
                return failed(QStringLiteral("No printer is known by the name %1. Check the "
                                             "printer's address in Settings.")
                                  .arg(t.host));
            case QAbstractSocket::SocketTimeoutError:
                return failed(QStringLiteral("%1 did not answer within %2. Is it switched on "
                                             "and on the same network?")
                                  .arg(where, seconds(limits.connectMs)));
            default:
                return failed(
                    QStringLiteral("Could not reach %1: %2").arg(where, socket.errorString()));
        }
    }
    QElapsedTimer clock;
    clock.start();
    const auto notTaken = [&] {
        socket.abort();
        return failed(QStringLiteral("%1 took the connection but not the receipt within %2. "
                                     "It may be busy, out of paper or its cover open.")
                          .arg(where, seconds(limits.writeMs)));
    };
    const auto closed = [&] {
        return failed(
            QStringLiteral("%1 closed the connection: %2").arg(where, socket.errorString()));
    };
    // A short write means the socket could not queue the whole job.
    if (socket.write(job) != job.size()) return closed();
    // Queued bytes are handed to the system. A timeout on a live connection means the printer is
    // not reading, while a dropped connection is reported as closed.
    while (socket.bytesToWrite() > 0) {
        const int left = remaining(clock, limits.writeMs);
        if (left == 0 || !socket.waitForBytesWritten(left)) {
            if (socket.state() != QAbstractSocket::ConnectedState) return closed();
            return notTaken();
        }
    }
    // Handed to the system is not taken by the printer: a printer that never reads leaves the
    // job in the buffers here, and closing would drop it without a word.
    for (;;) {
        if (socket.state() != QAbstractSocket::ConnectedState) return closed();
        // Checks every 5 ms until no unacknowledged bytes remain. A zero or negative count ends
        // the wait at once, so where the count is unavailable the wait ends immediately.
        const std::int64_t waiting = native::unacknowledgedBytes(socket.socketDescriptor());
        if (waiting <= 0) break;  // all taken, or the system cannot tell
        if (remaining(clock, limits.writeMs) == 0) return notTaken();
        QThread::msleep(5);
    }
    QByteArray answer;
    const bool ask = check != StatusCheck::None;
    if (ask) {
        socket.readAll();  // nothing the printer sent before the request is its answer
        socket.write(printerStatusRequest());
        QElapsedTimer waited;
        waited.start();
        // Reads until both answer bytes are in, the connection drops, or statusMs runs out. The
        // request is flushed before any read is awaited, and each read asks only for the bytes
        // still missing.
        while (answer.size() < kPrinterStatusAnswerBytes &&
               socket.state() == QAbstractSocket::ConnectedState) {
            const int left = remaining(waited, limits.statusMs);
            if (left == 0) break;
            if (socket.bytesToWrite() > 0)
                socket.waitForBytesWritten(left);
            else if (socket.waitForReadyRead(left))
                answer += socket.read(kPrinterStatusAnswerBytes - answer.size());
        }
    }
    // The wait for the close is capped at one second and at whatever is left of writeMs.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(std::min(remaining(clock, limits.writeMs), 1000));
    return afterJob(check, ask, answer, limits);
}

#if defined(Q_OS_WIN)

PrinterResult sendDevice(const PrinterTarget& t, const QByteArray& job, const PrinterLimits&,
                         StatusCheck) {
    // Opened unbuffered and only if the path exists, so a wrong path fails instead of creating a
    // file. No status is asked here, and a full write counts as printed.
    QFile device(t.path);
    if (!device.open(QIODevice::WriteOnly | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return failed(QStringLiteral("No printer at %1 (%2). Is it plugged in and switched on?")
                          .arg(t.path, device.errorString()));
    if (device.write(job) != job.size())
        return failed(QStringLiteral("The printer at %1 stopped taking the receipt: %2")
                          .arg(t.path, device.errorString()));
    return PrinterResult{true, {}, false, std::nullopt};
}

// The spooler with the RAW data type: the bytes pass the driver untouched.
PrinterResult sendQueue(const PrinterTarget& t, const QByteArray& job, const PrinterLimits&,
                        StatusCheck) {
    // The job is passed as a byte view without conversion, and the spooler shows the job's name as
    // "Receipt".
    const native::SpoolResult r = native::sendRawToQueue(
        t.queue.toStdWString(), std::string_view(job.constData(), static_cast<size_t>(job.size())),
        L"Receipt");
    // Only Sent counts as printed. An unknown queue gets its own message, and every other outcome
    // reports the system error number.
    switch (r.outcome) {
        case native::SpoolResult::Outcome::Sent:
            return PrinterResult{true, {}, false, std::nullopt};
        case native::SpoolResult::Outcome::NoSuchQueue:
            return failed(QStringLiteral("There is no printer called \"%1\" in Windows' printers.")
                              .arg(t.queue));
        default:
            return failed(QStringLiteral("Windows could not send the receipt to \"%1\" (error %2).")
                              .arg(t.queue)
                              .arg(r.systemError));
    }
}

#else

// Turns an errno from open or write into a sentence; unlisted codes fall back to the system's own
// text.
QString deviceError(const QString& path, int error) {
    switch (error) {
        case ENOENT:
            return QStringLiteral("No printer at %1. Is it plugged in and switched on?").arg(path);
        case EACCES:
        case EPERM:
            return QStringLiteral(
                       "This user may not use the printer at %1. Add the user to the "
                       "\"lp\" group and sign in again.")
                .arg(path);
        case ENODEV:
        case ENXIO:
            return QStringLiteral(
                       "The printer at %1 is not connected. Is it plugged in and "
                       "switched on?")
                .arg(path);
        case EBUSY:
            return QStringLiteral("The printer at %1 is in use by another program.").arg(path);
        case EISDIR:
            return QStringLiteral("%1 is a folder, not a printer.").arg(path);
        case EIO:
        case ENOSPC:
            return QStringLiteral(
                       "The printer at %1 stopped. It may be out of paper or its "
                       "cover open.")
                .arg(path);
        default:
            return QStringLiteral("The printer at %1 cannot be used: %2")
                .arg(path, QString::fromLocal8Bit(strerror(error)));
    }
}

// Writes all of `bytes` to the non-blocking `fd` before the limit; the error in words when not.
std::optional<QString> writeAll(int fd, const QByteArray& bytes, const QString& path,
                                const QElapsedTimer& clock, int limitMs) {
    // Loops until every byte is written: a partial write advances, EINTR retries, EAGAIN waits in
    // poll for room, and any other error ends with deviceError.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return deviceError(path, errno);
        pollfd p{fd, POLLOUT, 0};
        const int left = remaining(clock, limitMs);
        // When no time is left, poll is not called and the result counts as a timeout.
        const int ready = left > 0 ? ::poll(&p, 1, left) : 0;
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0)
            return QStringLiteral(
                       "The printer at %1 did not take the receipt within %2. "
                       "It may be busy, out of paper or its cover open.")
                .arg(path, seconds(limitMs));
        // An error or hang-up on the descriptor is reported like EIO, with the printer-stopped
        // message.
        if (p.revents & (POLLERR | POLLHUP)) return deviceError(path, EIO);
    }
    return std::nullopt;
}

// Up to `size` bytes the device sends back before the limit; fewer when it ends or stays quiet.
QByteArray readAnswer(int fd, qsizetype size, int limitMs) {
    // Reads at most 8 bytes per call and never more than are still wanted. With a limit of 0 it
    // returns only what is already waiting, which the draining call in sendDevice relies on.
    QByteArray answer;
    QElapsedTimer clock;
    clock.start();
    while (answer.size() < size) {
        char buffer[8];
        const ssize_t n = ::read(
            fd, buffer, std::min<size_t>(sizeof buffer, static_cast<size_t>(size - answer.size())));
        if (n > 0) {
            answer.append(buffer, n);
            continue;
        }
        if (n == 0) break;  // the end: a device that sends nothing back
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;
        pollfd p{fd, POLLIN, 0};
        const int left = remaining(clock, limitMs);
        const int ready = left > 0 ? ::poll(&p, 1, left) : 0;
        if (ready < 0 && errno == EINTR) continue;
        // A timeout, or an error, hang-up or invalid descriptor, ends the read with whatever has
        // arrived.
        if (ready <= 0 || (p.revents & (POLLERR | POLLHUP | POLLNVAL))) break;
    }
    return answer;
}

// Non-blocking, so that a printer which stops taking bytes ends the job at the time limit
// instead of holding a thread for ever. Opened for reading too when the status is to be asked
// (a USB printer answers on the same device).
PrinterResult sendDevice(const PrinterTarget& t, const QByteArray& job, const PrinterLimits& limits,
                         StatusCheck check) {
    const QByteArray path = QFile::encodeName(t.path);
    // O_NOCTTY stops a serial device becoming the controlling terminal, and O_CLOEXEC keeps the
    // descriptor out of child processes such as lp.
    constexpr int kFlags = O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // If the read-write open fails, a write-only open is tried and no answer is read.
    bool readable = check != StatusCheck::None;
    int fd = readable ? ::open(path.constData(), O_RDWR | kFlags) : -1;
    if (fd < 0) {
        readable = false;
        fd = ::open(path.constData(), O_WRONLY | kFlags);
    }
    if (fd < 0) return failed(deviceError(t.path, errno));
    // Closes the descriptor on every return below.
    const auto closeFd = std::unique_ptr<int, void (*)(int*)>(new int(fd), [](int* f) {
        ::close(*f);
        delete f;
    });
    QElapsedTimer clock;
    clock.start();
    // The write limit starts only after the open has succeeded.
    if (const auto error = writeAll(fd, job, t.path, clock, limits.writeMs)) return failed(*error);
    QByteArray answer;
    if (readable) {
        readAnswer(fd, 64, 0);  // whatever the printer sent before is no answer to this request
        QElapsedTimer asked;
        asked.start();
        // The status request gets its own statusMs clock; if it cannot be written, answer stays
        // empty.
        if (!writeAll(fd, printerStatusRequest(), t.path, asked, limits.statusMs))
            answer = readAnswer(fd, kPrinterStatusAnswerBytes, limits.statusMs);
    }
    return afterJob(check, check != StatusCheck::None, answer, limits);
}

// CUPS's lp with the raw option: the bytes reach the printer as they are. The job goes in on
// standard input; the queue's name is one argument, never part of a shell command.
PrinterResult sendQueue(const PrinterTarget& t, const QByteArray& job, const PrinterLimits& limits,
                        StatusCheck) {
    // lp reads the job from standard input, and -s keeps it quiet so only errors reach standard
    // error.
    QProcess lp;
    lp.start(QStringLiteral("lp"), {QStringLiteral("-d"), t.queue, QStringLiteral("-o"),
                                    QStringLiteral("raw"), QStringLiteral("-s")});
    // Failing to start within connectMs is reported as lp being absent.
    if (!lp.waitForStarted(limits.connectMs))
        return failed(
            QStringLiteral("Printing to a system queue needs the \"lp\" command "
                           "(Debian package cups-client)."));
    QElapsedTimer clock;
    clock.start();
    lp.write(job);
    // Closing the write channel ends lp's input, so it can submit the job and exit.
    lp.closeWriteChannel();
    // The wait gets at least 1 ms even when writeMs is already spent. On timeout lp is killed and
    // reaped for up to a second.
    if (!lp.waitForFinished(std::max(1, remaining(clock, limits.writeMs)))) {
        lp.kill();
        lp.waitForFinished(1000);
        return failed(QStringLiteral("The system queue \"%1\" did not take the receipt within %2.")
                          .arg(t.queue, seconds(limits.writeMs)));
    }
    // A crash or a non-zero exit fails with lp's standard error text, or with its exit code when
    // that text is empty.
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0) {
        QString why = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
        if (why.isEmpty()) why = QStringLiteral("lp ended with code %1").arg(lp.exitCode());
        return failed(
            QStringLiteral("The system queue \"%1\" refused the receipt: %2").arg(t.queue, why));
    }
    return PrinterResult{true, {}, false, std::nullopt};  // a queue has no way back
}

#endif

// A single thread, created on first use, that never expires and is never deleted, so print jobs
// run one after another and never at the same time.
QThreadPool& printerThread() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

}  // namespace

std::optional<PrinterTarget> PrinterTarget::parse(const QString& raw) {
    const QString text = raw.trimmed();
    PrinterTarget t;
    if (text.startsWith(kTcpPrefix, Qt::CaseInsensitive)) {
        const QUrl url(text, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() || !url.path().isEmpty() ||
            !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
            return std::nullopt;
        t.kind = Kind::Network;
        t.host = url.host();
        t.port = url.port(kDefaultPort);
        if (t.port < 1 || t.port > 65535) return std::nullopt;
        return t;
    }
    if (text.startsWith(kDevicePrefix)) {
        t.kind = Kind::Device;
        t.path = text.mid(kDevicePrefix.size());
#if defined(Q_OS_WIN)
        if (t.path.isEmpty()) return std::nullopt;
#else
        if (!QDir::isAbsolutePath(t.path)) return std::nullopt;
#endif
        return t;
    }
    if (text.startsWith(kQueuePrefix)) {
        t.kind = Kind::Queue;
        t.queue = text.mid(kQueuePrefix.size());
        if (!validQueueName(t.queue)) return std::nullopt;
        return t;
    }
    return std::nullopt;
}

QString PrinterTarget::text() const {
    switch (kind) {
        case Kind::Network: {
            const QString h =
                host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
            return kTcpPrefix + h + QLatin1Char(':') + QString::number(port);
        }
        case Kind::Device:
            return kDevicePrefix + path;
        case Kind::Queue:
            return kQueuePrefix + queue;
    }
    return {};
}

QString PrinterTarget::describe() const {
    switch (kind) {
        case Kind::Network:
            return QStringLiteral("The printer at %1:%2").arg(host).arg(port);
        case Kind::Device:
            return QStringLiteral("The printer at %1").arg(path);
        case Kind::Queue:
            return QStringLiteral("The system queue \"%1\"").arg(queue);
    }
    return {};
}

PrinterSettings PrinterSettings::load(const KeyValueStore& store) {
    PrinterSettings s;
    // Printing is direct only when the stored kind is exactly "escpos"; any other or missing value
    // means the system route.
    s.direct = store.value(QString::fromLatin1(kKindKey)).toString() == QLatin1String("escpos");
    s.target = store.value(QString::fromLatin1(kTargetKey)).toString();
    // An unset drawer key means the drawer opens on cash sales.
    const QVariant drawer = store.value(QString::fromLatin1(kDrawerKey));
    // QSettings hands back "true"/"false" text from its file; QVariant reads both forms.
    s.drawerOnCashSale = !drawer.isValid() || drawer.toBool();
    s.statusTarget = store.value(QString::fromLatin1(kStatusTargetKey)).toString();
    s.answersStatus = store.value(QString::fromLatin1(kAnswersStatusKey)).toBool();
    return s;
}

PrinterSettings PrinterSettings::current() {
    const auto& store = platform().preferences;
    return store ? load(*store) : PrinterSettings{};
}

// Writes the kind and the drawer choice and removes an empty target; the status keys are left to
// recordStatusAnswer.
void PrinterSettings::save(KeyValueStore& store) const {
    store.setValue(QString::fromLatin1(kKindKey),
                   direct ? QStringLiteral("escpos") : QStringLiteral("system"));
    if (target.isEmpty())
        store.remove(QString::fromLatin1(kTargetKey));
    else
        store.setValue(QString::fromLatin1(kTargetKey), target);
    store.setValue(QString::fromLatin1(kDrawerKey), drawerOnCashSale);
}

void PrinterSettings::recordStatusAnswer(KeyValueStore& store, const PrinterTarget& target,
                                         bool answered) {
    // The target is stored in its normalised text, so a later comparison ignores differences such
    // as a default port left out.
    store.setValue(QString::fromLatin1(kStatusTargetKey), target.text());
    store.setValue(QString::fromLatin1(kAnswersStatusKey), answered);
}

std::optional<PrinterTarget> PrinterSettings::directTarget() const {
    if (!direct) return std::nullopt;
    return PrinterTarget::parse(target);
}

// Known only when a direct target is set and it is the target that was tested, compared by
// normalised text. After a switch to another printer the answer is unknown again.
std::optional<bool> PrinterSettings::answersStatusRequests() const {
    const auto here = directTarget();
    const auto tested = PrinterTarget::parse(statusTarget);
    if (!here || !tested || tested->text() != here->text()) return std::nullopt;
    return answersStatus;
}

PrinterLimits PrinterLimits::load(const KeyValueStore& store) {
    PrinterLimits limits;
    // Accepts whole milliseconds from 1 to 120000. A missing, non-numeric or out-of-range value
    // such as "0" keeps the built-in default for that limit.
    const auto read = [&store](const char* key, int& into) {
        bool ok = false;
        const qlonglong ms = store.value(QString::fromLatin1(key)).toLongLong(&ok);
        if (ok && ms >= 1 && ms <= 120'000) into = static_cast<int>(ms);
    };
    read(kConnectKey, limits.connectMs);
    read(kWriteKey, limits.writeMs);
    read(kStatusKey, limits.statusMs);
    return limits;
}

PrinterLimits PrinterLimits::current() {
    const auto& store = platform().preferences;
    return store ? load(*store) : PrinterLimits{};
}

PrinterResult sendToPrinter(const PrinterTarget& target, const QByteArray& job,
                            const PrinterLimits& limits, StatusCheck check) {
    switch (target.kind) {
        case PrinterTarget::Kind::Network:
            return sendTcp(target, job, limits, check);
        case PrinterTarget::Kind::Device:
            return sendDevice(target, job, limits, check);
        case PrinterTarget::Kind::Queue:
            return sendQueue(target, job, limits, check);
    }
    // Reached only with a kind value outside the three cases.
    return failed(QStringLiteral("Unknown printer"));
}

QFuture<PrinterResult> sendToPrinterAsync(const PrinterTarget& target, const QByteArray& job,
                                          const PrinterLimits& limits, StatusCheck check) {
    // The promise is shared with the task so it outlives this function. It is started before the
    // job is queued, so the future reports the job as started at once.
    auto promise = std::make_shared<QPromise<PrinterResult>>();
    QFuture<PrinterResult> future = promise->future();
    promise->start();
    // target, job and limits are captured by value, so the caller's copies may go away while the
    // job waits its turn.
    printerThread().start([promise, target, job, limits, check] {
        PrinterResult result;
        // An exception becomes a failed result, so the future always receives exactly one result
        // and finishes.
        try {
            result = sendToPrinter(target, job, limits, check);
        } catch (const std::exception& e) {
            result = failed(QString::fromUtf8(e.what()));
        }
        promise->addResult(result);
        promise->finish();
    });
    return future;
}

}  // namespace kestrava
