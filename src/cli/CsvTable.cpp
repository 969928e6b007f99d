#include "CsvTable.h"

#include "platform/Text.h"

#include <QStringDecoder>

namespace {

// The first ',' or ';' of the first line that is not blank, outside quotes;
// ',' when neither is there.
QChar separatorOf(const QString& text) {
    bool quoted = false;
    bool seen = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (!quoted && (c == QLatin1Char(',') || c == QLatin1Char(';')))
            return c;
        else if (!quoted && (c == QLatin1Char('\r') || c == QLatin1Char('\n')) && seen)
            break;
        seen = seen || !c.isSpace();
    }
    return QLatin1Char(',');
}

class Reader {
public:
    Reader(QString text, QChar separator) : m_text(std::move(text)), m_separator(separator) {}

    // The next row, or none at the end; error set on an unclosed quote.
    std::optional<CsvRow> next(QString& error) {
        while (m_pos < m_text.size()) {
            CsvRow row{m_row, {}};
            if (!readRow(row.cells)) {
                error = QStringLiteral("linha %1: aspas sem fim").arg(row.line);
                return std::nullopt;
            }
            if (row.cells.size() > 1 || !row.cells.first().isEmpty())
                return row;
        }
        return std::nullopt;
    }

private:
    bool readRow(QStringList& cells) {
        for (;;) {
            QString cell;
            if (!readCell(cell))
                return false;
            cells << cell;
            if (m_pos >= m_text.size())
                return true;
            const QChar c = m_text.at(m_pos++);
            if (c == m_separator)
                continue;
            endLine(c);
            return true;
        }
    }

    // One field, up to the separator or line end that follows it (not taken).
    bool readCell(QString& cell) {
        while (m_pos < m_text.size() && isBlank(m_text.at(m_pos)))
            ++m_pos;
        if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('"'))
            return readQuoted(cell);
        while (m_pos < m_text.size() && !endsCell(m_text.at(m_pos)))
            cell += m_text.at(m_pos++);
        cell = cell.trimmed();
        return true;
    }

    bool readQuoted(QString& cell) {
        ++m_pos; // the opening quote
        for (;;) {
            if (m_pos >= m_text.size())
                return false;
            const QChar c = m_text.at(m_pos++);
            if (c == QLatin1Char('"')) {
                if (m_pos < m_text.size() && m_text.at(m_pos) == QLatin1Char('"')) {
                    cell += c;
                    ++m_pos;
                    continue;
                }
                break;
            }
            cell += c;
        }
        // Blanks between the closing quote and the separator are no part of the field.
        while (m_pos < m_text.size() && !endsCell(m_text.at(m_pos)))
            ++m_pos;
        return true;
    }

    // A line end inside quotes stays in its cell and its row: rows are
    // counted as a spreadsheet numbers them.
    void endLine(QChar c) {
        if (c == QLatin1Char('\r') && m_pos < m_text.size() &&
            m_text.at(m_pos) == QLatin1Char('\n'))
            ++m_pos;
        ++m_row;
    }

    bool endsCell(QChar c) const {
        return c == m_separator || c == QLatin1Char('\r') || c == QLatin1Char('\n');
    }
    static bool isBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

    QString m_text;
    QChar m_separator;
    qsizetype m_pos = 0;
    int m_row = 1;
};

} // namespace

std::optional<CsvTable> ReadCsv(QByteArray text, QString& error) {
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    CsvTable table;
    // What a spreadsheet saves on Windows: not UTF-8, so Windows-1252.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8(text);
    if (utf8.hasError()) {
        decoded = FromCp1252(text);
        table.windows1252 = true;
    }
    Reader reader(decoded, separatorOf(decoded));
    std::optional<CsvRow> row = reader.next(error);
    if (!row) {
        if (error.isEmpty())
            error = QStringLiteral("a lista não tem nenhuma linha");
        return std::nullopt;
    }
    table.header = *row;
    while ((row = reader.next(error)))
        table.rows << *row;
    if (!error.isEmpty())
        return std::nullopt;
    return table;
}
