#pragma once
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <optional>

// A firmware image is a text file of data lines, an end line ":A<hex>" giving
// the image's end address and a checksum line ":C<hex>".  Data lines hold two
// hexadecimal digits per byte, one byte every three characters; when the first
// line begins with "000800 " every data line carries a six-digit address
// column that is skipped.  A checksum line is never data, wherever it stands.

// The memory address the image's first data byte goes to.
constexpr std::int32_t kImageStart = 0x0800;
// A block is sent as soon as it holds this many data bytes.
constexpr int kBlockBytes = 48;

// The lines of an image file's bytes, read in the unit's code page; CR LF, CR
// and LF each end a line, and a final line end adds no empty line.
QStringList ImageLines(const QByteArray& bytes);

// Hexadecimal digits read from text: blanks, tabs and line feeds are skipped,
// reading stops at the first other character, 0 without any digit.  The value
// is a signed 32-bit integer (eight digits with the top bit set are negative);
// Failure "Overflow" for a value wider than 32 bits.
std::int32_t HexValue(QStringView text);
// Whether the first line that is not a checksum line begins with "000800 "
// (false for no such line).
bool HasAddressColumn(const QStringList& lines);
// The value after the marker of the first line that begins with it; 0 without one.
std::int32_t MarkerValue(const QStringList& lines, QStringView marker);

// The same over an image file.  A file that cannot be read is reported (box
// named after the function and a log line) and gives false or 0.
bool VerificaSeArquivoTemEnderecos(const QString& path);
std::int32_t CalculaFimFirmware(const QString& path);
std::int32_t CalculaCksFirmware(const QString& path);

// The lines of an image file; Failure when it cannot be opened or read.
QStringList ReadImageFile(const QString& path);

// The first fault of the image's data lines (those before the end line), as
// the operator is told it, or none: a byte that is not two hexadecimal digits,
// a character other than a blank where a separator belongs, or no data byte
// at all.  The byte reading below would turn any of them into wrong bytes.
//
//   "Arquivo de firmware inválido: linha 3, coluna 10: \"ZZ\" não é um byte hexadecimal."
std::optional<QString> DataLineFault(const QStringList& lines, bool addressed);
// The declared checksum, none when the image has no checksum line, no
// hexadecimal digit after its marker, or a value beyond 32 bits.
std::optional<std::int32_t> DeclaredChecksum(const QStringList& lines);
// The fault of an image without a usable checksum line, or none.
std::optional<QString> ChecksumLineFault(const QStringList& lines);

// One block-write of image data: its start address and its bytes.
struct ImageBlock {
    std::int32_t address;
    QByteArray data;
    bool operator==(const ImageBlock&) const = default;
};

// The image's data bytes cut into blocks from kImageStart on.  Reading stops
// at the end line, which sends the bytes gathered so far as a last block (even
// none), or as soon as the next address lies beyond endAddress, which drops a
// short block still being gathered.  After each other line, lineRead gets the
// share read so far in per cent.
QList<ImageBlock> ImageBlocks(const QStringList& lines, bool addressed, std::int32_t endAddress,
                              const std::function<void(double)>& lineRead = {});

// The first address outside the firmware area (0800 to FFFF) that the image
// would write or declare as its end: an end address not above 0800 or past
// FFFF, or a block reaching past FFFF (whose low 16 bits would wrap onto the
// cells below 0800).  None when the whole image fits.
std::optional<std::int32_t> AddressOutsideFirmwareArea(const QList<ImageBlock>& blocks,
                                                       std::int32_t endAddress);
// "Arquivo de firmware inválido: ..." naming the address in upper-case
// hexadecimal of at least four digits.
QString OutsideFirmwareAreaMessage(std::int32_t address);

// Every fault above, in the order an operator mends them: the data lines,
// the checksum line (when required: the command line has no operator to
// confirm a checksum of 0), the firmware area.  None for a sound image.
std::optional<QString> ImageFault(const QStringList& lines, bool checksumRequired);
// The same over a file, with the checksum required, after the file itself:
// "O arquivo … não existe.", a folder, a file that cannot be read; a fault of
// the image is named with the path.
std::optional<QString> ImageFileFault(const QString& path);
// SHA-256 of the image file as read for the transfer; empty when it cannot be read.
QString ImageFileDigest(const QString& path);
