/*
 * Records every frame it is sent and, when a script is set, schedules the script's answer as
 * single-shot timers on this object. Each piece lands in the input buffer and raises readyRead,
 * and GetData hands the whole buffer over at once.
 */
#include "ScriptedTransport.h"

#include <QTimer>

ScriptedTransport::ScriptedTransport(QObject* parent) : Transport(parent) {}

bool ScriptedTransport::OpenPort() {
    ++opens;
    open = true;
    return true;
}

void ScriptedTransport::ClosePort() {
    ++closes;
    open = false;
}

void ScriptedTransport::SendData(const QByteArray& frame) {
    // The index is taken before appending, so the first frame sent is send 0.
    const int send = static_cast<int>(sent.size());
    sent.append(frame);
    if (!script)
        return;
    int at = 0;
    for (const Piece& piece : script(send, frame)) {
        // Delays add up: pieces {10, a} and {5, b} arrive 10 and 15 ms after the send.
        at += piece.afterMs;
        QTimer::singleShot(at, this, [this, bytes = piece.bytes] { arrive(bytes); });
    }
}

int ScriptedTransport::InBufferCount() {
    return static_cast<int>(m_input.size());
}

QByteArray ScriptedTransport::GetData() {
    return std::exchange(m_input, {});
}

void ScriptedTransport::DiscardInput() {
    m_input.clear();
}

void ScriptedTransport::arrive(const QByteArray& bytes) {
    m_input += bytes;
    emit readyRead();
}

void ScriptedTransport::lose() {
    emit lineLost();
}
