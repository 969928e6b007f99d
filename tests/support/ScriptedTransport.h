#pragma once
#include "connection/Transport.h"

#include <QByteArray>
#include <QList>

#include <functional>

// A line to a unit that answers by script, for the runners' rules of time:
// replies after a delay, in pieces, with noise behind them, or never.
//
//   ScriptedTransport line;
//   line.script = [](int send, const QByteArray& frame) -> ScriptedTransport::Answer {
//       return {{0, reply.left(4)}, {5, reply.mid(4)}};  // two pieces, 5 ms apart
//   };
//
// Each piece arrives its delay after the previous one (the first after the
// send) and raises readyRead.  Without a script the unit stays silent.
class ScriptedTransport : public Transport {
    Q_OBJECT
public:
    struct Piece {
        int afterMs;
        QByteArray bytes;
    };
    using Answer = QList<Piece>;

    explicit ScriptedTransport(QObject* parent = nullptr);

    // The answer to the send-th frame sent (from 0).
    std::function<Answer(int send, const QByteArray& frame)> script;

    bool OpenPort() override;
    void ClosePort() override;
    void SendData(const QByteArray& frame) override;
    int InBufferCount() override;
    QByteArray GetData() override;
    void DiscardInput() override;

    // Puts bytes on the line towards the runner now.
    void arrive(const QByteArray& bytes);
    // The line goes away.
    void lose();

    QList<QByteArray> sent;
    int opens = 0;
    int closes = 0;
    bool open = false;

private:
    QByteArray m_input;
};
