#pragma once
#include "runner/CommandView.h"

#include <QString>
#include <QStringList>

#include <cstdio>

// A running command shown on standard error: a bar redrawn in place on a
// terminal, one plain line per change otherwise (logs, pipes).
class ConsoleView : public CommandView {
public:
    explicit ConsoleView(std::FILE* stream = stderr);

    void showProgress(int value, const QString& status) override;
    QString statusText() const override { return m_status; }
    void endCommand() override;
    void focusField(ParameterField field) override;
    void showFirmwareCaption(const QString& caption) override { m_firmware = caption; }
    void showSignalCaption(const QString& caption) override { m_signal = caption; }

    // Writes one line of its own (a message, a result) below the bar.
    void line(const QString& text);

    const QString& firmwareCaption() const { return m_firmware; }
    const QString& signalCaption() const { return m_signal; }
    // The field a failed check named, if any.
    const QString& focusedField() const { return m_focused; }

private:
    void clearBar();

    std::FILE* m_stream;
    bool m_terminal;
    bool m_barShown = false;
    int m_value = 0;
    QString m_status;
    QString m_lastLine;
    QString m_firmware;
    QString m_signal;
    QString m_focused;
};
