#include "Password.h"

#include <QFile>

#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

const char* const kEnvironment = "QUELLMAR_PASSWORD";

std::optional<QString> fromFile(const QString& name, QString& error) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("--password-file: %1: %2").arg(name, file.errorString());
        return std::nullopt;
    }
    const QByteArray line = file.readLine(1024);
    // Blanks around the digits (an editor's trailing space or newline) are not the password's.
    return QString::fromUtf8(line).trimmed();
}

// Asks on the terminal; what is typed is not echoed.
std::optional<QString> fromTerminal() {
    if (!isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs("Senha da unidade: ", stderr);
    std::fflush(stderr);
    termios saved{};
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    std::string line;
    const bool read = static_cast<bool>(std::getline(std::cin, line));
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
    if (!read)
        return std::nullopt;
    return QString::fromStdString(line);
}

} // namespace

std::optional<QString> ResolvePassword(const PasswordSource& source, QString& error) {
    if (!source.digits.isEmpty())
        return source.digits;
    if (!source.file.isEmpty())
        return fromFile(source.file, error);
    if (qEnvironmentVariableIsSet(kEnvironment))
        return qEnvironmentVariable(kEnvironment);
    if (auto typed = fromTerminal())
        return typed;
    error = QStringLiteral("no password: give --password, --password-file or QUELLMAR_PASSWORD");
    return std::nullopt;
}
