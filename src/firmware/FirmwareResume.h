#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

struct ImageBlock;

// Where an interrupted firmware transfer stopped: the first image block the
// unit did not acknowledge.  A record belongs to one transfer only, the same
// line to the same unit with the same image, so that a resume never lands on
// another unit that shares the identifier or on another image that declares
// the same checksum.  Each record is a small file of its own under
// $XDG_STATE_HOME/Quellmar/resume/, so that transfers running side by side
// never rewrite each other's; it is removed once every block was acknowledged.
//
//   line=tcp 127.0.0.1:4001
//   unit=7
//   image=<SHA-256 of the image, hexadecimal>
//   block=305
//   count=1323
//   written=2026-12-14T10:32:05
class FirmwareResume {
public:
    // What a record holds.
    struct Record {
        int block = 0; // the first block not acknowledged, from 0
        int count = 0; // blocks in the image
        QDateTime written;
    };

    // lineAddress: LineAddress() of the connection; imageDigest: ImageDigest().
    FirmwareResume(const QString& lineAddress, std::int16_t unitId, const QByteArray& imageDigest,
                   int blockCount);

    // The record of this transfer, when an earlier one stopped part way.
    std::optional<Record> Remembered() const;
    // Blocks before block are in the unit.  Kept on disk at most once a
    // second while the blocks go out; Flush keeps the last one.
    void Acknowledged(int block);
    // The transfer stopped: what was acknowledged is kept.
    void Flush();
    // Every block is in the unit: nothing is left to resume.
    void Forget();

    // The record's file.
    const QString& path() const { return m_path; }

private:
    void Write();

    QString m_line;
    std::int16_t m_unitId;
    QString m_digest; // hexadecimal
    int m_count;
    QString m_path;
    int m_pending = 0; // acknowledged but not yet on disk (0: nothing)
    QElapsedTimer m_lastWrite;
};

// A SHA-256 over every block's address, length and data, then the declared
// end address and checksum: two images share it only when they would put the
// same bytes in the unit and declare the same end and checksum.
QByteArray ImageDigest(const QList<ImageBlock>& blocks, std::int32_t endAddress,
                       std::int32_t checksum);

// The question of a transfer that can go on where an earlier one stopped:
// "A transferência anterior parou no bloco 4 de 12 (14/12 10:32). Continuar a partir dele?"
QString ResumeQuestion(const FirmwareResume::Record& record);
