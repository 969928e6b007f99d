/*
 * Builds the field-by-field comparison between the parameters on this side and those read from a
 * unit, without ever showing a secret in the clear. PlainValue turns every field into comparable
 * text: text members as they stand, list indexes into their entry text, and checks into "0" or
 * "1". CompareParameters walks ComparedFields in order. For each field the unit read back, it
 * compares either the raw bytes the unit's answer held or, failing those, the unit's plain value.
 * An Id difference explained by a pending new identifier is annotated and cleared.
 * TextsNotShownInFull and TextsNotShownMessage report held texts that the shown values do not
 * reproduce.
 */
#include "ParameterDiff.h"

#include "link/SecretMask.h"
#include "platform/Text.h"

namespace {

QString checkText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// An index of -1 or past the list end gives an empty string. Because the tenth speed entry is
// itself empty, an unset speed (-1) and index 9 give the same text and compare equal.
QString entryText(const QStringList& entries, int index) {
    return index >= 0 && index < entries.size() ? entries.at(index) : QString();
}

// Only the four IsSecret fields are masked; every other value passes through unchanged.
QString shownAs(ParameterField field, const QString& value) {
    return IsSecret(field) ? Masked(value) : value;
}

// A text on this side is what the unit holds when a write would send exactly
// the held bytes.
bool holdsText(const UnitParameters& p, ParameterField field, const QByteArray& held) {
    // Encodes this side's plain value with ToCp1252 and compares it byte for byte, so any byte
    // that differs, or a difference in length, makes the text count as not held.
    return ToCp1252(PlainValue(p, field)) == held;
}

// The unit stores the new identifier mine wrote but answers under the old one
// until its next reset: no difference.
bool identifierPending(const UnitParameters& mine, const UnitParameters& unit) {
    // Both identifiers are trimmed. An empty newId, or one equal to mine's current id, never
    // counts as pending. Example: mine.id "7", mine.newId "9" and unit.id "9" give true.
    const QString newId = mine.newId.trimmed();
    return !newId.isEmpty() && newId != mine.id.trimmed() && unit.id.trimmed() == newId;
}

} // namespace

// Key and Sinal are absent, so they are never compared or reported. The order here is the row
// order of every comparison and of TextsNotShownInFull.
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

// A field with a text member always returns that text, even if it also appears in the switch
// below. Fields that have neither, such as Sinal, give an empty string.
QString PlainValue(const UnitParameters& p, ParameterField field) {
    if (const QString* text = p.text(field))
        return *text;
    switch (field) {
    case ParameterField::Speed:
        return entryText(SpeedEntries(), p.speed);
    case ParameterField::Parity:
        // Parity is read through its accessor, so the -1 of "no parity chosen" gives an empty
        // string.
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

// An empty secret stays empty, so an unset password is shown as unset and not as the mask.
QString Masked(const QString& secret) {
    return secret.isEmpty() ? secret : kSecretMask;
}

QString ShownValue(const UnitParameters& p, ParameterField field) {
    return shownAs(field, PlainValue(p, field));
}

QList<FieldComparison> CompareParameters(const UnitParameters& mine, const UnitParameters& unit,
                                         const QSet<ParameterField>& readBack,
                                         const HeldTexts& held) {
    QList<FieldComparison> rows;
    for (ParameterField field : ComparedFields()) {
        // A row starts as "não lido" with differs false; a field missing from readBack keeps both.
        FieldComparison row{field, FieldCaption(field), ShownValue(mine, field), kNotRead};
        row.readBack = readBack.contains(field);
        const auto text = held.constFind(field);
        // Held bytes take precedence over the unit's parsed value, because the parsed text may
        // have lost characters when it was read.
        if (row.readBack && text != held.cend()) {
            row.theirs = shownAs(field, FromCp1252(*text));
            row.differs = !holdsText(mine, field, *text);
        } else if (row.readBack) {
            row.theirs = ShownValue(unit, field);
            // Unmasked values are compared, so two different secrets still differ even though both
            // rows show the mask.
            row.differs = PlainValue(mine, field) != PlainValue(unit, field);
        }
        // Checked only after a difference was found. The row keeps the unit's id with the note
        // appended and stops counting as a difference.
        if (row.differs && field == ParameterField::Id && identifierPending(mine, unit)) {
            row.theirs += QStringLiteral(" (pendente até o reset)");
            row.differs = false;
        }
        rows << row;
    }
    return rows;
}

QString TextsNotShownMessage(const QList<ParameterField>& fields) {
    // An empty list gives an empty string, so a caller can tell there is nothing to report.
    if (fields.isEmpty())
        return {};
    QStringList captions;
    for (ParameterField field : fields)
        captions << FieldCaption(field);
    return QStringLiteral("A unidade guarda caracteres que a leitura não mostra em: ") +
           captions.join(QStringLiteral(", ")) + QLatin1Char('.');
}

QList<ParameterField> TextsNotShownInFull(const UnitParameters& shown, const HeldTexts& held) {
    QList<ParameterField> fields;
    for (ParameterField field : ComparedFields()) {
        const auto text = held.constFind(field);
        // Fields with no held bytes are skipped, because there is nothing to compare them with.
        if (text != held.cend() && !holdsText(shown, field, *text))
            fields << field;
    }
    return fields;
}
