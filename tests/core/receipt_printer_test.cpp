// Jobs reaching a direct receipt printer: a listener on this machine stands in for a network
// printer, a plain file for a USB printer device.
#include "app/services/printing/receipt_printer.h"
#include "app/platform/platform.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kestrava;

namespace {

// Runs the event loop until `done` or the deadline.
template <typename F>
bool waitUntil(F done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct TargetCase {
    const char* name;
    const char* text;
    bool valid;
};

class PrinterTargetText : public ::testing::TestWithParam<TargetCase> {};

TEST_P(PrinterTargetText, ReadsOnlyTheThreeForms) {
    const auto t = PrinterTarget::parse(QString::fromUtf8(GetParam().text));
    EXPECT_EQ(t.has_value(), GetParam().valid);
    if (t) {
        EXPECT_EQ(PrinterTarget::parse(t->text())->text(), t->text());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, PrinterTargetText,
    ::testing::Values(TargetCase{"network", "tcp://192.168.1.50:9100", true},
                      TargetCase{"network_name_without_port", "tcp://printer.local", true},
                      TargetCase{"port_zero", "tcp://192.168.1.50:0", false},
                      TargetCase{"port_too_high", "tcp://192.168.1.50:70000", false},
                      TargetCase{"network_with_path", "tcp://host:9100/x", false},
                      TargetCase{"usb_device", "device:/dev/usb/lp0", true},
                      TargetCase{"relative_device", "device:usb/lp0", false},
                      TargetCase{"queue", "queue:Receipt58", true},
                      TargetCase{"queue_like_an_option", "queue:-o", false},
                      TargetCase{"queue_with_shell_characters", "queue:a;rm -rf ~", false},
                      TargetCase{"other_scheme", "http://192.168.1.50", false},
                      TargetCase{"empty", "", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PrinterTargetText, NetworkTargetWithoutPortUsesTheRawPrintingPort) {
    const auto t = PrinterTarget::parse("tcp://printer.local");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->port, 9100);
    EXPECT_EQ(t->host, "printer.local");
}

TEST(PrinterSettingsStore, AbsentMeansTheSystemPrinterAndTheDrawerOn) {
    MemoryStore prefs;
    PrinterSettings s = PrinterSettings::load(prefs);
    EXPECT_FALSE(s.direct);
    EXPECT_TRUE(s.drawerOnCashSale);
    EXPECT_FALSE(s.opensDrawerOnCashSale());  // no direct printer, no drawer

    // As a script would set them (text values, as the settings file holds them).
    prefs.setValue("receipt_printer_kind", "escpos");
    prefs.setValue("receipt_printer_target", "tcp://10.0.0.9:9100");
    s = PrinterSettings::load(prefs);
    EXPECT_TRUE(s.direct);
    ASSERT_TRUE(s.directTarget());
    EXPECT_EQ(s.directTarget()->host, "10.0.0.9");
    EXPECT_TRUE(s.opensDrawerOnCashSale());
    prefs.setValue("cash_drawer_on_cash_sale", "false");
    EXPECT_FALSE(PrinterSettings::load(prefs).opensDrawerOnCashSale());

    // A target that does not read is no printer.
    prefs.setValue("receipt_printer_target", "tcp://");
    EXPECT_FALSE(PrinterSettings::load(prefs).directTarget());
}

PrinterTarget tcpTarget(quint16 port) {
    PrinterTarget t;
    t.kind = PrinterTarget::Kind::Network;
    t.host = "127.0.0.1";
    t.port = port;
    return t;
}

TEST(NetworkPrinter, GetsTheWholeJobOnItsOwnConnection) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    int connections = 0;
    bool closed = false;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        ++connections;
        QObject::connect(s, &QTcpSocket::readyRead, [&, s] { received += s->readAll(); });
        QObject::connect(s, &QTcpSocket::disconnected, [&, s] {
            received += s->readAll();
            closed = true;
        });
    });
    QByteArray job("\x1b@hello\n", 8);
    job += QByteArray(100'000, 'x');  // more than one write's worth
    const QFuture<PrinterResult> f = sendToPrinterAsync(tcpTarget(server.serverPort()), job);
    ASSERT_TRUE(waitUntil([&] { return f.isFinished() && closed; }, 10'000));
    EXPECT_TRUE(f.result().ok) << f.result().error.toStdString();
    EXPECT_EQ(received, job);
    EXPECT_EQ(connections, 1);
}

TEST(NetworkPrinter, ARefusedConnectionSaysSo) {
    quint16 port = 0;
    {
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        port = gone.serverPort();
    }
    const PrinterResult r = sendToPrinter(tcpTarget(port), "\x1b@");
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("127.0.0.1:" + QString::number(port))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains("refused")) << r.error.toStdString();
}

// A printer that takes the connection and then never reads (busy, out of paper): the job ends
// at the write limit, and the caller is never held meanwhile.
TEST(NetworkPrinter, APrinterThatNeverReadsFailsAtTheTimeLimit) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    const int small = 4096;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);

    const QByteArray job(8 * 1024 * 1024, 'x');
    QElapsedTimer clock;
    clock.start();
    const QFuture<PrinterResult> f =
        sendToPrinterAsync(tcpTarget(ntohs(addr.sin_port)), job, PrinterLimits{1000, 800});
    EXPECT_LT(clock.elapsed(), 200);  // handed over, not waited for
    EXPECT_FALSE(f.isFinished());
    ASSERT_TRUE(waitUntil([&] { return f.isFinished(); }, 10'000));
    EXPECT_LT(clock.elapsed(), 4000);
    EXPECT_FALSE(f.result().ok);
    EXPECT_TRUE(f.result().error.contains("not the receipt within 1 second"))
        << f.result().error.toStdString();
    ::close(fd);
}

TEST(DevicePrinter, JobsAreWrittenToTheDeviceOneAfterAnother) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("lp0");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    PrinterTarget t;
    t.kind = PrinterTarget::Kind::Device;
    t.path = path;
    EXPECT_TRUE(sendToPrinter(t, "\x1b@one").ok);
    EXPECT_TRUE(sendToPrinter(t, "\x1b@two").ok);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\x1b@one\x1b@two"));
}

TEST(DevicePrinter, AMissingDeviceIsReportedAndNotCreated) {
    QTemporaryDir dir;
    PrinterTarget t;
    t.kind = PrinterTarget::Kind::Device;
    t.path = dir.filePath("lp0");
    const PrinterResult r = sendToPrinter(t, "\x1b@");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "No printer at " + t.path + ". Is it plugged in and switched on?");
    EXPECT_FALSE(QFile::exists(t.path));
}

}  // namespace
