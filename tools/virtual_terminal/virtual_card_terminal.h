#pragma once
// The demo's card terminal: a ZVT terminal on 127.0.0.1 that approves every
// payment, or declines it, or keeps it waiting until the till gives up (and
// then breaks it off when the till asks), or approves it and then drops the
// connection before its completion. Receipt numbers count up from 1;
// when the till registered to print the card slips, the terminal sends a
// merchant and a customer slip with every payment.
#include "zvt_terminal_simulator.h"

#include <QObject>
#include <QString>

namespace vpos {

class VirtualCardTerminal : public QObject {
    Q_OBJECT
public:
    // dropAfterApproval: approves, then breaks the connection before its completion.
    enum class Mode { approve, decline, timeout, dropAfterApproval };

    explicit VirtualCardTerminal(Mode mode = Mode::approve, QObject* parent = nullptr);

    bool listen(quint16 port = 0) { return m_terminal.listen(port); }
    int port() const { return m_terminal.port(); }
    ZvtTerminalSimulator& simulator() { return m_terminal; }
    // The till's last registration asked to print the receipts itself.
    bool tillPrints() const { return m_tillPrints; }

    // The slip lines of one payment (without the FF that ends the slip).
    static QStringList slipLines(const QString& copy, qint64 amountCents, int receiptNumber, bool approved);

Q_SIGNALS:
    // What happened, as a console line ("Zahlung über 12,50 EUR genehmigt (Beleg 0001)").
    void said(const QString& line);

private:
    ZvtTerminalSimulator::Script registration(const zvt::ZvtFrame& command);
    ZvtTerminalSimulator::Script authorisation(const zvt::ZvtFrame& command);
    ZvtTerminalSimulator::Script abort(const zvt::ZvtFrame& command);

    ZvtTerminalSimulator m_terminal;
    Mode m_mode;
    int m_receiptNumber = 0;
    bool m_tillPrints = true;
    bool m_waiting = false;   // a payment kept waiting (time-out mode)
};

// "12,50"
QString euroText(qint64 cents);

}  // namespace vpos
