#include "Password.h"

#include "Interrupt.h"
#include "platform/InputFile.h"

#include <QCoreApplication>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

const char* const kEnvironment = "QUELLMAR_PASSWORD";

// The first line of a file or a pipe (a secret tool's <(…), standard input).
std::optional<QString> fromFile(const QString& name, QString& error) {
    // Far more than the longest password a login carries, far less than a device's stream.
    constexpr qint64 kLargestPasswordFile = 64 * 1024;
    QByteArray bytes;
    if (const auto fault =
            InputFileFault(name, QStringLiteral("de senha"), &bytes, kLargestPasswordFile)) {
        error = QStringLiteral("--password-file: %1").arg(*fault);
        return std::nullopt;
    }
    const QByteArray line = bytes.left(bytes.indexOf('\n'));
    // Blanks around the digits (an editor's trailing space or newline) are not the password's.
    const QString password = QString::fromUtf8(line).trimmed();
    // An empty file, or a pipe nobody writes to.
    if (password.isEmpty()) {
        error = QStringLiteral("--password-file: %1: a primeira linha não traz a senha").arg(name);
        return std::nullopt;
    }
    return password;
}

// One line typed on the terminal, or none when the interrupt's descriptor
// became readable (a signal) or the input ended first.
std::optional<std::string> typedLine(int interrupt) {
    std::string line;
    for (;;) {
        pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {interrupt, POLLIN, 0}};
        if (::poll(watched, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (watched[1].revents != 0)
            return std::nullopt;
        char c = 0;
        if (::read(STDIN_FILENO, &c, 1) != 1)
            return std::nullopt;
        if (c == '\n')
            return line;
        line += c;
    }
}

// Asks on the terminal; what is typed is not echoed.
std::optional<QString> fromTerminal(int interrupt) {
    std::fputs("Senha da unidade: ", stderr);
    std::fflush(stderr);
    termios saved{};
    const bool quiet = tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        tcsetattr(STDIN_FILENO, TCSANOW, &silent);
    }
    const std::optional<std::string> line = typedLine(interrupt);
    if (quiet)
        tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    std::fputs("\n", stderr);
    if (!line)
        return std::nullopt;
    return QString::fromStdString(*line);
}

} // namespace

std::optional<QString> ResolvePassword(const PasswordSource& source, QString& error,
                                       const Interrupt& interrupt) {
    if (!source.digits.isEmpty())
        return source.digits;
    if (!source.file.isEmpty())
        return fromFile(source.file, error);
    if (qEnvironmentVariableIsSet(kEnvironment))
        return qEnvironmentVariable(kEnvironment);
    if (isatty(STDIN_FILENO)) {
        if (auto typed = fromTerminal(interrupt.descriptor()))
            return typed;
        // The signal is taken by the event loop: the caller ends as it says.
        QCoreApplication::processEvents();
        if (interrupt.raised())
            return std::nullopt;
    }
    error = QStringLiteral("no password: give --password, --password-file or QUELLMAR_PASSWORD");
    return std::nullopt;
}

// The login carries the password as one byte a digit: ASCII 0 to 9 only (other
// scripts' digits have no byte value for the unit), at most as many as a
// frame's length field counts.
std::optional<QString> PasswordFault(const QString& password) {
    constexpr qsizetype kMostDigits = 32767;
    if (password.isEmpty())
        return QStringLiteral("falta a senha");
    if (!std::all_of(password.begin(), password.end(),
                     [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return QStringLiteral("A senha deve ter só dígitos.");
    if (password.size() > kMostDigits)
        return QStringLiteral("A senha passa de %1 dígitos.").arg(kMostDigits);
    return std::nullopt;
}
