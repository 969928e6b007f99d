#pragma once
#include <QByteArray>

#include <cstdint>

class PortChannel;

// What one exchange read, kept for its caller (the analog window reads its
// value out of it afterwards): the receive buffer as the reply search left it,
// and its count.
struct ExchangeReceived {
    QByteArray buffer;
    int count = 0;
};

// Sends one command frame on the window's open channel, waits in place
// (pumping events) and returns the reply code finally held: 254 or 58 on
// success, 0 when nothing usable came, else the code of the last frame found.
// The reply wait ends as soon as the bytes arrived hold the acknowledgment (or
// the alternative code, or a refusal); with tick pacing it lasts its whole
// length.  A line lost during the exchange ends it (it has been reported).
// btNextMsg and bytesMsg are the last frame found and its length (-1 when the
// last search found none); received is what the last read took in.  A retry
// setting r gives at most r + 1 sends.  With the channel's settings'
// exchangeIgnoresAnswer every exchange counts as acknowledged after its whole
// wait, and whatever arrived is taken.
//
// Serial (and the modem, whose line is the serial port): the frame goes out
// in one piece, with a zero CRC field while "Bypass Checksum" is ticked, and
// has left when the port holds no unsent bytes.  TCP: the frame goes out field
// by field, always with the computed CRC; it has left once the socket took its
// last piece, as the socket writes from the event loop that
// the reply wait pumps.  With no transport ticked nothing can be sent: the
// result is 0 at once, without waits.
std::uint8_t SendCommand(PortChannel& channel, std::int16_t id, std::uint8_t cmd, std::int16_t size,
                         const QByteArray& Arr, int& bytesMsg, QByteArray& btNextMsg,
                         ExchangeReceived& received);
