#pragma once

#include "SimFrame.h"

#include <optional>

namespace sim {

// Pulls frames out of a byte stream that may carry noise, partial frames and
// several frames per read. Bytes outside frames are dropped.
class FrameReceiver {
public:
    void feed(const QByteArray& bytes);
    // The next frame with a good CRC (or a CRC field of 00 00), if complete.
    std::optional<Frame> next();
    // Frames dropped for a bad CRC or a length that does not match.
    int rejectedCount() const { return m_rejected; }

private:
    std::optional<Frame> frameAt(qsizetype end);
    void skipNoise(qsizetype count);

    QByteArray m_buffer;
    int m_rejected = 0;
};

// Removes 7D escapes from a frame body; nullopt when an escape is cut short.
std::optional<QByteArray> unescapeBytes(const QByteArray& body);

} // namespace sim
