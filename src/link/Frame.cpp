#include "Frame.h"

#include "ErrorLog.h"
#include "Report.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

std::uint8_t byteAt(const QByteArray& bytes, int i) {
    if (i < 0 || i >= bytes.size())
        throw Failure::subscript();
    return static_cast<std::uint8_t>(bytes[i]);
}

bool needsEscape(std::uint8_t b) {
    return b == kFrameEscape || b == kFrameStart || b == kFrameEnd;
}

QByteArray escaped(const QByteArray& bytes) {
    QByteArray out;
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (needsEscape(b)) {
            out.append(static_cast<char>(kFrameEscape));
            out.append(static_cast<char>(b ^ 0x20));
        } else {
            out.append(c);
        }
    }
    return out;
}

// The bytes the receiver may look at: the first count, never past the buffer's end.
int heldBytes(const QByteArray& buffer, int count) {
    return std::max(0, std::min<int>(count, buffer.size()));
}

bool isEscape(char b) {
    return static_cast<std::uint8_t>(b) == kFrameEscape;
}

int plain(char b) {
    return isEscape(b) ? 0 : 1;
}

// Where one pass of escape removal stopped: bytes from read on are untouched,
// the de-escaped ones end before write.
struct EscapesRemoved {
    int read;
    int write;
    bool cutShort; // an escape was the last byte held
};

// Undoes the escapes that start in data[from, finish): the 7D is dropped and
// the byte after it, which may lie at finish, XORed with 20.  One pass, in place.
EscapesRemoved removeEscapes(char* data, int from, int finish, int held) {
    int read = from;
    int write = from;
    while (read < finish) {
        if (read + 1 >= held)
            return {read, write, read < held && isEscape(data[read])};
        if (isEscape(data[read])) {
            data[write++] = static_cast<char>(data[read + 1] ^ 0x20);
            read += 2;
        } else {
            data[write++] = data[read++];
        }
    }
    return {read, write, false};
}

// The receiver's copy of the bytes while it looks for a frame.  A rejected
// candidate keeps its escapes removed, so the bytes change as the search goes
// on.  They are held as a front part and a tail part with a gap between them:
// removing a candidate's escapes moves only the candidate's own bytes.  Both
// parts carry running counts of the bytes that are not escapes, so the end of
// a candidate's declared length is found by a search, not by walking it.
class ReceiveView {
public:
    explicit ReceiveView(QByteArray bytes)
        : m_bytes(std::move(bytes)), m_data(m_bytes.data()), m_size(m_bytes.size()), m_front(0),
          m_tail(0), m_frontPlain{0}, m_tailPlain(m_size + 1, 0) {
        m_frontPlain.reserve(m_size + 1);
        for (int x = 0; x < m_size; ++x)
            m_tailPlain[x + 1] = m_tailPlain[x] + plain(m_data[x]);
    }

    int size() const { return m_front + m_size - m_tail; }

    std::uint8_t at(int i) const { return static_cast<std::uint8_t>(byte(i)); }

    // The last byte of the window that starts at j and holds `wanted` bytes
    // other than 7D; -1 when the bytes end first.
    int windowEnd(int j, int wanted) const {
        const int target = plainBefore(j) + wanted;
        const int frontPlain = m_frontPlain[m_front];
        if (target <= frontPlain)
            return static_cast<int>(
                       std::lower_bound(m_frontPlain.begin(), m_frontPlain.end(), target) -
                       m_frontPlain.begin()) -
                   1;
        const auto x = std::lower_bound(m_tailPlain.begin() + m_tail, m_tailPlain.end(),
                                        target - frontPlain + m_tailPlain[m_tail]);
        if (x == m_tailPlain.end())
            return -1;
        return static_cast<int>(x - m_tailPlain.begin()) - 1 - m_tail + m_front;
    }

    // Removes the escapes of the candidate j .. last as the escape helper does
    // for a whole frame, in one pass that reads ahead of where it writes.
    void removeCandidateEscapes(int j, int last) {
        moveGapTo(std::clamp(m_front, j, last + 1));
        m_frontPlain.resize(j + 1);
        int write = j;
        for (int read = j; read <= last; ++read) {
            char b = byte(read);
            if (read < last && isEscape(b))
                b = static_cast<char>(byte(++read) ^ 0x20);
            m_data[write++] = b;
            m_frontPlain.push_back(m_frontPlain.back() + plain(b));
        }
        m_tail += last + 1 - m_front;
        m_front = write;
    }

    // The bytes from first to last, inclusive.
    QByteArray bytes(int first, int last) const {
        QByteArray out;
        for (int i = first; i <= last; ++i)
            out.append(byte(i));
        return out;
    }

    // The bytes as they now stand.
    QByteArray whole() const {
        return QByteArray(m_data, m_front) + QByteArray(m_data + m_tail, m_size - m_tail);
    }

private:
    char byte(int i) const { return m_data[i < m_front ? i : i - m_front + m_tail]; }

    int plainBefore(int i) const {
        if (i <= m_front)
            return m_frontPlain[i];
        return m_frontPlain[m_front] + m_tailPlain[i - m_front + m_tail] - m_tailPlain[m_tail];
    }

    void moveGapTo(int g) {
        while (m_front < g) {
            m_data[m_front] = m_data[m_tail++];
            m_frontPlain.push_back(m_frontPlain.back() + plain(m_data[m_front++]));
        }
        while (m_front > g) {
            m_data[--m_tail] = m_data[--m_front];
            m_tailPlain[m_tail] = m_tailPlain[m_tail + 1] - plain(m_data[m_tail]);
            m_frontPlain.pop_back();
        }
    }

    QByteArray m_bytes;
    char* m_data; // m_bytes, detached: the caller's buffer is never written through it
    int m_size;
    int m_front;                   // bytes [0, m_front) are the first part
    int m_tail;                    // bytes [m_tail, end) are the rest
    std::vector<int> m_frontPlain; // [i]: bytes other than 7D among the first i
    std::vector<int> m_tailPlain;  // the same over the whole array; only differences count
};

// The payload length of the candidate at j, or -1 when its bytes are not all
// in yet.  Any of the identifier's two bytes, the code and the length's two
// bytes may go escaped (an identifier of 125 to 127 or 32000 and more), and
// each escape moves what follows it by one.
int PayloadLength(const ReceiveView& view, int j) {
    int at = j + 1;
    const auto next = [&view, &at]() -> int {
        if (at >= view.size())
            return -1;
        const int b = view.at(at++);
        if (b != kFrameEscape)
            return b;
        return at < view.size() ? (view.at(at++) ^ 0x20) : -1;
    };
    for (int header = 0; header < 3; ++header) {
        if (next() < 0)
            return -1;
    }
    const int low = next();
    const int high = next();
    return low < 0 || high < 0 ? -1 : WordFromBytes(std::uint8_t(high), std::uint8_t(low));
}

// The CRC window of the receiver: buffer positions 200 and beyond are never fed.
constexpr int kCrcWindowEnd = 200;

bool crcMatches(const ReceiveView& view, int j, int payloadLength) {
    const int last = std::min({j + payloadLength + 7, kCrcWindowEnd - 1, view.size() - 1});
    return Crc16(view.bytes(j + 1, last)) == 0;
}

} // namespace

int LoByte(int value) {
    return value & 0xFF;
}

int HiByte(int value) {
    return value == 0 ? 0 : (value / 256) & 0xFF;
}

int WordFromBytes(std::uint8_t high, std::uint8_t low) {
    return high * 256 + low;
}

QByteArray Vetor(std::uint8_t byte) {
    return QByteArray(1, static_cast<char>(byte));
}

std::uint16_t Crc16(const QByteArray& bytes) {
    std::uint16_t crc = 0xFFFF;
    for (const char c : bytes) {
        auto data = static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit) {
            const bool taken = (data ^ crc) & 1;
            crc >>= 1;
            if (taken)
                crc ^= 0xA001;
            data >>= 1;
        }
    }
    return crc;
}

QByteArray MontaComando(std::int16_t id, std::uint8_t cmd, std::int16_t n,
                        const QByteArray& payload, bool bypassChecksum) {
    QByteArray body; // what lies between the start and end byte, unescaped
    for (int header : {LoByte(id), HiByte(id), int(cmd), LoByte(n), HiByte(n)})
        body.append(static_cast<char>(header));
    for (int i = 0; i < n; ++i) {
        Attempt(QStringLiteral("MontaComando"), ReportVariant::LogAndBox,
                [&] { body.append(static_cast<char>(byteAt(payload, i))); });
    }
    const std::uint16_t crc = bypassChecksum ? 0 : Crc16(body);
    body.append(static_cast<char>(LoByte(crc)));
    body.append(static_cast<char>(HiByte(crc)));
    return Vetor(kFrameStart) + escaped(body) + Vetor(kFrameEnd);
}

int ContaCharEsc(const QByteArray& buffer, int count, int start, int finish) {
    const int last = heldBytes(buffer, count) - 1;
    int found = 0;
    for (int i = std::max(start, 0); i <= finish && i <= last; ++i) {
        if (static_cast<std::uint8_t>(buffer[i]) == kFrameEscape) {
            ++found;
            ++finish;
        }
    }
    return found;
}

void TiraCharEsc(QByteArray& buffer, int& count, int start, int finish) {
    const int held = heldBytes(buffer, count);
    const int from = std::max(start, 0);
    if (from >= finish)
        return;
    char* data = buffer.data();
    const EscapesRemoved done = removeEscapes(data, from, finish, held);
    // An escape with nothing after it: the frame is cut short; the rest stays as it is.
    if (done.cutShort)
        LogError(ReportText(QStringLiteral("TiraCharEsc"), Failure::subscript()));
    const int removed = done.read - done.write;
    if (removed == 0)
        return;
    std::memmove(data + done.write, data + done.read, held - done.read);
    count = held - removed;
    buffer.resize(count);
}

void tiraBytes(QByteArray& buffer, int& count, int start, int n) {
    if (start < 0 || n < 0 || start + n > heldBytes(buffer, count)) {
        LogError(ReportText(QStringLiteral("tiraBytes"), Failure::subscript()));
        return;
    }
    for (int i = start + n; i < count; ++i)
        buffer[i - n] = buffer[i];
    count -= n;
    // A buffer emptied completely keeps its size and bytes: a caller may still read the frame.
    if (count > 0)
        buffer.resize(count);
}

QByteArray UnescapedFrame(const QByteArray& wire) {
    QByteArray frame = wire;
    int count = static_cast<int>(frame.size());
    TiraCharEsc(frame, count, 0, count - 1);
    frame.resize(count);
    return frame;
}

int FrameIdentifier(const QByteArray& frame) {
    if (frame.size() <= 2)
        return -1;
    return static_cast<std::uint8_t>(frame.at(1)) | static_cast<std::uint8_t>(frame.at(2)) << 8;
}

// Every 7E is a candidate, as long as the bytes do not end before its
// declared length does.  A candidate whose end byte is in place has its
// escapes removed before the CRC check, and they stay removed when the check
// fails, so a later candidate sees them that way.
bool FrameUnderWay(const QByteArray& bytes) {
    const qsizetype start = bytes.lastIndexOf(static_cast<char>(kFrameStart));
    return start >= 0 && bytes.indexOf(static_cast<char>(kFrameEnd), start) < 0;
}

void ValidaPacote(QByteArray& buffer, int& count, int& bytesMsg, QByteArray& btNextMsg) {
    bytesMsg = -1;
    if (count < 8)
        return;
    ReceiveView view(buffer.left(heldBytes(buffer, count)));
    bool unescaped = false;
    const int scanEnd = count;
    for (int j = 0; j < scanEnd && j < view.size(); ++j) {
        if (view.at(j) != kFrameStart)
            continue;
        if (j == view.size() - 1)
            break;
        const int b = PayloadLength(view, j);
        if (b < 0)
            continue;
        const int last = view.windowEnd(j, b + 9);
        if (last < 0 || view.at(last) != kFrameEnd)
            continue;
        const bool zeroCrc = view.at(last - 1) == 0 && view.at(last - 2) == 0;
        if (last - j + 1 > b + 9) {
            view.removeCandidateEscapes(j, last);
            unescaped = true;
        }
        if (!zeroCrc && !crcMatches(view, j, b))
            continue;
        // The escapes counted, not those removed, shorten the frame.
        const int L = b + 9;
        QByteArray rest = view.whole();
        btNextMsg = rest.mid(j, L);
        bytesMsg = L;
        count = rest.size() - L;
        // A buffer emptied completely keeps its bytes: a caller may still read the frame.
        if (count > 0)
            buffer = rest.remove(j, L);
        else if (unescaped)
            buffer = rest;
        return;
    }
    if (unescaped) {
        buffer = view.whole();
        count = buffer.size();
    }
}
