/*
 * Builds the service report as one self-contained HTML page and saves it. CollectServiceReport
 * gathers the clock, the program's version, the frame ring and the error log's last lines, along
 * with what the caller knows of the connection, the unit and the parameters, into a
 * ServiceReportInput. ServiceReportHtml turns that input into the page one section at a time:
 * general, connection, unit, parameters, frames and error log. Each section comes from a small
 * helper that returns an HTML fragment, and every outside text passes through escaped before it
 * reaches the markup. ServiceReportFileName and SaveServiceReport then name the page and write it.
 */
#include "ServiceReport.h"

#include "platform/SaveFile.h"

#include "buildinfo.h"
#include "link/FrameText.h"
#include "link/LogTail.h"
#include "platform/Clock.h"
#include "unit/ParameterDiff.h"

namespace {

using Row = QPair<QString, QString>;

// The stylesheet travels inside the page, so the file shows the same on its own. In the frames
// table the short cells keep to one line, while only the cell with class "data" may wrap, at any
// character.
const QString kStyle = QStringLiteral(
    "body{font-family:sans-serif;font-size:10pt;margin:1.5em;color:#222}"
    "h1{font-size:16pt}h2{font-size:12pt;margin-top:1.5em;border-bottom:1px solid #999}"
    "table{border-collapse:collapse}th,td{border:1px solid #bbb;padding:2px 6px;"
    "text-align:left;vertical-align:top}th{background:#eee}"
    "table.frames{width:100%}"
    "table.frames td{font-family:monospace;font-size:9pt;white-space:nowrap}"
    "table.frames td.data{white-space:normal;overflow-wrap:anywhere}"
    "pre{font-size:9pt;white-space:pre-wrap;background:#f6f6f6;padding:6px}"
    ".note{font-style:italic}");

// Outside text as page text: markup escaped, line ends made plain, and the
// control characters a page may not carry replaced.
QString escaped(const QString& text) {
    // CR LF is folded to LF before the control-character pass, so a Windows line end does not
    // leave a lone CR to be turned into a replacement character.
    QString clean = text;
    clean.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : clean) {
        // Every code below 0x20 except LF and tab becomes U+FFFD. A NUL or ESC byte from a unit's
        // reply, for example, shows as the replacement mark instead of reaching the page.
        if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
            c = QChar(QChar::ReplacementCharacter);
    }
    // Escaping comes last, so the replacement characters and line ends pass through unchanged
    // while &, < and > from the text cannot open markup.
    return clean.toHtmlEscaped();
}

// An empty reading shows the kNotRead text instead of an empty cell.
QString orNotRead(const QString& text) {
    return text.isEmpty() ? kNotRead : text;
}

QString yesNo(bool on) {
    return on ? QStringLiteral("Sim") : QStringLiteral("Não");
}

QString heading(const QString& title) {
    return QStringLiteral("<h2>%1</h2>\n").arg(escaped(title));
}

QString note(const QString& text) {
    return QStringLiteral("<p class=\"note\">%1</p>\n").arg(escaped(text));
}

QString preformatted(const QString& text) {
    return QStringLiteral("<pre>%1</pre>\n").arg(escaped(text));
}

// Captions on the left, values on the right.
QString captionTable(const QList<Row>& rows) {
    // Both the caption and the value are escaped, so a value such as "<b>" shows as typed.
    QString html = QStringLiteral("<table>\n");
    for (const Row& row : rows)
        html += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n")
                    .arg(escaped(row.first), escaped(row.second));
    return html + QStringLiteral("</table>\n");
}

// The tag itself goes into the markup unescaped: it is chosen by the caller and is never text from
// outside.
QString cells(const QStringList& texts, const QString& tag) {
    QString html;
    for (const QString& text : texts)
        html += QStringLiteral("<%1>%2</%1>").arg(tag, escaped(text));
    return html;
}

// TransportKind::None and any value the switch does not name end at "nenhum".
QString transportText(TransportKind kind) {
    switch (kind) {
    case TransportKind::Serial:
        return QStringLiteral("Porta serial");
    case TransportKind::Tcp:
        return QStringLiteral("Porta TCP");
    case TransportKind::Modem:
        return QStringLiteral("Modem na porta serial");
    case TransportKind::None:
        break;
    }
    return QStringLiteral("nenhum");
}

QString generalSection(const ServiceReportInput& in) {
    // The date shows as day/month/year with a 24-hour time. This section is the only one without a
    // heading.
    return captionTable({
        {QStringLiteral("Data"), in.at.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"))},
        {QStringLiteral("Versão do programa"), in.toolVersion},
        {QStringLiteral("Id NORVA"), in.parameters.id},
    });
}

// How the unit was reached: the relay's address over TCP, the serial line
// (and the modem's number) otherwise; with no transport chosen, all of it.
QList<Row> lineRows(const ConnectionSettings& c) {
    // With no device path, the port is named from its number: commPort 3 gives "COM3".
    const QString port =
        c.devicePath.isEmpty() ? QStringLiteral("COM%1").arg(c.commPort) : c.devicePath;
    const QList<Row> relay = {{QStringLiteral("IP do host"), c.host},
                              {QStringLiteral("Porta de serviço"), c.hostPort}};
    const QList<Row> serial = {{QStringLiteral("Porta serial"), port},
                               {QStringLiteral("Configuração da porta"), c.lineSettings}};
    const Row modem = {QStringLiteral("Telefone do modem"), c.phone};
    switch (c.transport) {
    case TransportKind::Tcp:
        return relay;
    case TransportKind::Serial:
        return serial;
    case TransportKind::Modem:
        return serial + QList<Row>{modem};
    case TransportKind::None:
        break;
    }
    // With no transport chosen, every row is shown, in this order: serial, then relay, then the
    // modem's phone.
    return serial + relay + QList<Row>{modem};
}

QString connectionSection(const ConnectionSettings& c) {
    QList<Row> rows = {{QStringLiteral("Comunica via"), transportText(c.transport)}};
    rows += lineRows(c);
    // Settings shared by every transport follow the line rows. "Passos por tick" reads "Sim" only
    // when pacing is Pacing::Ticks.
    rows += QList<Row>{
        {QStringLiteral("Tempo de espera (seg)"), QString::number(c.waitSeconds)},
        {QStringLiteral("Retentativas"), QString::number(c.retries)},
        {QStringLiteral("Ignora resposta do hardware"), yesNo(c.ignoreAnswer)},
        {QStringLiteral("Bypass Checksum"), yesNo(c.bypassChecksum)},
        {QStringLiteral("Passos por tick"), yesNo(c.pacing == Pacing::Ticks)},
    };
    return heading(QStringLiteral("Conexão")) + captionTable(rows);
}

QString unitSection(const UnitReadings& unit) {
    QString html = heading(QStringLiteral("Unidade"));
    // When the unit was not logged in, only the firmware is shown, as last read, and the signal
    // and status rows are left out entirely.
    if (!unit.connected)
        return html +
               note(QStringLiteral("A unidade não estava conectada (sem login): "
                                   "sinal e status não lidos.")) +
               captionTable({{QStringLiteral("Firmware (último lido)"), orNotRead(unit.firmware)}});
    html += captionTable({{QStringLiteral("Firmware"), orNotRead(unit.firmware)},
                          {QStringLiteral("Sinal"), orNotRead(unit.signal)}});
    html += QStringLiteral("<h3>Status do equipamento</h3>\n");
    // The status keeps its line breaks inside the pre block: escaped has already turned its CR LF
    // ends into LF.
    return html + (unit.status.isEmpty() ? note(kNotRead) : preformatted(unit.status));
}

// Values the unit did not tell are never shown as if it held them.
QString parameterSection(const UnitParameters& p, ParameterSource source) {
    QList<Row> rows;
    // One row comes for each of ComparedFields, with its value taken from ShownValue.
    for (ParameterField field : ComparedFields())
        rows << Row{FieldCaption(field), ShownValue(p, field)};
    // Values from the form get their own heading and note, so they are not mistaken for values
    // read from the unit.
    if (source == ParameterSource::Form)
        return heading(QStringLiteral("Valores do formulário (não lidos da unidade)")) +
               note(QStringLiteral("Senhas e PIN mascarados.")) + captionTable(rows);
    return heading(QStringLiteral("Parâmetros (senhas e PIN mascarados)")) + captionTable(rows);
}

// The payload wraps inside the page; the short texts beside it keep to one line.
QString frameRow(const QStringList& texts) {
    QString html = QStringLiteral("<tr>");
    // Only the column at FrameDataColumn gets class "data", which the stylesheet lets wrap.
    for (int column = 0; column < texts.size(); ++column)
        html += (column == FrameDataColumn() ? QStringLiteral("<td class=\"data\">%1</td>")
                                             : QStringLiteral("<td>%1</td>"))
                    .arg(escaped(texts.at(column)));
    return html + QStringLiteral("</tr>\n");
}

QString frameSection(const QList<LoggedFrame>& frames) {
    // The heading counts the frames actually present, which may be zero.
    QString html = heading(QStringLiteral("Últimos quadros (%1)").arg(frames.size()));
    if (frames.isEmpty())
        return html + note(QStringLiteral("Nenhum quadro registrado."));
    html += QStringLiteral("<table class=\"frames\">\n<tr>") +
            cells(FrameColumns(), QStringLiteral("th")) + QStringLiteral("</tr>\n");
    for (const LoggedFrame& frame : frames)
        html += frameRow(FrameRow(frame));
    return html + QStringLiteral("</table>\n");
}

QString logSection(const QStringList& lines) {
    const QString html =
        heading(QStringLiteral("Registro de erros (últimas %1 linhas)").arg(lines.size()));
    if (lines.isEmpty())
        return html + note(QStringLiteral("Nenhuma linha no registro de erros."));
    return html + preformatted(lines.join(QLatin1Char('\n')));
}

} // namespace

QString ToolVersionText() {
    // Gives the product name followed by major.minor.revision. Versions 1, 0 and 0, for example,
    // give "<name> 1.0.0".
    return QStringLiteral("%1 %2.%3.%4")
        .arg(QString::fromUtf8(buildinfo::ProductName))
        .arg(buildinfo::Major)
        .arg(buildinfo::Minor)
        .arg(buildinfo::Revision);
}

ServiceReportInput CollectServiceReport(const UnitParameters& p, ParameterSource source,
                                        const ConnectionSettings& connection,
                                        const UnitReadings& unit) {
    // The brace list follows the declaration order of ServiceReportInput's members. The frame ring
    // and the log are read at this call, so the report shows them as they stood at collection.
    return {Clock::Now(),
            ToolVersionText(),
            connection,
            unit,
            p,
            source,
            Frames().entries(),
            LastLogLines(kReportLogLines)};
}

QString ServiceReportHtml(const ServiceReportInput& in) {
    const QString title = QStringLiteral("Relatório de serviço");
    // "%1" appears twice, so the title fills both the <title> and the <h1>. A single arg call with
    // two strings replaces both markers in one pass, so nothing in kStyle is read as a marker. The
    // sections follow in a fixed order.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"pt-BR\">\n<head>\n"
                          "<meta charset=\"utf-8\">\n<title>%1</title>\n<style>%2</style>\n"
                          "</head>\n<body>\n<h1>%1</h1>\n")
               .arg(title, kStyle) +
           generalSection(in) + connectionSection(in.connection) + unitSection(in.unit) +
           parameterSection(in.parameters, in.parametersFrom) + frameSection(in.frames) +
           logSection(in.logLines) + QStringLiteral("</body>\n</html>\n");
}

// The identifier is what the operator typed: only its letters, digits and
// dashes go into a file name, so it can never name another folder.
QString ServiceReportFileName(const QString& unitId, const QDateTime& at) {
    QString id;
    // Only letters (non-ASCII letters included), digits and '-' are kept. An id of "ab/../c d"
    // keeps "abcd".
    for (const QChar c : unitId) {
        if (c.isLetterOrNumber() || c == QLatin1Char('-'))
            id += c;
    }
    const QString stamp = at.toString(QStringLiteral("yyyyMMdd-HHmm"));
    // An id with nothing left after filtering gives the name without the id part.
    return id.isEmpty() ? QStringLiteral("Relatorio-%1.html").arg(stamp)
                        : QStringLiteral("Relatorio-%1-%2.html").arg(id, stamp);
}

bool SaveServiceReport(const QString& path, const QString& html, QString& error) {
    // The page is encoded as UTF-8, matching its meta charset. SaveWholeFile returns a reason only
    // on failure.
    const std::optional<QString> reason = SaveWholeFile(path, html.toUtf8());
    // On success error is cleared, so a stale message from an earlier call never survives.
    error = reason.value_or(QString());
    return !reason;
}
