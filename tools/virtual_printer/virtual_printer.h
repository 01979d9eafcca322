#pragma once
// A network receipt printer that prints into files: it listens on a TCP port
// of 127.0.0.1 for raw ESC/POS (as printers do on port 9100), treats every
// connection as one job, answers the status requests a till may send while
// the job runs (DLE EOT, GS r) with the bytes of a ready printer with paper,
// and when the connection closes writes the job as
//
//   <folder>/<yyyy-MM-dd_HH-mm-ss>_<number>.txt   the paper as text
//   <folder>/<yyyy-MM-dd_HH-mm-ss>_<number>.png   the paper as a picture
//
// A connection that only asked for the status leaves no files. Whatever
// arrives, nothing crashes it: unknown bytes are listed in the text file, a
// job over `maxJobBytes` is cut off there, and a connection that goes quiet
// for `idleTimeout` is ended and written.
#include "escpos_decoder.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <set>

class QTcpServer;
class QTcpSocket;

namespace vpos::printout {

struct VirtualPrinterOptions {
    QString outputDir;
    int columns = 48;
    qsizetype maxJobBytes = 4 * 1024 * 1024;
    std::chrono::milliseconds idleTimeout{15000};
    // Answers the status request as a printer whose cover is open: the till
    // counts no job as printed (the files are written all the same).
    bool offline = false;
};

// The byte a ready printer with paper, closed drawer and no error answers to a
// status request (`offline`: one whose cover is open); none for requests a
// printer leaves unanswered.
std::optional<char> statusReply(const PrintedElement& request, bool offline = false);

class VirtualPrinter : public QObject {
    Q_OBJECT
public:
    explicit VirtualPrinter(VirtualPrinterOptions options, QObject* parent = nullptr);
    ~VirtualPrinter() override;

    // Listens on 127.0.0.1; port 0 picks a free one. False when it is taken.
    bool listen(quint16 port);
    quint16 port() const;

Q_SIGNALS:
    // A job's files are written: `basePath` + ".txt" and + ".png".
    void jobWritten(int number, const QString& basePath, const QString& summary);
    // A job could not be written (folder gone, disk full).
    void jobFailed(int number, const QString& reason);

private:
    class Connection;
    void accept();
    void read(Connection* connection);
    void finish(Connection* connection);
    void writeJob(const QByteArray& bytes, const QDateTime& receivedAt, bool cutOff);

    VirtualPrinterOptions m_options;
    std::unique_ptr<QTcpServer> m_server;
    std::set<Connection*> m_open;
    int m_lastNumber = 0;
};

}  // namespace vpos::printout
