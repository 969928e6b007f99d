// Reads arbitrary bytes as a production run's files: the --skip-done record
// (one JSON object a line, a cut last line skipped) and the unit list
// (spreadsheet text).  Neither may crash, whatever a disk or an editor left.
#include "FuzzSupport.h"
#include "cli/CsvTable.h"
#include "cli/UnitRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::QuietReports();
    const QByteArray bytes = fuzz::Bytes(data, size);
    QSet<QString> done;
    DoneUnitsIn(bytes, done);
    QString error;
    ReadCsv(bytes, error);
    return 0;
}
