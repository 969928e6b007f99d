#pragma once
#include <QByteArray>

#include <cstdint>

// The link frame every message to and from the unit travels in:
//   7E | id lo | id hi | code | len lo | len hi | payload | crc lo | crc hi | 7F
// Bytes between the start and end byte that are 7D, 7E or 7F go on the wire
// as 7D, byte XOR 20.  The CRC is CRC-16 (reflected polynomial A001, start
// FFFF) over the unescaped bytes from the identifier to the payload, sent low
// byte first so that a run over a whole correct frame ends at 0.

constexpr std::uint8_t kFrameStart = 0x7E;
constexpr std::uint8_t kFrameEnd = 0x7F;
constexpr std::uint8_t kFrameEscape = 0x7D;

int LoByte(int value);
int HiByte(int value);
int WordFromBytes(std::uint8_t high, std::uint8_t low);
QByteArray Vetor(std::uint8_t byte);

// CRC-16 over bytes, from FFFF.  Run over a frame's identifier to its CRC
// field, it ends at 0 when the frame is intact.
std::uint16_t Crc16(const QByteArray& bytes);

// The complete escaped frame.  The CRC field is 00 00 when bypassChecksum is
// set ("Bypass Checksum" ticked in the connection settings of the command).
QByteArray MontaComando(std::int16_t id, std::uint8_t cmd, std::int16_t n,
                        const QByteArray& payload, bool bypassChecksum);

// Takes the first valid frame out of the first count bytes of buffer.  On
// success bytesMsg is its unescaped length, btNextMsg the unescaped frame and
// the frame's bytes are removed from buffer (noise in front stays).  Else
// bytesMsg is -1 and btNextMsg is left as it was.
void ValidaPacote(QByteArray& buffer, int& count, int& bytesMsg, QByteArray& btNextMsg);
// A whole frame as it travelled, with its escapes undone: as the receiver
// hands frames over (identifier at 1 and 2, code at 3, payload from 6).
QByteArray UnescapedFrame(const QByteArray& wire);
// The identifier an unescaped frame carries (bytes 1 and 2, low first); -1
// for a frame too short to hold it.
int FrameIdentifier(const QByteArray& frame);
// Whether bytes end inside a frame that has begun: a start byte with no end
// byte after it.  A reply arriving in pieces is not whole until its end byte.
bool FrameUnderWay(const QByteArray& bytes);
int ContaCharEsc(const QByteArray& buffer, int count, int start, int finish);
void TiraCharEsc(QByteArray& buffer, int& count, int start, int finish);
void tiraBytes(QByteArray& buffer, int& count, int start, int n);
