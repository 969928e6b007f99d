// Reading a firmware image: its form, its end and checksum markers, and how
// its data bytes are cut into block writes; the payload layout of a block.
#include "firmware/FirmwareImage.h"
#include "firmware/FirmwareTransfer.h"
#include "platform/Prompts.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <climits>

// Blocks as (address, byte count) pairs.
using BlockLayout = QList<QPair<int, int>>;

namespace {

// Each int is cut to one char, so 0xFF gives the byte 0xFF; used to spell expected payloads byte
// by byte.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Data lines of count bytes each, the bytes counting up from first.
QStringList dataLines(int lines, int count, const QString& addressColumn = {}) {
    // The counter runs on across lines, so dataLines(2, 3) gives "00 01 02" and "03 04 05"; it
    // wraps at 256, which lets blocks() check that the bytes read back count up from 0.
    QStringList out;
    int value = 0;
    for (int l = 0; l < lines; ++l) {
        QStringList digits;
        for (int i = 0; i < count; ++i)
            digits << QStringLiteral("%1").arg(value++ % 256, 2, 16, QLatin1Char('0')).toUpper();
        out << addressColumn + digits.join(QLatin1Char(' '));
    }
    return out;
}

// "address:count" of each block, blank-separated.
QString layout(const QList<ImageBlock>& blocks) {
    // The address is lower-case hex without padding and the count decimal, so a 48-byte block at
    // 0x800 reads "800:48" and an empty list gives "".
    QStringList parts;
    for (const ImageBlock& b : blocks)
        parts << QString::number(b.address, 16) + QLatin1Char(':') + QString::number(b.data.size());
    return parts.join(QLatin1Char(' '));
}

} // namespace

class tst_FirmwareImage : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Recreated in init() and reset in cleanup(), so every row starts with no recorded prompt.
    std::unique_ptr<Prompts::Script> prompts;

    // Every call writes the same file name with Truncate, so each image replaces the previous one;
    // qFatal ends the whole run if the file cannot be written.
    QString write(const QByteArray& content) {
        const QString path = dir.filePath(QStringLiteral("image.hex"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) < 0)
            qFatal("cannot write the test image");
        return path;
    }

private slots:
    void init() { prompts = std::make_unique<Prompts::Script>(); }
    void cleanup() { prompts.reset(); }

    // Only the first data line decides: it must start with exactly the six digits 000800 and a
    // space; later lines, and ':' lines before it, do not change the answer.
    void addressColumn_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("addressed");
        QTest::newRow("six digits and a space") << QByteArray("000800 01 02 03\r\n") << true;
        QTest::newRow("first line only") << QByteArray("000800 01\r\n:A801\r\n") << true;
        QTest::newRow("five digits") << QByteArray("00800 01 02\r\n") << false;
        QTest::newRow("no space after the digits") << QByteArray("00080001 02\r\n") << false;
        QTest::newRow("another address") << QByteArray("000810 01 02\r\n") << false;
        QTest::newRow("plain first, addressed later")
            << QByteArray("01 02\r\n000800 03\r\n") << false;
        QTest::newRow("empty file") << QByteArray() << false;
        QTest::newRow("unix line ends") << QByteArray("000800 01\n02\n") << true;
        // A leading ':C' line is skipped, so the addressed line after it still counts as the first
        // data line.
        QTest::newRow("checksum line first") << QByteArray(":C1234\r\n000800 01\r\n") << true;
    }
    void addressColumn() {
        QFETCH(QByteArray, content);
        QFETCH(bool, addressed);
        QCOMPARE(VerificaSeArquivoTemEnderecos(write(content)), addressed);
        // A readable file, even an empty one, must raise no prompt.
        QCOMPARE(prompts->messages(), QStringList());
    }

    // The value after ':A' (end) or ':C' (checksum) is read as hex, blanks and tabs skipped, until
    // the first non-digit; 0 means no line or no digit, and the marker must be upper case at
    // column 0.
    void markers_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint32>("end");
        QTest::addColumn<qint32>("checksum");
        QTest::newRow("both") << QByteArray("01 02\r\n:A1F4\r\n:C3E8\r\n") << 500 << 1000;
        QTest::newRow("blanks and tabs between digits")
            << QByteArray(":A1 F\t4\r\n:C 3 E 8\r\n") << 500 << 1000;
        QTest::newRow("no digit after the marker") << QByteArray(":AXYZ\r\n:C\r\n") << 0 << 0;
        QTest::newRow("reading stops at a non-digit") << QByteArray(":A1F4G7\r\n") << 500 << 0;
        QTest::newRow("no marker lines") << QByteArray("01 02\r\n03 04\r\n") << 0 << 0;
        // The first ':C' line wins: 0x11 gives 17 and the later 0x22 is ignored.
        QTest::newRow("first of two checksum lines")
            << QByteArray(":A10\r\n:C11\r\n:C22\r\n") << 16 << 17;
        // Order does not matter: a ':C' line before the ':A' line is still read.
        QTest::newRow("checksum before the end line") << QByteArray(":C22\r\n:A10\r\n") << 16 << 34;
        QTest::newRow("lower-case marker not recognised")
            << QByteArray(":a1F4\r\n:c3E8\r\n") << 0 << 0;
        QTest::newRow("lower-case digits") << QByteArray(":Aff\r\n:C7ff0\r\n") << 255 << 0x7FF0;
        QTest::newRow("marker not at the line start") << QByteArray(" :A10\r\n") << 0 << 0;
        QTest::newRow("sixteen bits stay positive") << QByteArray(":AFFFF\r\n") << 65535 << 0;
        // Eight digits fill 32 bits, so 80000000 reads as INT_MIN and FFFFFFFF as -1, while FFFF
        // stays 65535.
        QTest::newRow("top bit of eight digits is the sign")
            << QByteArray(":A80000000\r\n:CFFFFFFFF\r\n") << qint32(INT_MIN) << -1;
        // A bare CR ends a line, so ":A20" and ":C30" are found and give 32 and 48.
        QTest::newRow("lines ended by CR alone") << QByteArray("01\r:A20\r:C30\r") << 32 << 48;
    }
    void markers() {
        QFETCH(QByteArray, content);
        QFETCH(qint32, end);
        QFETCH(qint32, checksum);
        const QString path = write(content);
        QCOMPARE(CalculaFimFirmware(path), end);
        QCOMPARE(CalculaCksFirmware(path), checksum);
        QCOMPARE(prompts->messages(), QStringList());
    }

    // A file that cannot be read is reported under the function's name and gives 0.
    void unreadableFile_data() {
        // Each failing function shows its own prompt titled with its name and text "<name>:
        // <failure>", and returns 0.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("failure");
        QTest::newRow("missing file") << "missing.hex" << QByteArray() << "53 File not found";
        // An empty path means the content is written to a file; nine digits overflow 32 bits and
        // give "6 Overflow" from both marker readers.
        QTest::newRow("value wider than 32 bits")
            << "" << QByteArray(":A123456789\r\n:C123456789\r\n") << "6 Overflow";
    }
    void unreadableFile() {
        QFETCH(QString, path);
        QFETCH(QByteArray, content);
        QFETCH(QString, failure);
        // A non-empty path names a file in dir that is never created.
        const QString file = path.isEmpty() ? write(content) : dir.filePath(path);
        QCOMPARE(CalculaFimFirmware(file), 0);
        QCOMPARE(CalculaCksFirmware(file), 0);
        QStringList expected{"CalculaFimFirmware: " + failure, "CalculaCksFirmware: " + failure};
        // The overflow row stops here, since VerificaSeArquivoTemEnderecos is not expected to fail
        // on a readable file.
        if (path.isEmpty()) {
            QCOMPARE(prompts->messages(), expected);
            return;
        }
        QCOMPARE(VerificaSeArquivoTemEnderecos(file), false);
        expected << "VerificaSeArquivoTemEnderecos: " + failure;
        QCOMPARE(prompts->messages(), expected);
        // The prompt title is the function name alone, checked on the first prompt shown.
        QCOMPARE(prompts->shown().first().title, QStringLiteral("CalculaFimFirmware"));
    }

    void lines() {
        // A line may end in CRLF, CR or LF alone; an empty line between two ends is kept, a final
        // end adds no empty line, and empty input gives no line.
        QCOMPARE(ImageLines("a\r\nb\rc\nd\r\n"), (QStringList{"a", "b", "c", "d"}));
        QCOMPARE(ImageLines("a\r\n\r\nb"), (QStringList{"a", "", "b"}));
        // Each byte becomes one character, not UTF-8: E9 gives é and 80 gives €.
        QCOMPARE(ImageLines("\xE9\x80"), QStringList{QStringLiteral("é€")});
        QCOMPARE(ImageLines(""), QStringList());
    }

    // Blocks hold up to 48 bytes, addresses advance by 0x30 from 0x800, and a block is sent only
    // while its address is at most the end; e.g. 9 lines of 16 make 800, 830, 860, then an empty
    // block at 890 because 890 <= 900.
    void blocks_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<bool>("addressed");
        QTest::addColumn<qint32>("end");
        QTest::addColumn<QString>("blocks");
        // With "addressed" true, the first seven characters of every data line are skipped unread,
        // so data always starts at 0x800 whatever the column says.
        const QString column = QStringLiteral("000800 ");
        QTest::newRow("three addressed lines of sixteen per block")
            << dataLines(9, 16, column) + QStringList{":A900"} << true << 0x900
            << "800:48 830:48 860:48 890:0";
        QTest::newRow("later address columns are not read")
            << QStringList{column + "00 01", "FFFFFF 02 03", ":A900"} << true << 0x900 << "800:4";
        QTest::newRow("plain lines from their first character")
            << dataLines(3, 20) + QStringList{":A900"} << false << 0x900 << "800:48 830:12";
        QTest::newRow("end line after a full block gives an empty block")
            << dataLines(6, 16, column) + QStringList{":A860"} << true << 0x860
            << "800:48 830:48 860:0";
        // After 96 bytes the next block would start at 0x860, which is past the end 0x85F, so
        // reading stops and no empty block is added.
        QTest::newRow("address past the end stops before the end line")
            << dataLines(6, 16, column) + QStringList{":A85F"} << true << 0x85F << "800:48 830:48";
        // Sixty bytes give 48 at 800 and 12 at 830, but 830 is past 82F, so the short block is
        // dropped.
        QTest::newRow("short block past the end is not sent")
            << dataLines(3, 20) + QStringList{":A82F"} << false << 0x82F << "800:48";
        QTest::newRow("no end line and end address 0: nothing")
            << dataLines(3, 16) << false << 0 << "";
        QTest::newRow("lines after the end line are not read")
            << dataLines(1, 4) + QStringList{":A900", "04 05"} << false << 0x900 << "800:4";
        // "000800" is only the address column, so it and the empty line add no byte.
        QTest::newRow("empty and short lines add nothing")
            << QStringList{column + "00", "", "000800", ":A900"} << true << 0x900 << "800:1";
        // A ':C' line among the data is skipped, so its digits are not read as bytes.
        QTest::newRow("a checksum line among the data is not data")
            << QStringList{"00 01", ":C1234", "02 03", ":A900"} << false << 0x900 << "800:4";
    }
    void blocks() {
        QFETCH(QStringList, lines);
        QFETCH(bool, addressed);
        QFETCH(qint32, end);
        QFETCH(QString, blocks);
        // Passing the lines straight in tests the block cutting apart from file reading.
        const QList<ImageBlock> result = ImageBlocks(lines, addressed, end);
        QCOMPARE(layout(result), blocks);
        // Contiguous, in file order: the test images count up from 0.
        QByteArray all;
        for (const ImageBlock& b : result)
            all += b.data;
        for (int i = 0; i < all.size(); ++i)
            QCOMPARE(quint8(all.at(i)), quint8(i));
    }

    // A data byte is two characters, blanks ignored, 0 without a digit.
    // Blocks as "address:count" pairs, the end address, and the refusal (empty: none).
    void firmwareArea_data() {
        // The end must be above 0x800 and at most 0xFFFF, and no block byte may pass 0xFFFF; the
        // refusal names the end, or the first outside byte of a block.
        QTest::addColumn<BlockLayout>("blocks");
        QTest::addColumn<int>("endAddress");
        QTest::addColumn<QString>("refused");
        using Blocks = BlockLayout;
        // The address appears as given, so end refusals show four upper-case digits ("0800"), a
        // negative end eight ("FFFFFFFF").
        const auto refusal = [](const char* address) {
            return QStringLiteral("Arquivo de firmware inválido: o endereço %1 está fora da área "
                                  "de firmware (0800 a FFFF).")
                .arg(QLatin1String(address));
        };
        QTest::newRow("inside") << Blocks{{0x800, 48}, {0x830, 16}} << 0x83F << QString();
        // 0xFFD0 + 48 = 0x10000, so the last byte sits at 0xFFFF and the block is accepted.
        QTest::newRow("last byte at FFFF") << Blocks{{0xFFD0, 48}} << 0xFFFF << QString();
        QTest::newRow("empty last block at FFFF") << Blocks{{0xFFFF, 0}} << 0xFFFF << QString();
        QTest::newRow("end just above the start") << Blocks{{0x800, 1}} << 0x801 << QString();
        QTest::newRow("end at the start") << Blocks{{0x800, 0}} << 0x800 << refusal("0800");
        QTest::newRow("end below the start") << Blocks{} << 0x7FF << refusal("07FF");
        QTest::newRow("end 0") << Blocks{} << 0 << refusal("0000");
        QTest::newRow("negative end") << Blocks{} << -1 << refusal("FFFFFFFF");
        QTest::newRow("end past FFFF") << Blocks{{0x800, 2}} << 0x12345 << refusal("12345");
        // 0xFFE0 + 48 = 0x10010, so the refusal names 0x10000, the first byte outside, not the
        // block start.
        QTest::newRow("block across FFFF, would wrap to 0000")
            << Blocks{{0xFFE0, 48}} << 0xFFFF << refusal("10000");
        QTest::newRow("empty block past FFFF")
            << Blocks{{0x10000, 0}} << 0xFFFF << refusal("10000");
        QTest::newRow("block wholly past FFFF, would wrap onto 0700")
            << Blocks{{0x10700, 4}} << 0xFFFF << refusal("10700");
    }
    void firmwareArea() {
        QFETCH(BlockLayout, blocks);
        QFETCH(int, endAddress);
        QFETCH(QString, refused);
        QList<ImageBlock> image;
        for (const auto& [address, count] : blocks)
            image.append({address, QByteArray(count, '\x55')});
        // Empty means every block and the end lie inside the area; otherwise the one address is
        // formatted by OutsideFirmwareAreaMessage.
        const std::optional<std::int32_t> outside = AddressOutsideFirmwareArea(image, endAddress);
        QCOMPARE(outside ? OutsideFirmwareAreaMessage(*outside) : QString(), refused);
    }

    // Every data line must read back as the bytes it shows; the first fault is
    // named by its line and column.  Empty: a sound image.
    void damagedImages_data() {
        // Columns count from 1 across the whole line, address column included: in "000810 02 ZZ
        // 04" the seven-character column and "02 " fill 1 to 10, so ZZ is at column 11.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("fault");
        const QString at = QStringLiteral("Arquivo de firmware inválido: linha %1, coluna %2: ");
        const QString notByte = QStringLiteral("\"%1\" não é um byte hexadecimal.");
        const QString notBlank =
            QStringLiteral("\"%1\" onde deveria haver um espaço entre dois bytes.");
        QTest::newRow("addressed")
            << QStringList{"000800 00 01 FF", "000810 a0 0b", ":A900"} << QString();
        // A blank at the line end and a tab between bytes are both accepted.
        QTest::newRow("plain, a blank at the line end")
            << QStringList{"00 01 ", "02\t03", ":A900"} << QString();
        QTest::newRow("checksum line before the end line")
            << QStringList{":C1234", "00 01", ":A900"} << QString();
        QTest::newRow("lines after the end line are not data")
            << QStringList{"00 01", ":A900", "ZZ"} << QString();
        QTest::newRow("bad digit, addressed")
            << QStringList{"000800 00 01", "000810 02 ZZ 04", ":A900"}
            << at.arg(2).arg(11) + notByte.arg("ZZ");
        QTest::newRow("bad digit, plain")
            << QStringList{"00 4G 01", ":A900"} << at.arg(1).arg(4) + notByte.arg("4G");
        QTest::newRow("a lone digit at the line end")
            << QStringList{"00 01 2", ":A900"} << at.arg(1).arg(7) + notByte.arg("2");
        // After "01" the single blank at column 6 is taken as the separator, so the pair " 0"
        // starting at column 7 is read as the next byte.
        QTest::newRow("two blanks between bytes")
            << QStringList{"00 01  02", ":A900"} << at.arg(1).arg(7) + notByte.arg(" 0");
        // "00" is read, then column 3 holds "0" where a blank must separate two bytes.
        QTest::newRow("no separator between bytes")
            << QStringList{"0001 02", ":A900"} << at.arg(1).arg(3) + notBlank.arg("0");
        QTest::newRow("another character as separator")
            << QStringList{"00,01", ":A900"} << at.arg(1).arg(3) + notBlank.arg(",");
        // The address column's seventh character must be a blank; here it is "0".
        QTest::newRow("address column without its blank")
            << QStringList{"000800 00", "00081001 02", ":A900"}
            << at.arg(2).arg(7) + QStringLiteral("\"0\" onde deveria haver um espaço.");
        QTest::newRow("no data line")
            << QStringList{":A900", ":C1234"}
            << QStringLiteral("Arquivo de firmware inválido: nenhuma linha de dados antes da "
                              "linha de fim (:A).");
        // Empty lines and ':C' lines are not data lines, so an image with only these before ':A'
        // has no data.
        QTest::newRow("only empty lines before the end")
            << QStringList{"", ":C1", ":A900"}
            << QStringLiteral("Arquivo de firmware inválido: nenhuma linha de dados antes da "
                              "linha de fim (:A).");
    }
    void damagedImages() {
        QFETCH(QStringList, lines);
        QFETCH(QString, fault);
        // Whether the lines have an address column is decided by HasAddressColumn from the same
        // lines, as the command line does.
        QCOMPARE(DataLineFault(lines, HasAddressColumn(lines)).value_or(QString()), fault);
    }

    // The command line also needs a checksum line with a value.
    void checksumLine_data() {
        // DeclaredChecksum gives the ':C' value, blanks skipped, of up to eight hex digits;
        // ChecksumLineFault tells a missing line apart from a line without such a value.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<qint32>("declared"); // -1: none
        QTest::addColumn<QString>("fault");
        const QString missing =
            QStringLiteral("Arquivo de firmware inválido: falta a linha de checksum (:C).");
        const QString empty = QStringLiteral("Arquivo de firmware inválido: a linha de checksum "
                                             "(:C) não tem o valor em hexadecimal de até 8 "
                                             "dígitos.");
        QTest::newRow("value") << QStringList{"00", ":A801", ":C1234"} << 0x1234 << QString();
        // Blanks are skipped between digits too, so ":C 1 2" gives 0x12.
        QTest::newRow("blanks before the value") << QStringList{":C 1 2"} << 0x12 << QString();
        QTest::newRow("zero is a value") << QStringList{":C0"} << 0 << QString();
        QTest::newRow("no checksum line") << QStringList{"00", ":A801"} << -1 << missing;
        QTest::newRow("nothing after the marker") << QStringList{":C"} << -1 << empty;
        QTest::newRow("no digit after the marker") << QStringList{":CZZ"} << -1 << empty;
        QTest::newRow("eight digits") << QStringList{":C12345678"} << 0x12345678 << QString();
        // Nine digits give no value and the same fault as no digit, instead of a truncated number.
        QTest::newRow("nine digits") << QStringList{":C123456789"} << -1 << empty;
    }
    void checksumLine() {
        QFETCH(QStringList, lines);
        QFETCH(qint32, declared);
        QFETCH(QString, fault);
        QCOMPARE(DeclaredChecksum(lines).value_or(-1), declared);
        QCOMPARE(ChecksumLineFault(lines).value_or(QString()), fault);
    }

    // The whole check the command line makes of a file before it reaches the unit.
    void imageFileFault_data() {
        // The checks run in order: the file exists, its data lines, its checksum line, then the
        // firmware area; each fault after the first is prefixed with the path.
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("fault");      // %1: the path
        QTest::newRow("sound") << QByteArray("000800 00 01\r\n:A0801\r\n:C1\r\n") << QString();
        QTest::newRow("missing") << QByteArray() << QStringLiteral("O arquivo %1 não existe.");
        QTest::newRow("damaged first")
            << QByteArray("00 ZZ\r\n:A0801\r\n")
            << QStringLiteral("%1: Arquivo de firmware inválido: linha 1, "
                              "coluna 4: \"ZZ\" não é um byte "
                              "hexadecimal.");
        QTest::newRow("then the checksum")
            << QByteArray("00 01\r\n:A0801\r\n")
            << QStringLiteral("%1: Arquivo de firmware inválido: falta a linha de checksum (:C).");
        // End 0x0800 is not above 0x800, so a file sound in every other way is refused for its
        // area.
        QTest::newRow("then the firmware area")
            << QByteArray("00 01\r\n:A0800\r\n:C1\r\n")
            << QStringLiteral("%1: Arquivo de firmware inválido: o endereço 0800 está fora da área "
                              "de firmware (0800 a FFFF).");
    }
    void imageFileFault() {
        QFETCH(QByteArray, content);
        QFETCH(QString, fault);
        // Empty content means missing.hex, which is never written.
        const QString path =
            content.isEmpty() ? dir.filePath(QStringLiteral("missing.hex")) : write(content);
        // Only texts holding %1 get the path, so the "sound" row expects an empty string.
        const QString expected = fault.contains(QStringLiteral("%1")) ? fault.arg(path) : fault;
        QCOMPARE(ImageFileFault(path).value_or(QString()), expected);
        // A folder gets its own message, checked with every row.
        QCOMPARE(ImageFileFault(dir.path()).value_or(QString()),
                 dir.path() + QStringLiteral(" é uma pasta, não um arquivo de firmware."));
    }

    void dataBytes() {
        // Bytes are read as two-character fields three columns apart: "1 ", ";2", "x3", "FF",
        // "zz", " 7" give 1, 0, 0, FF, 0, 7.
        const QList<ImageBlock> result = ImageBlocks({"1  ;2 x3 FF zz  7", ":A900"}, false, 0x900);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result[0].data, bytes({1, 0, 0, 0xFF, 0, 7}));
    }

    void progressPerLine() {
        QList<double> shares;
        // The callback gets a share per data line: (1 - (end - block address) / (end - 0x800)) *
        // 100.
        ImageBlocks(dataLines(6, 16) + QStringList{":A85F"}, false, 0x85F,
                    [&](double p) { shares << p; });
        // The sixth line completes the second block; the next address 0x860 passes the end, so no
        // share is reported for it.
        QCOMPARE(shares.size(), 5); // the sixth line passes the end
        QCOMPARE(shares[0], 0.0);
        // Lines one and two are still in the block at 0x800 and give 0; line three completes it,
        // so the address is 0x830 and the share is (1 - 47/95) * 100, about 50.53, with 0x85F -
        // 0x830 = 47 and 0x85F - 0x800 = 95.
        QCOMPARE(shares[2], (1.0 - 47.0 / 95.0) * 100.0);
        // Lines four and five stay in the block at 0x830, so they repeat the same share.
        QCOMPARE(shares[4], shares[2]);
    }

    void gatheringText_data() {
        QTest::addColumn<double>("percent");
        QTest::addColumn<QString>("text");
        QTest::newRow("one decimal") << 50.526 << "Acumulando dados... 50,5 %";
        // 12.25 is exact in binary, so this tie is settled by the formatting's rounding and gives
        // 12,2.
        QTest::newRow("half rounds to even") << 12.25 << "Acumulando dados... 12,2 %";
        // Whole values drop the decimal: 100.0 shows as "100", not "100,0".
        QTest::newRow("whole") << 100.0 << "Acumulando dados... 100 %";
        QTest::newRow("zero") << 0.0 << "Acumulando dados... 0 %";
    }
    void gatheringText() {
        QFETCH(double, percent);
        QFETCH(QString, text);
        // The decimal comma comes from the default locale, which is set back to C so later tests
        // format with a point.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        QCOMPARE(GatheringText(percent), text);
        QLocale::setDefault(QLocale::c());
    }

    void remainingTimeText_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("seconds only") << 45 << "Tempo restante: 45 s";
        // Minutes appear only from 60 s on: 80 s is 1 min and 20 s, and 120 s still shows "0 s".
        QTest::newRow("minutes and seconds") << 80 << "Tempo restante: 1 min 20 s";
        QTest::newRow("whole minutes") << 120 << "Tempo restante: 2 min 0 s";
        QTest::newRow("nothing left") << 0 << "Tempo restante: 0 s";
    }
    void remainingTimeText() {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(RemainingTimeText(seconds), text);
    }

    void memoryWritePayload_data() {
        QTest::addColumn<qint32>("address");
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QByteArray>("payload");
        // The payload is the address as two bytes low first, the data count as two bytes low
        // first, then the data; e.g. 0x0702 with two bytes gives 02 07 02 00 F0 7F.
        QTest::newRow("end address 7FF0")
            << 0x0702 << bytes({0xF0, 0x7F}) << bytes({0x02, 0x07, 0x02, 0x00, 0xF0, 0x7F});
        QTest::newRow("new-firmware flag") << 0x03FE << bytes({2}) << bytes({0xFE, 0x03, 1, 0, 2});
        QTest::newRow("empty block") << 0x0860 << QByteArray() << bytes({0x60, 0x08, 0, 0});
        // Only the low 16 bits of the address are kept: 0x10830 is sent as 30 08.
        QTest::newRow("low 16 bits of the address")
            << 0x10830 << bytes({9}) << bytes({0x30, 0x08, 1, 0, 9});
        // A full block carries count 48 as 30 00, then its 48 data bytes.
        QTest::newRow("full block")
            << 0x0830 << QByteArray(48, 'x') << bytes({0x30, 0x08, 48, 0}) + QByteArray(48, 'x');
    }
    void memoryWritePayload() {
        QFETCH(qint32, address);
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, payload);
        QCOMPARE(MemoryWritePayload(address, data), payload);
    }

    void skippedBlocks_data() {
        // The count skipped is percentage × count / 100, rounded half to even: 50% of 9 is 4.5 →
        // 4, 50% of 7 is 3.5 → 4, 10% of 5 is 0.5 → 0.
        QTest::addColumn<int>("percentage");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("skipped");
        QTest::newRow("none") << 0 << 9 << 0;
        QTest::newRow("4.5 rounds to 4") << 50 << 9 << 4;
        QTest::newRow("3.5 rounds to 4") << 50 << 7 << 4;
        QTest::newRow("0.5 rounds to 0") << 10 << 5 << 0;
        QTest::newRow("all") << 100 << 9 << 9;
        QTest::newRow("no blocks") << 60 << 0 << 0;
    }
    void skippedBlocks() {
        QFETCH(int, percentage);
        QFETCH(int, count);
        QFETCH(int, skipped);
        QCOMPARE(SkippedBlocks(percentage, count), skipped);
    }

    void hexText_data() {
        // Upper-case hex without padding, negatives as their 32-bit pattern, so -1 gives FFFFFFFF.
        QTest::addColumn<qint32>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("no leading zeros") << 0x01F4 << "1F4";
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("upper case") << 0x7FF0 << "7FF0";
        QTest::newRow("negative as 32 bits") << -1 << "FFFFFFFF";
    }
    void hexText() {
        QFETCH(qint32, value);
        QFETCH(QString, text);
        QCOMPARE(HexText(value), text);
    }
};

QTEST_MAIN(tst_FirmwareImage)
#include "tst_firmwareimage.moc"
