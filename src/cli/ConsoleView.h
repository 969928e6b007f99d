#pragma once
#include "runner/CommandView.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// A running command shown on standard error: a bar redrawn in place on a
// terminal, one plain line per change otherwise (logs, pipes).
class ConsoleView : public CommandView {
public:
    // quiet: no progress at all, only the lines of line().
    explicit ConsoleView(std::FILE* stream = stderr, bool quiet = false);

    void showProgress(int value, const QString& status) override;
    QString statusText() const override { return m_status; }
    void endCommand() override;
    // A failed check's message has gone to the console already; there is no field to focus.
    void focusField(ParameterField) override {}
    void showFirmwareCaption(const QString& caption) override { m_firmware = caption; }
    void showFirmwareVersion(const FirmwareVersion& version) override;
    // The signal command prints its reading as its result.
    void showSignalCaption(const QString&) override {}
    double readySeconds() const override { return 0.0; }
    void showFailureDetail(const QString& detail) override;
    void showAnsweredAs(const QString& id) override;

    // Writes one line of its own (a message, a result) below the bar.
    void line(const QString& text);

    const QString& firmwareCaption() const { return m_firmware; }
    // The versions the unit gave in this run, in order ("2.3.1.0").
    const QStringList& versionsSeen() const { return m_versions; }
    // The messages written by line(), in order.
    const QStringList& messages() const { return m_messages; }
    // The new identifier the unit last answered under; empty when it answered as addressed.
    const QString& answeredAs() const { return m_answeredAs; }

private:
    void clearBar();

    std::FILE* m_stream;
    bool m_terminal;
    bool m_quiet;
    bool m_barShown = false;
    int m_value = 0;
    QString m_status;
    QString m_lastLine;
    QString m_firmware;
    QStringList m_versions;
    QString m_answeredAs;
    QStringList m_messages;
};
