// Jobs reaching a direct receipt printer: a listener on this machine stands in for a network
// printer, a plain file for a USB printer device.
#include "app/services/printing/receipt_printer.h"
#include "app/platform/platform.h"
#include "fake_printer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFutureWatcher>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kestrava;
using kestrava::testing::FakeNetworkPrinter;

namespace {

// Runs the event loop until `done` or the deadline.
template <typename F>
bool waitUntil(F done, int ms) {
    // Polls in 20 ms event-loop slices so queued socket and future signals get delivered; done()
    // is asked one last time, so a condition met on the final pass still counts.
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

// Named in test lists by the case, not by its bytes.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class PrinterTargetText : public ::testing::TestWithParam<TargetCase> {};

// Every text that parses must print back through text() to a form that parses to the same text, so
// a saved target reads the same after reload.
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

// With no port the target uses 9100.
TEST(PrinterTargetText, NetworkTargetWithoutPortUsesTheRawPrintingPort) {
    const auto t = PrinterTarget::parse("tcp://printer.local");
    ASSERT_TRUE(t);
    EXPECT_EQ(t->port, 9100);
    EXPECT_EQ(t->host, "printer.local");
}

// drawerOnCashSale defaults to true, but opensDrawerOnCashSale also needs a direct printer, so
// with nothing stored it is false.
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

// Network target on the loopback address at port, built directly without parsing.
PrinterTarget tcpTarget(quint16 port) {
    PrinterTarget t;
    t.kind = PrinterTarget::Kind::Network;
    t.host = "127.0.0.1";
    t.port = port;
    return t;
}

// An 8-byte start plus 100,000 bytes goes through the async call; the listener must get every byte
// on exactly one connection, which the sender then closes, and the result must be ok.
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

// The listener is destroyed at the end of the block, so nothing listens on its port and the
// connection is refused; the error names host:port and the refusal.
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
    // Raw socket that listens but never accepts or reads, with a 4096-byte receive buffer, so an 8
    // MiB job cannot all be taken and the write stalls.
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
    // Short limits keep the failure inside the 4 second bound; the call must return in under 200
    // ms with the future still running, and the message gives the limit as 1 second.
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

// The file exists beforehand as a device node would; both jobs land in it in call order with
// nothing between them.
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

// The device file must already exist: a missing path gives the error shown, and sending creates no
// file there.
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

// The limits are preferences: a slow network can be given more time, and tests use short ones.
TEST(PrinterLimitsStore, StoredLimitsAreUsedWithinSaneBounds) {
    MemoryStore prefs;
    PrinterLimits l = PrinterLimits::load(prefs);
    EXPECT_EQ(l.connectMs, 3000);
    EXPECT_EQ(l.writeMs, 5000);
    EXPECT_EQ(l.statusMs, 2000);
    prefs.setValue("receipt_printer_connect_ms", "250");  // as a script writes it
    prefs.setValue("receipt_printer_write_ms", 0);
    prefs.setValue("receipt_printer_status_ms", "soon");
    l = PrinterLimits::load(prefs);
    EXPECT_EQ(l.connectMs, 250);
    EXPECT_EQ(l.writeMs, 5000);
    EXPECT_EQ(l.statusMs, 2000);
    prefs.setValue("receipt_printer_write_ms", 10'000'000);
    EXPECT_EQ(PrinterLimits::load(prefs).writeMs, 5000);
}

// What a test print found holds for the printer it went to, not for the next one chosen.
TEST(PrinterSettingsStore, AStatusAnswerBelongsToThePrinterThatGaveIt) {
    MemoryStore prefs;
    prefs.setValue("receipt_printer_kind", "escpos");
    prefs.setValue("receipt_printer_target", "tcp://10.0.0.9:9100");
    EXPECT_FALSE(PrinterSettings::load(prefs).answersStatusRequests().has_value());
    PrinterSettings::recordStatusAnswer(prefs, *PrinterTarget::parse("tcp://10.0.0.9"), true);
    EXPECT_EQ(PrinterSettings::load(prefs).answersStatusRequests(), std::optional<bool>(true));
    PrinterSettings s = PrinterSettings::load(prefs);
    s.target = "tcp://10.0.0.10:9100";
    s.save(prefs);
    EXPECT_FALSE(PrinterSettings::load(prefs).answersStatusRequests().has_value());
    PrinterSettings::recordStatusAnswer(prefs, *PrinterTarget::parse(s.target), false);
    EXPECT_EQ(PrinterSettings::load(prefs).answersStatusRequests(), std::optional<bool>(false));
    prefs.setValue("receipt_printer_kind", "system");
    EXPECT_FALSE(PrinterSettings::load(prefs).answersStatusRequests().has_value());
}

// Short limits shared by the status cases below and the device test at the end.
constexpr PrinterLimits kShort{2000, 2000, 400};

// A printer that accepts the connection and never reads: the system here takes the whole job
// at once (its buffer grows to megabytes), so having handed it over says nothing. It fails at
// the write limit all the same.
TEST(NetworkPrinter, AJobTheSystemTookButThePrinterNeverReadFails) {
    // A 216 KiB job goes to a fake printer that never reads; the send must fail within 3 seconds
    // with a message naming a taken connection but an unread receipt.
    FakeNetworkPrinter printer(FakeNetworkPrinter::Mode::NeverReads);
    const QByteArray job(216 * 1024, 'x');
    QElapsedTimer clock;
    clock.start();
    const PrinterResult r =
        sendToPrinter(tcpTarget(printer.port()), job, PrinterLimits{2000, 600, 400});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("took the connection but not the receipt within 1 second"))
        << r.error.toStdString();
    EXPECT_LT(clock.elapsed(), 3000);
}

struct StatusCase {
    const char* name;
    std::optional<std::pair<unsigned char, unsigned char>> answer;  // none: the printer is quiet
    // None asks nothing, Probe accepts silence and Required fails on it, as the cases below show.
    StatusCheck check;
    bool ok;
    const char* error;  // the start of it
    // Whether the result carries a status at all; paperLow counts only when it does.
    bool answered;
    bool paperLow;
};

// Named in test lists by the case, not by its bytes.
void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }

class PrinterStatusAfterJob : public ::testing::TestWithParam<StatusCase> {};

// The fake printer either answers with the case's byte pair or stays silent; a 20,010-byte job is
// sent with kShort and the case's check.
TEST_P(PrinterStatusAfterJob, TheAnswerDecidesWhatBecameOfTheJob) {
    const StatusCase& c = GetParam();
    FakeNetworkPrinter printer;
    if (c.answer)
        printer.answer(c.answer->first, c.answer->second);
    else
        printer.stayQuiet();
    const QByteArray job = QByteArray("\x1b@receipt\n") + QByteArray(20'000, 'x');
    const PrinterResult r = sendToPrinter(tcpTarget(printer.port()), job, kShort, c.check);
    EXPECT_EQ(r.ok, c.ok) << r.error.toStdString();
    EXPECT_EQ(r.error.left(static_cast<qsizetype>(strlen(c.error))), QString::fromUtf8(c.error))
        << r.error.toStdString();
    EXPECT_EQ(r.status.has_value(), c.answered);
    EXPECT_EQ(r.status && r.status->paperLow, c.paperLow);
    // The whole job first, then the request when one was made, and nothing else.
    const QByteArray request("\x10\x04\x02\x10\x04\x04", 6);
    const QByteArray expected = c.check == StatusCheck::None ? job : job + request;
    // Waits for the expected byte count, then compares exactly, so missing, reordered or altered
    // bytes fail the check.
    waitUntil([&] { return printer.received().size() >= expected.size(); }, 5000);
    EXPECT_EQ(printer.received(), expected);
}

// Paper low still succeeds, while paper out or an open cover fail with their message; a pair not
// read as a status counts as no answer; silence fails only under Required; None sends no request
// and ignores the programmed answer.
INSTANTIATE_TEST_SUITE_P(
    Answers, PrinterStatusAfterJob,
    ::testing::Values(
        StatusCase{"healthy", std::make_pair(0x12, 0x12), StatusCheck::Required, true, "", true,
                   false},
        StatusCase{"paper_low", std::make_pair(0x12, 0x1E), StatusCheck::Required, true, "", true,
                   true},
        StatusCase{"paper_out_stops_printing", std::make_pair(0x32, 0x72), StatusCheck::Required,
                   false, "The printer is out of paper.", true, false},
        StatusCase{"paper_sensor_says_out", std::make_pair(0x12, 0x72), StatusCheck::Probe, false,
                   "The printer is out of paper.", true, false},
        StatusCase{"cover_open", std::make_pair(0x16, 0x12), StatusCheck::Required, false,
                   "The printer's cover is open.", true, false},
        StatusCase{"both", std::make_pair(0x36, 0x72), StatusCheck::Required, false,
                   "The printer is out of paper and its cover is open.", true, false},
        StatusCase{"not_a_status_byte", std::make_pair(0xFF, 0x00), StatusCheck::Required, false,
                   "The printer did not answer within 1 second.", false, false},
        StatusCase{"quiet_when_it_answered_before", std::nullopt, StatusCheck::Required, false,
                   "The printer did not answer within 1 second.", false, false},
        StatusCase{"quiet_at_a_test_print", std::nullopt, StatusCheck::Probe, true, "", false,
                   false},
        StatusCase{"never_asked", std::make_pair(0x16, 0x12), StatusCheck::None, true, "", false,
                   false}),
    [](const auto& info) { return std::string(info.param.name); });

// A USB printer is asked on its device; a device that sends nothing back (here a plain file) is
// one that does not answer.
TEST(DevicePrinter, ADeviceThatSendsNothingBackDoesNotAnswer) {
    QTemporaryDir dir;
    const QString path = dir.filePath("lp0");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    PrinterTarget t;
    t.kind = PrinterTarget::Kind::Device;
    t.path = path;
    PrinterResult r = sendToPrinter(t, "\x1b@one", kShort, StatusCheck::Probe);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_TRUE(r.asked);
    EXPECT_FALSE(r.status);
    r = sendToPrinter(t, "\x1b@two", kShort, StatusCheck::Required);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.startsWith("The printer did not answer")) << r.error.toStdString();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\x1b@one\x10\x04\x02\x10\x04\x04\x1b@two"
                                      "\x10\x04\x02\x10\x04\x04"));
}

}  // namespace
