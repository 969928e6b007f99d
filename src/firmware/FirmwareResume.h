#pragma once
#include <QString>

#include <cstdint>
#include <optional>

// Where an interrupted firmware transfer stopped: the first image block the
// unit did not acknowledge, remembered in the settings store ("[Firmware]")
// per unit identifier and image checksum, so that sending the same image to
// the same unit again can start there.  Forgotten once every block of the
// image was acknowledged.
class FirmwareResume {
public:
    FirmwareResume(std::int16_t unitId, std::int32_t checksum);

    // The block remembered for this unit and image; none when the transfer
    // before it ended whole or never started.
    std::optional<int> RememberedBlock() const;
    // Blocks before block are in the unit; block 0 forgets (nothing to resume).
    void Remember(int block) const;
    void Forget() const;

private:
    QString m_key;
};
