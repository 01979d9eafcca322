/*
 * Drives ZvtSocket against a fake terminal over a local TCP connection and moves a fake clock to
 * reach its time-outs. A test gives the terminal a script of replies, starts a call, and compares
 * the outcome with the acknowledgements the terminal counted. exchange() ends with the first
 * answer, while request() and runTransaction() go on to a final frame and collect the messages in
 * between. init() builds a new platform, terminal and log for every test and data row, so nothing
 * carries over.
 */
#include "core/services/payment/zvt/zvt_socket.h"
#include "core/utils/log.h"

#include "fake_printer.h"
#include "fake_zvt_terminal.h"
#include "task_probe.h"
#include "test_platform.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <QCoroTask>
#include "test_main.h"

using namespace vpos;
using namespace vpos::zvt;
using namespace std::chrono_literals;
using test::FakeZvtTerminal;
using test::startTask;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// The terminal's frames that need an acknowledgement, as it sent them.
int commandsIn(const QByteArray& sent)
{
    // A reader of its own starts with an empty buffer. Frames that need no acknowledgement, such
    // as 80 00, add 0.
    ZvtFrameReader reader;
    int n = 0;
    for (const ZvtFrame& f : reader.feed(sent))
        n += f.needsAck() ? 1 : 0;
    return n;
}

}  // namespace

class ZvtSocketTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestPlatform> m_platform;
    std::unique_ptr<FakeZvtTerminal> m_terminal;
    QStringList m_log;

    // The socket's time-outs run on this clock and pass when a test calls advance(). Network
    // traffic takes real time, so tests first wait with QTRY_ macros or qWait() until the exchange
    // has got to the point to be timed.
    platform::FakeClock& clock() { return m_platform->clock(); }

    // Returns once the connection stands. The caller owns the socket; as a local of the test it is
    // destroyed before cleanup() takes down the terminal and the platform.
    std::unique_ptr<ZvtSocket> connectedSocket()
    {
        auto socket = std::make_unique<ZvtSocket>(m_terminal->host(), m_terminal->port());
        test::awaitTask(socket->connect());
        return socket;
    }

    // Waits until the sale has ended, so it suits scripts that finish by themselves. Tests that
    // must move the clock or look at an error use startTask() instead.
    ZvtTransactionResult sale(ZvtSocket& socket, qint64 cents = 1250)
    {
        return test::awaitTask(socket.runTransaction(buildAuthorisationSale(cents)));
    }

private Q_SLOTS:
    void init()
    {
        // The platform comes first because it holds the clock; cleanup() goes in the reverse
        // order.
        m_platform = std::make_unique<test::TestPlatform>();
        m_terminal = std::make_unique<FakeZvtTerminal>();
        QVERIFY(m_terminal->listen());
        m_log.clear();
        setLogSink([this](const QString& line) { m_log << line; });
    }
    void cleanup()
    {
        // The sink writes to m_log through this, so it is removed before anything is taken down.
        setLogSink(nullptr);
        m_terminal.reset();
        m_platform.reset();
    }

    void registrationExchangeGivesTheFirstAnswer()
    {
        auto socket = connectedSocket();
        QVERIFY(m_log.contains(QStringLiteral("[ZvtSocket] Connecting to 127.0.0.1:%1").arg(m_terminal->port())));
        const auto answer = test::awaitTask(socket->exchange(buildRegistration(QStringLiteral("482915"))));
        QVERIFY(answer.has_value());
        QVERIFY(answer->isAck());
        QCOMPARE(m_terminal->commands().first().encode(), hex("060006482915de0978"));
        // The registration's completion comes after the answer: nobody waits
        // for it, yet the terminal gets its acknowledgement.
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        // The 80 00 needs no reply and the completion does, hence one acknowledgement.
        QCOMPARE(m_terminal->acksReceived(), 1);
        QVERIFY(m_terminal->missingAcks().isEmpty());
    }

    void registrationRequestWaitsForTheTerminalsCompletion()
    {
        // The pause of 60 ms puts the completion well after the 80 00, so request() cannot find
        // both in one read and has to keep waiting.
        m_terminal->onRegistration({FakeZvtTerminal::ack(), FakeZvtTerminal::pause(60), FakeZvtTerminal::intermediateStatus(),
                                    FakeZvtTerminal::completion()});
        auto socket = connectedSocket();
        const ZvtRequestResult result = test::awaitTask(socket->request(buildRegistration(QStringLiteral("482915"))));
        QVERIFY(result.answer && result.answer->isAck());
        QVERIFY(result.finalFrame && result.finalFrame->isCompletion());
        // The list holds the 04 ff alone: the acknowledgement goes to answer and the completion to
        // finalFrame.
        QCOMPARE(result.messages.size(), 1);
        // both terminal commands were acknowledged before the request ended
        QCOMPARE(m_terminal->acksReceived(), 2);
        QVERIFY(m_terminal->missingAcks().isEmpty());
    }

    void registrationRequestEndings_data()
    {
        QTest::addColumn<FakeZvtTerminal::Script>("script");
        QTest::addColumn<QByteArray>("answer");  // empty: none
        QTest::addColumn<QByteArray>("final");   // empty: none
        QTest::addColumn<int>("waitMs");         // fake time to move on before it ends
        // A refusal counts as the answer and ends the request at once, without a final frame.
        // runTransaction() differs: there the refusal comes back as finalFrame.
        QTest::newRow("refused with 84 xx") << FakeZvtTerminal::Script{FakeZvtTerminal::nack(0x9C)} << hex("849c") << QByteArray() << 0;
        QTest::newRow("aborted after the ack") << FakeZvtTerminal::Script{FakeZvtTerminal::ack(), FakeZvtTerminal::abort(0x6F)}
                                               << hex("8000") << hex("061e") << 0;
        QTest::newRow("no completion after the ack") << FakeZvtTerminal::Script{FakeZvtTerminal::ack()} << hex("8000")
                                                     << QByteArray() << 4000;
        QTest::newRow("silent") << FakeZvtTerminal::Script{} << QByteArray() << QByteArray() << 4000;
    }
    void registrationRequestEndings()
    {
        QFETCH(FakeZvtTerminal::Script, script);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, final);
        QFETCH(int, waitMs);
        m_terminal->onRegistration(script);
        auto socket = connectedSocket();
        auto running = startTask(socket->request(buildRegistration(QStringLiteral("482915"))));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        if (waitMs) {
            // the completion gets its own time after the acknowledgement
            QTest::qWait(20);
            // Stops 100 ms short of the limit: 3900 ms must not end the request, the remaining 100
            // ms must. The short real waits let the socket read the acknowledgement and start its
            // next time-out before the clock moves, and let a premature end show.
            clock().advance(std::chrono::milliseconds(waitMs - 100));
            QTest::qWait(20);
            QVERIFY(!running->done);
            clock().advance(100ms);
        }
        QTRY_VERIFY(running->done);
        QVERIFY(!running->error);
        const ZvtRequestResult& result = *running->value;
        // left(2) keeps class and instruction, leaving out length and data. An empty array stands
        // for a missing frame and so matches the empty columns.
        QCOMPARE(result.answer ? result.answer->encode().left(2) : QByteArray(), answer);
        QCOMPARE(result.finalFrame ? result.finalFrame->encode().left(2) : QByteArray(), final);
    }

    void exchangeAcknowledgesAnAnswerThatIsACommand()
    {
        // No 80 00 comes first, so the completion is itself the first answer. It is handed to the
        // caller and, being a command, still acknowledged.
        m_terminal->onRegistration({FakeZvtTerminal::completion()});
        auto socket = connectedSocket();
        const auto answer = test::awaitTask(socket->exchange(buildRegistration(QStringLiteral("482915"))));
        QVERIFY(answer.has_value());
        QVERIFY(answer->isCompletion());
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        QCOMPARE(m_terminal->acksReceived(), 1);
    }

    void exchangeGivesNothingAfterFourSeconds()
    {
        m_terminal->onRegistration({});
        auto socket = connectedSocket();
        auto answer = startTask(socket->exchange(buildRegistration(QStringLiteral("482915"))));
        // The command has arrived, so the wait for its answer is under way and the clock may move.
        QTRY_COMPARE(m_terminal->commands().size(), 1);
        clock().advance(3900ms);
        QVERIFY(!answer->done);
        clock().advance(100ms);
        QTRY_VERIFY(answer->done);
        QVERIFY(!answer->error);
        // The time-out gives an empty answer, not an error, so callers have to check for a value.
        QVERIFY(!answer->value->has_value());
    }

    void approvedSaleEndsWithCompletionAndEveryMessageAcknowledgedOnce()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::intermediateStatus(),
                                     FakeZvtTerminal::printLine("Kundenbeleg"),
                                     FakeZvtTerminal::statusInformation(0x00), FakeZvtTerminal::completion()});
        auto socket = connectedSocket();
        const auto result = sale(*socket, 1250);
        QVERIFY(result.finalFrame.has_value());
        QVERIFY(result.finalFrame->isCompletion());
        // The opening 80 00 and the completion are not part of messages; the three frames between
        // them keep their order of arrival.
        QCOMPARE(result.messages.size(), 3);
        QVERIFY(result.messages[0].is(0x04, 0xFF));
        QVERIFY(result.messages[1].is(0x06, 0xD1));
        QVERIFY(result.messages[2].isStatusInformation());
        QCOMPARE(m_terminal->commands().first().encode(), hex("06010c04000000001250490978" "1940"));
        // 04 FF, 06 D1, 04 0F and 06 0F: one ack each; the terminal's own 80 00 none
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        QCOMPARE(m_terminal->acksReceived(), 4);
        QVERIFY(m_terminal->missingAcks().isEmpty());
    }

    void finalAnswers_data()
    {
        QTest::addColumn<FakeZvtTerminal::Script>("script");
        QTest::addColumn<QByteArray>("control");
        QTest::newRow("abort with result code")
            << FakeZvtTerminal::Script{FakeZvtTerminal::ack(), FakeZvtTerminal::intermediateStatus(),
                                       FakeZvtTerminal::abort(0x6C)}
            << hex("061e");
        // A decline travels in the status information, here as code 05, while the sequence still
        // ends with 06 0f. The final frame alone does not tell whether the sale was approved.
        QTest::newRow("declined, then completion") << FakeZvtTerminal::declinedSale(0x05) << hex("060f");
        // a terminal that refuses the command says so at once: no 90 s wait
        QTest::newRow("negative acknowledgement") << FakeZvtTerminal::Script{FakeZvtTerminal::nack(0x83)}
                                                  << hex("8483");
    }
    void finalAnswers()
    {
        QFETCH(FakeZvtTerminal::Script, script);
        QFETCH(QByteArray, control);
        m_terminal->onAuthorisation(script);
        auto socket = connectedSocket();
        const auto result = sale(*socket);
        QVERIFY(result.finalFrame.has_value());
        // In the 84 83 row the refusal is the final frame, so a caller finds it in the same place
        // as a completion or an abort.
        QCOMPARE(quint8(control[0]), result.finalFrame->cls);
        QCOMPARE(quint8(control[1]), result.finalFrame->instr);
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        // The expected count comes from the terminal's own bytes: two in the abort row, for 04 ff
        // and 06 1e, and none for the refusal.
        QCOMPARE(m_terminal->acksReceived(), commandsIn(m_terminal->bytesSent()));
    }

    void lateCompletionOfTheRegistrationNeverEndsTheSale()
    {
        // The registration's completion is still on its way when the sale is
        // sent; the terminal then aborts the sale.
        m_terminal->onRegistration({FakeZvtTerminal::ack(), FakeZvtTerminal::pause(60), FakeZvtTerminal::completion()});
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::abort(0x6C)});
        auto socket = connectedSocket();
        // exchange() returns on the 80 00, before the delayed completion arrives. That completion
        // then falls into the sale and would look like its successful end, which is why the sale
        // is scripted to abort.
        const auto answer = test::awaitTask(socket->exchange(buildRegistration(QStringLiteral("482915"))));
        QVERIFY(answer && answer->isAck());
        const auto result = sale(*socket);
        QVERIFY(result.finalFrame.has_value());
        QVERIFY(result.finalFrame->isAbort());
        // The late completion is acknowledged but kept out of the sale's result, both as final
        // frame and as message.
        QVERIFY(result.messages.isEmpty());
        QTRY_COMPARE(m_terminal->scriptsFinished(), 2);
        QCOMPARE(m_terminal->acksReceived(), 2);  // the late completion and the abort
    }

    void completionCountsWhenTheTerminalClosesRightAfterIt()
    {
        // The terminal drops the connection at once after its completion,
        // so the till's acknowledgement fails: the sale is still approved.
        for (int round = 0; round < 20; ++round) {
            // Odd rounds close the connection, even rounds reset it. Whether the data or the
            // disconnect is noticed first depends on timing, so the case is repeated 20 times.
            m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::statusInformation(0x00),
                                         FakeZvtTerminal::raw(FakeZvtTerminal::completion().bytes),
                                         round % 2 ? FakeZvtTerminal::closeConnection() : FakeZvtTerminal::resetConnection()});
            auto socket = connectedSocket();
            auto running = startTask(socket->runTransaction(buildAuthorisationSale(100)));
            QTRY_VERIFY(running->done);
            QVERIFY2(!running->error, qPrintable(running->errorText()));
            QVERIFY(running->value->finalFrame && running->value->finalFrame->isCompletion());
            QCOMPARE(running->value->messages.size(), 1);
        }
    }

    void socketErrorDuringASaleEndsItWithItsLogLine()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::intermediateStatus()});
        auto socket = connectedSocket();
        auto running = startTask(socket->runTransaction(buildAuthorisationSale(100)));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        // The lookup relies on the QTcpSocket being a QObject child of the ZvtSocket. Emitting the
        // signal by hand gives an error while the connection still stands, so the error path is
        // tested apart from a disconnect.
        auto* tcp = socket->findChild<QTcpSocket*>();
        QVERIFY(tcp);
        Q_EMIT tcp->errorOccurred(QAbstractSocket::NetworkError);
        // at once, not after 90 s; the terminal had taken the sale, so what
        // it sent until then comes with the result
        QTRY_VERIFY(running->done);
        QVERIFY2(!running->error, qPrintable(running->errorText()));
        // connectionLost without a final frame means the outcome is open: the terminal had
        // accepted the sale and may still finish it.
        QVERIFY(running->value->connectionLost);
        QVERIFY(!running->value->finalFrame);
        QCOMPARE(running->value->messages.size(), 1);
        QVERIFY(m_log.contains(QStringLiteral("[ZvtSocket] Socket error: ") + tcp->errorString()));
    }

    void lateAnswerAfterTheTimeOutIsReported()
    {
        // The terminal takes the sale and stays quiet; after the till's abort
        // it approves the payment all the same.
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::intermediateStatus()});
        m_terminal->onCommand(0x06, 0xB0, {FakeZvtTerminal::ack(), FakeZvtTerminal::statusInformation(0x00),
                                           FakeZvtTerminal::printLine("Kundenbeleg", 0xFF), FakeZvtTerminal::completion()});
        auto socket = connectedSocket();
        QList<ZvtTransactionResult> late;
        // The task has ended by the time the terminal answers, so the late result reaches the till
        // through this signal.
        connect(socket.get(), &ZvtSocket::lateAnswer, this, [&late](const ZvtTransactionResult& r) { late << r; });
        auto running = startTask(socket->runTransaction(buildAuthorisationSale(100)));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        clock().advance(90s);
        QTRY_VERIFY(running->done);
        QVERIFY(!running->value->finalFrame);
        // The time-out ends the caller's wait but not the transaction: the socket goes on
        // acknowledging and collecting.
        QVERIFY(socket->hasPendingTransaction());

        // The abort is sent without waiting for its answer. What the terminal sends in return is
        // counted towards the sale that is still pending.
        socket->post(buildAbort());
        QTRY_COMPARE(late.size(), 1);
        QVERIFY(!socket->hasPendingTransaction());
        QVERIFY(late[0].finalFrame && late[0].finalFrame->isCompletion());
        // every message since the command, the ones before the time-out too
        QCOMPARE(late[0].messages.size(), 3);
        QVERIFY(late[0].messages[0].is(0x04, 0xFF));
        QVERIFY(late[0].messages[1].isStatusInformation());
        QVERIFY(late[0].messages[2].is(0x06, 0xD1));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 2);
        QVERIFY(m_terminal->missingAcks().isEmpty());

        // a terminal that never answers: reported empty after one more time-out
        m_terminal->onAuthorisation({FakeZvtTerminal::ack()});
        auto silent = startTask(socket->runTransaction(buildAuthorisationSale(100)));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 3);
        clock().advance(90s);
        QTRY_VERIFY(silent->done);
        // The second period lasts 90 s as well: after 89 s there is still one report, and one
        // second later comes the second.
        clock().advance(89s);
        QCOMPARE(late.size(), 1);
        clock().advance(1s);
        QTRY_COMPARE(late.size(), 2);
        // A report without a final frame tells the listener that the waiting is over and the
        // outcome stays unknown.
        QVERIFY(!late[1].finalFrame);
        QVERIFY(!socket->hasPendingTransaction());
        // No timer may be left running, or it would fire for a transaction that is already over.
        QCOMPARE(clock().activeTimerCount(), 0);
    }

    void frameSplitAcrossReadsAndTwoFramesInOneRead()
    {
        const QByteArray status = FakeZvtTerminal::statusInformation(0x00).bytes;
        const QByteArray completion = FakeZvtTerminal::completion().bytes;
        // Five bytes, a pause of 40 ms, then the rest: the first status has to be put together
        // from separate reads. The last entry sends a second status and the completion in one
        // piece, so one read can yield two frames.
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::raw(status.left(5)),
                                     FakeZvtTerminal::pause(40), FakeZvtTerminal::raw(status.mid(5), true),
                                     FakeZvtTerminal::raw(status + completion)});
        auto socket = connectedSocket();
        const auto result = sale(*socket);
        QVERIFY(result.finalFrame && result.finalFrame->isCompletion());
        QCOMPARE(result.messages.size(), 2);
        QCOMPARE(result.messages[0].encode(), status);
        QCOMPARE(result.messages[1].encode(), status);
        // The result can be there before the terminal has read the last acknowledgement, hence the
        // retry. Three are due: two statuses and the completion.
        QTRY_COMPARE(m_terminal->acksReceived(), 3);
        QCOMPARE(socket->pendingBytes(), 0);
    }

    void silentTerminalEndsTheSaleAfterNinetySeconds()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::intermediateStatus()});
        auto socket = connectedSocket();
        auto result = startTask(socket->runTransaction(buildAuthorisationSale(100)));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        clock().advance(89s);
        QVERIFY(!result->done);
        clock().advance(1s);
        QTRY_VERIFY(result->done);
        QVERIFY(!result->error);
        QVERIFY(!result->value->finalFrame.has_value());
        QCOMPARE(result->value->messages.size(), 1);
        // still listening for a late answer, for one more time-out
        QVERIFY(socket->hasPendingTransaction());
        // Nobody has to fetch the late result: after the second 90 s the transaction is given up
        // and its timer is gone.
        clock().advance(90s);
        QVERIFY(!socket->hasPendingTransaction());
        QCOMPARE(clock().activeTimerCount(), 0);
    }

    void malformedLengthIsDroppedAfterTheTimeOutAndTheNextSaleWorks()
    {
        // 04 0F announces 0x50 data bytes and sends two; the completion after
        // it disappears into the announced data.
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::raw(hex("040f50" "2700")),
                                     FakeZvtTerminal::raw(FakeZvtTerminal::completion().bytes)});
        // The till cannot acknowledge a frame that is not complete, so the terminal's own wait for
        // it is kept short.
        m_terminal->setAckTimeout(50);
        auto socket = connectedSocket();
        auto first = startTask(socket->runTransaction(buildAuthorisationSale(100)));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        // Five bytes of the cut frame and three of the completion.
        QTRY_COMPARE(socket->pendingBytes(), 8);
        clock().advance(90s);
        QTRY_VERIFY(first->done);
        QVERIFY(!first->value->finalFrame.has_value());
        // Of the 80 announced data bytes 75 are still missing. If the buffer stayed, replies to
        // the next sale would be swallowed as data.
        QCOMPARE(socket->pendingBytes(), 0);
        QVERIFY(m_log.contains(QStringLiteral("[ZvtSocket] Discarding 8 bytes of an incomplete frame after the transaction time-out")));

        m_terminal->onAuthorisation(FakeZvtTerminal::approvedSale());
        const auto second = sale(*socket);
        QVERIFY(second.finalFrame && second.finalFrame->isCompletion());
    }

    void terminalClosingTheConnection()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack(), FakeZvtTerminal::closeConnection()});
        auto socket = connectedSocket();
        auto running = startTask(socket->runTransaction(buildAuthorisationSale(100)));
        // the wait ends when the connection goes, not after 90 s
        QTRY_VERIFY(running->done);
        QVERIFY2(!running->error, qPrintable(running->errorText()));
        // A close after the acknowledgement gives a result with connectionLost, not an error, just
        // as a socket error does.
        QVERIFY(running->value->connectionLost);
        QVERIFY(!running->value->finalFrame);
        QVERIFY(m_log.contains(QStringLiteral("[ZvtSocket] Socket closed by terminal")));
        QVERIFY(!socket->isConnected());

        // nothing is sent on a closed connection
        const auto sentBefore = m_terminal->received().size();
        auto refused = startTask(socket->runTransaction(buildAuthorisationSale(100)));
        // Checked without waiting: the call has to fail before it first suspends. The size
        // comparison below confirms that no bytes arrived.
        QVERIFY(refused->done);
        QCOMPARE(refused->errorText(), QStringLiteral("Bad state: ZvtSocket not connected"));
        auto refusedExchange = startTask(socket->exchange(buildAck()));
        QCOMPARE(refusedExchange->errorText(), QStringLiteral("Bad state: ZvtSocket not connected"));
        QCOMPARE(m_terminal->received().size(), sentBefore);

        // connecting again opens a new connection
        m_terminal->onAuthorisation(FakeZvtTerminal::approvedSale());
        test::awaitTask(socket->connect());
        QCOMPARE(m_terminal->connectionCount(), 2);
        const auto again = sale(*socket);
        QVERIFY(again.finalFrame && again.finalFrame->isCompletion());
    }

    void connectFailures()
    {
        // Listening on port 0 gets a free port from the system. Once it is closed nobody listens
        // there, so the connection is refused.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const int port = closed.serverPort();
        closed.close();
        ZvtSocket socket(QStringLiteral("127.0.0.1"), port);
        auto refused = startTask(socket.connect());
        QTRY_VERIFY(refused->done);
        QVERIFY(refused->error);
        QVERIFY(!socket.isConnected());

        // a terminal that never finishes the handshake: five seconds
        test::FakeNetworkPrinter unresponsive(test::FakeNetworkPrinter::Mode::unresponsive);
        QVERIFY(unresponsive.isReady());
        ZvtSocket hanging(unresponsive.address(), unresponsive.port());
        auto timedOut = startTask(hanging.connect());
        // The connection attempt must be under way before the clock moves, so that 4900 ms and
        // then 100 ms add up to its full limit.
        QTest::qWait(50);
        clock().advance(4900ms);
        QTest::qWait(50);
        QVERIFY(!timedOut->done);
        clock().advance(100ms);
        QTRY_VERIFY(timedOut->done);
        QCOMPARE(timedOut->errorText(), QStringLiteral("Keine Verbindung zu %1:%2 innerhalb von 5000 ms")
                                            .arg(unresponsive.address())
                                            .arg(unresponsive.port()));
        QVERIFY(!hanging.isConnected());

        // 70000 is above 65535, the highest TCP port. The error is there without waiting, so the
        // port is checked before the network is used.
        ZvtSocket badPort(QStringLiteral("127.0.0.1"), 70000);
        auto invalid = startTask(badPort.connect());
        QCOMPARE(invalid->errorText(), QStringLiteral("Ungültiger Port 70000"));
    }

    void disposeEndsAWaitingSale()
    {
        m_terminal->onAuthorisation({FakeZvtTerminal::ack()});
        auto socket = connectedSocket();
        auto running = startTask(socket->runTransaction(buildAuthorisationSale(100)));
        QTRY_COMPARE(m_terminal->scriptsFinished(), 1);
        socket->dispose();
        QTRY_VERIFY(running->done);
        // Although the terminal had taken the sale, disposing ends the wait with an error instead
        // of a result with connectionLost.
        QCOMPARE(running->errorText(), QStringLiteral("Bad state: ZvtSocket disposed"));
        QTRY_VERIFY(!m_terminal->isClientConnected());
        // and a destroyed socket ends its waits the same way
        auto other = connectedSocket();
        auto pending = startTask(other->exchange(buildRegistration(QStringLiteral("1"))));
        // The task outlives its socket here. It has to be resumed with the error, or its caller
        // would wait without end.
        other.reset();
        QTRY_VERIFY(pending->done);
        QCOMPARE(pending->errorText(), QStringLiteral("Bad state: ZvtSocket disposed"));
    }
};

VPOS_TEST_MAIN(ZvtSocketTest)
#include "test_zvt_socket.moc"
