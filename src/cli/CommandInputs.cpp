#include "CommandInputs.h"

#include "config/ConfigFile.h"
#include "config/ParameterSettings.h"
#include "config/WriteParameters.h"
#include "firmware/FirmwareImage.h"
#include "platform/InputFile.h"

#include <QJsonDocument>
#include <QJsonObject>

QByteArray ValuesText(const ParameterValues& values) {
    QJsonObject object;
    for (const auto& [key, value] : values)
        object.insert(key, value);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

ParameterValues ValuesFromEnvironment() {
    const QJsonObject object = QJsonDocument::fromJson(qgetenv(kValuesVariable)).object();
    ParameterValues values;
    for (auto it = object.begin(); it != object.end(); ++it)
        values.append({it.key(), it.value().toString()});
    return values;
}

std::optional<QString> LoadCommandFile(const CliOptions& o, const QString& password,
                                       StoredParameters& s) {
    if (auto fault = ConfigFileFault(o.file, s))
        return fault;
    // A value may be a secret: its key is named, never the value.
    for (const auto& [key, value] : o.values) {
        if (!TakeStoredUnitValue(s, key, value))
            return QStringLiteral("%1: o valor não pôde ser lido.").arg(key);
    }
    s.unit.id = o.id;
    s.unit.hwPassword = password;
    return std::nullopt;
}

// The transfer asks before the first block; unanswered, it would stop there.
std::optional<QString> UnansweredFault(const CliOptions& o) {
    if (o.command != CliCommand::Firmware || o.yes)
        return std::nullopt;
    return QStringLiteral("firmware pergunta \"Tem certeza que deseja enviar o firmware?\" "
                          "antes de enviar: use --yes");
}

std::optional<QString> CommandInputFault(const CliOptions& o, const QString& password) {
    switch (o.command) {
    case CliCommand::Write:
    case CliCommand::Diff: {
        // A set the write would refuse is no set a unit can hold: diff
        // refuses it too, instead of reporting its values as differences.
        StoredParameters s;
        if (auto fault = LoadCommandFile(o, password, s))
            return fault;
        return WriteFault(s.unit);
    }
    case CliCommand::Firmware:
        if (auto fault = ImageFileFault(o.file))
            return fault;
        return UnansweredFault(o);
    case CliCommand::Read:
    case CliCommand::Report:
        return o.out.isEmpty() ? std::nullopt : OutputFileFault(o.out);
    case CliCommand::Version:
    case CliCommand::Status:
    case CliCommand::Signal:
    case CliCommand::Check:
        break;
    }
    return std::nullopt;
}
