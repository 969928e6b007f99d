/*
 * Turns a firmware image file into text lines, checks those lines and cuts their data bytes into
 * addressed blocks. Lines are decoded and split once; the first non-checksum line decides whether
 * every data line skips an address column. The checks run in a fixed order: data line syntax, then
 * the checksum line, then the end address and blocks against the firmware area. The block cutter
 * reads bytes without checking them, so the data line check must pass first. The file-level
 * wrappers either report a read failure and fall back to false or 0, or return the fault text to
 * the caller.
 */
#include "FirmwareImage.h"

#include "link/Failure.h"
#include "link/Report.h"
#include "platform/Digest.h"
#include "platform/InputFile.h"
#include "platform/Text.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

const QString kEndMarker = QStringLiteral(":A");
const QString kChecksumMarker = QStringLiteral(":C");
// Seven characters long, so on an addressed line the first byte starts at column 8.
const QString kAddressColumn = QStringLiteral("000800 ");
// Data bytes of an addressed line start after the address and its space (1-based).
constexpr int kAddressedFirstColumn = 8;
// Two digits and one separator per byte: bytes start at columns 1, 4, 7… or, on an addressed line,
// 8, 11, 14….
constexpr int kByteStride = 3;
// The last address the image may write; past it the 16-bit block address would wrap.
constexpr std::int32_t kFirmwareAreaEnd = 0xFFFF;
// The firmware area holds 62 KiB; its text, a few hundred: 8 MiB is no image.
constexpr qint64 kLargestImageFile = 8 * 1024 * 1024;
const QString kImageKind = QStringLiteral("de firmware");

const QString kInvalid = QStringLiteral("Arquivo de firmware inválido: ");

bool IsBlank(QChar c) {
    // Carriage return is not listed because the lines have already been split on it.
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n');
}

bool IsChecksumLine(const QString& line) {
    return line.startsWith(kChecksumMarker);
}

// The value of one hexadecimal digit, -1 for any other character.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

bool IsHexDigit(QChar c) {
    return HexDigit(c) >= 0;
}

QString PlaceText(qsizetype line, int column) {
    // The list index is 0-based and is shown 1-based; the column is already 1-based. Index 2 and
    // column 10 give "linha 3, coluna 10".
    return kInvalid + QStringLiteral("linha %1, coluna %2: ").arg(line + 1).arg(column);
}

// The first fault of one data line whose bytes start at the 1-based column
// first, or none; bytesFound counts the bytes it holds.
std::optional<QString> LineFault(const QString& line, qsizetype number, int first,
                                 int& bytesFound) {
    // The address column ends in a blank before the first byte.
    if (first > 1 && line.size() >= first && !IsBlank(line.at(first - 2)))
        return PlaceText(number, first - 1) +
               QStringLiteral("\"%1\" onde deveria haver um espaço.").arg(line.at(first - 2));
    // Example: "000800 AB CD" with first 8 reads AB at columns 8–9, checks the blank at 10, then
    // reads CD at 11–12; column 13 is past the end, so no separator is required.
    for (int p = first; p <= line.size(); p += kByteStride) {
        const QString pair = line.mid(p - 1, 2);
        // A lone trailing digit gives a pair shorter than 2 and is a fault. An empty line has no
        // pair and passes without adding a byte.
        if (pair.size() < 2 || !IsHexDigit(pair.at(0)) || !IsHexDigit(pair.at(1)))
            return PlaceText(number, p) +
                   QStringLiteral("\"%1\" não é um byte hexadecimal.").arg(pair);
        // The count is the caller's total across all lines; it is not reset here.
        ++bytesFound;
        const int separator = p + 2;
        if (separator <= line.size() && !IsBlank(line.at(separator - 1)))
            return PlaceText(number, separator) +
                   QStringLiteral("\"%1\" onde deveria haver um espaço entre dois bytes.")
                       .arg(line.at(separator - 1));
    }
    return std::nullopt;
}

// One analysis of an image file: a file that cannot be read is reported under
// the function's name and gives the fallback.
template <typename Result, typename Analysis>
Result OverFile(const QString& procedure, const QString& path, Result fallback,
                Analysis&& analysis) {
    Result result = fallback;
    // The result keeps the fallback unless the analysis returns normally.
    Attempt(procedure, ReportVariant::LogAndBox, [&] { result = analysis(ReadImageFile(path)); });
    return result;
}

// The data bytes of one data line from the 1-based column first on.
void GatherBytes(const QString& line, int column, QByteArray& block, QList<ImageBlock>& blocks,
                 std::int32_t& address) {
    // The block and address carry over between lines, so one block can span several lines.
    for (int p = column; p <= line.size(); p += kByteStride) {
        // The line is assumed already checked, so each pair holds two hexadecimal digits; the cast
        // keeps the low byte.
        block.append(static_cast<char>(HexValue(QStringView(line).mid(p - 1, 2))));
        if (block.size() >= kBlockBytes) {
            blocks.append({address, block});
            // Example: a full block sent at 0x0800 moves the next block to 0x0830, which is 48
            // bytes on.
            address += static_cast<std::int32_t>(block.size());
            block.clear();
        }
    }
}

} // namespace

QStringList ImageLines(const QByteArray& bytes) {
    // "\r\n" is tried first, so CR LF ends one line, not two.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = FromCp1252(bytes).split(lineEnd);
    // Only one empty line is dropped: "a\n\n" gives "a" and one empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

std::int32_t HexValue(QStringView text) {
    // The 64-bit sum lets a ninth digit be caught before the value is cut to 32 bits.
    quint64 value = 0;
    for (QChar c : text) {
        if (IsBlank(c))
            continue;
        const int digit = HexDigit(c);
        // "1Z2" reads as 1, because reading stops at the Z.
        if (digit < 0)
            break;
        value = value * 16 + static_cast<quint64>(digit);
        if (value > 0xFFFFFFFFu)
            throw Failure::overflow();
    }
    // "FFFFFFFF" is 4294967295, which gives -1 here.
    return static_cast<std::int32_t>(static_cast<quint32>(value));
}

bool HasAddressColumn(const QStringList& lines) {
    for (const QString& line : lines) {
        // Only the first such line decides; if that is the end line, the image is not addressed.
        if (!IsChecksumLine(line))
            return line.startsWith(kAddressColumn);
    }
    return false;
}

std::int32_t MarkerValue(const QStringList& lines, QStringView marker) {
    for (const QString& line : lines) {
        // Only the first matching line counts. ":A 1F3E" gives 0x1F3E because the blank is
        // skipped.
        if (line.startsWith(marker))
            return HexValue(QStringView(line).mid(marker.size()));
    }
    return 0;
}

QStringList ReadImageFile(const QString& path) {
    // Existence is checked first, so a missing file is reported as not found rather than as an
    // access error.
    if (!QFileInfo::exists(path))
        throw Failure(FailureNumber::FileNotFound, QStringLiteral("File not found"));
    QByteArray bytes;
    if (InputFileFault(path, kImageKind, &bytes, kLargestImageFile))
        throw Failure(FailureNumber::PathFileAccess, QStringLiteral("Path/File access error"));
    return ImageLines(bytes);
}

std::optional<QString> DataLineFault(const QStringList& lines, bool addressed) {
    int bytesFound = 0;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const QString& line = lines.at(n);
        // Lines after the end line are not checked; the block cutter stops there too.
        if (line.startsWith(kEndMarker))
            break;
        if (IsChecksumLine(line))
            continue;
        if (auto fault = LineFault(line, n, addressed ? kAddressedFirstColumn : 1, bytesFound))
            return fault;
    }
    // This catches an image whose end line comes first, or whose lines hold no data byte at all.
    if (bytesFound == 0)
        return kInvalid + QStringLiteral("nenhuma linha de dados antes da linha de fim (:A).");
    return std::nullopt;
}

std::optional<std::int32_t> DeclaredChecksum(const QStringList& lines) {
    for (const QString& line : lines) {
        if (!IsChecksumLine(line))
            continue;
        const QStringView value = QStringView(line).mid(kChecksumMarker.size());
        const auto digit = std::find_if_not(value.begin(), value.end(), IsBlank);
        // A digit is required because the reader would return 0 without one, and that could not be
        // told apart from a declared 0.
        if (digit == value.end() || !IsHexDigit(*digit))
            return std::nullopt;
        try {
            return HexValue(value);
        } catch (const Failure&) { // more than 32 bits: no value a unit takes
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<QString> ChecksumLineFault(const QStringList& lines) {
    if (DeclaredChecksum(lines))
        return std::nullopt;
    // Tells a missing checksum line apart from one whose value cannot be read.
    const bool present = std::any_of(lines.begin(), lines.end(), IsChecksumLine);
    return kInvalid + (present ? QStringLiteral("a linha de checksum (:C) não tem o valor em "
                                                "hexadecimal de até 8 dígitos.")
                               : QStringLiteral("falta a linha de checksum (:C)."));
}

bool VerificaSeArquivoTemEnderecos(const QString& path) {
    return OverFile(QStringLiteral("VerificaSeArquivoTemEnderecos"), path, false,
                    [](const QStringList& lines) { return HasAddressColumn(lines); });
}

std::int32_t CalculaFimFirmware(const QString& path) {
    return OverFile(QStringLiteral("CalculaFimFirmware"), path, std::int32_t{0},
                    [](const QStringList& lines) { return MarkerValue(lines, kEndMarker); });
}

std::int32_t CalculaCksFirmware(const QString& path) {
    return OverFile(QStringLiteral("CalculaCksFirmware"), path, std::int32_t{0},
                    [](const QStringList& lines) { return MarkerValue(lines, kChecksumMarker); });
}

QList<ImageBlock> ImageBlocks(const QStringList& lines, bool addressed, std::int32_t endAddress,
                              const std::function<void(double)>& lineRead) {
    QList<ImageBlock> blocks;
    // Addresses start at kImageStart whatever the address column holds, since that column is
    // skipped, not read.
    std::int32_t address = kImageStart;
    QByteArray block;
    for (const QString& line : lines) {
        if (line.startsWith(kEndMarker)) {
            // The end line adds no data: it sends what has been gathered.
            blocks.append({address, block});
            break;
        }
        if (IsChecksumLine(line))
            continue;
        GatherBytes(line, addressed ? kAddressedFirstColumn : 1, block, blocks, address);
        // A block still being gathered is dropped here; it does not reach the result.
        if (address > endAddress)
            break;
        // An image ending at its own start has nothing to measure progress by.
        if (lineRead && endAddress != kImageStart)
            lineRead((1.0 - double(endAddress - address) / double(endAddress - kImageStart)) *
                     100.0);
    }
    return blocks;
}

std::optional<std::int32_t> AddressOutsideFirmwareArea(const QList<ImageBlock>& blocks,
                                                       std::int32_t endAddress) {
    // An end of 0x0800 or 0x10000 is returned as it is.
    if (endAddress <= kImageStart || endAddress > kFirmwareAreaEnd)
        return endAddress;
    for (const ImageBlock& block : blocks) {
        // An empty block still carries its address.
        const auto last = block.address +
                          static_cast<std::int32_t>(std::max<qsizetype>(block.data.size(), 1) - 1);
        if (last > kFirmwareAreaEnd)
            return std::max(block.address, kFirmwareAreaEnd + 1);
    }
    return std::nullopt;
}

QString OutsideFirmwareAreaMessage(std::int32_t address) {
    const QString hex =
        QString::number(static_cast<quint32>(address), 16).toUpper().rightJustified(4, u'0');
    return kInvalid + QStringLiteral("o endereço ") + hex +
           QStringLiteral(" está fora da área de firmware (0800 a FFFF).");
}

std::optional<QString> ImageFault(const QStringList& lines, bool checksumRequired) {
    const bool addressed = HasAddressColumn(lines);
    if (auto fault = DataLineFault(lines, addressed))
        return fault;
    if (checksumRequired) {
        if (auto fault = ChecksumLineFault(lines))
            return fault;
    }
    // Without an end line this is 0, and the area check then reports address 0000.
    const std::int32_t end = MarkerValue(lines, kEndMarker);
    // Runs only after the data lines pass, because the block cutter trusts every byte pair it
    // reads.
    if (const auto outside = AddressOutsideFirmwareArea(ImageBlocks(lines, addressed, end), end))
        return OutsideFirmwareAreaMessage(*outside);
    return std::nullopt;
}

QString ImageFileDigest(const QString& path) {
    QByteArray bytes;
    // The digest covers the raw file bytes, before decoding or splitting into lines.
    if (InputFileFault(path, kImageKind, &bytes, kLargestImageFile))
        return {};
    return Sha256Text(bytes);
}

std::optional<QString> ImageFileFault(const QString& path) {
    QByteArray bytes;
    if (auto fault = InputFileFault(path, kImageKind, &bytes, kLargestImageFile))
        return fault;
    // The checksum is required here, unlike the transfer's own check.
    if (auto fault = ImageFault(ImageLines(bytes), true))
        return path + QStringLiteral(": ") + *fault;
    return std::nullopt;
}
