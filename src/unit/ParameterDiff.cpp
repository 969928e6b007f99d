#include "ParameterDiff.h"

#include "link/SecretMask.h"

namespace {

QString checkText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

QString entryText(const QStringList& entries, int index) {
    return index >= 0 && index < entries.size() ? entries.at(index) : QString();
}

} // namespace

const QList<ParameterField>& ComparedFields() {
    static const QList<ParameterField> fields = {
        ParameterField::Id,
        ParameterField::NewId,
        ParameterField::HwPassword,
        ParameterField::PIN,
        ParameterField::IP,
        ParameterField::Port,
        ParameterField::IP2,
        ParameterField::Port2,
        ParameterField::TmpAutentica,
        ParameterField::APN,
        ParameterField::Username,
        ParameterField::Password,
        ParameterField::APN2,
        ParameterField::Username2,
        ParameterField::Password2,
        ParameterField::Fone1,
        ParameterField::Fone2,
        ParameterField::Speed,
        ParameterField::Parity,
        ParameterField::StopBit,
        ParameterField::Delay,
        ParameterField::Criptografia,
        ParameterField::EnableDutyCicle,
        ParameterField::DutyCicleOn,
        ParameterField::DutyCicleTotal,
    };
    return fields;
}

bool IsSecret(ParameterField field) {
    return field == ParameterField::HwPassword || field == ParameterField::PIN ||
           field == ParameterField::Password || field == ParameterField::Password2;
}

QString PlainValue(const UnitParameters& p, ParameterField field) {
    if (const QString* text = p.text(field))
        return *text;
    switch (field) {
    case ParameterField::Speed:
        return entryText(SpeedEntries(), p.speed);
    case ParameterField::Parity:
        return entryText(ParityEntries(), p.parity());
    case ParameterField::StopBit:
        return checkText(p.stopBit());
    case ParameterField::Criptografia:
        return checkText(p.criptografia);
    case ParameterField::EnableDutyCicle:
        return checkText(p.enableDutyCicle);
    default:
        return {};
    }
}

QString Masked(const QString& secret) {
    return secret.isEmpty() ? secret : kSecretMask;
}

QString ShownValue(const UnitParameters& p, ParameterField field) {
    const QString value = PlainValue(p, field);
    return IsSecret(field) ? Masked(value) : value;
}

QList<FieldComparison> CompareParameters(const UnitParameters& mine, const UnitParameters& unit,
                                         const QSet<ParameterField>& readBack) {
    QList<FieldComparison> rows;
    for (ParameterField field : ComparedFields()) {
        FieldComparison row{field, FieldCaption(field), ShownValue(mine, field), kNotRead};
        row.readBack = readBack.contains(field);
        if (row.readBack) {
            row.theirs = ShownValue(unit, field);
            row.differs = PlainValue(mine, field) != PlainValue(unit, field);
        }
        rows << row;
    }
    return rows;
}
