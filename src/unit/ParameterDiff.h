#pragma once
#include "UnitParameters.h"

#include <QList>
#include <QSet>
#include <QString>

// The parameter set compared field by field, as "diff" and "Comparar com a
// unidade" show it.  Secrets never appear in the clear.

// The fields a comparison walks: every parameter the unit stores.
const QList<ParameterField>& ComparedFields();
// Secrets (the unit password, the PIN, the two APN passwords) are shown masked.
bool IsSecret(ParameterField field);
// How a value is shown: a text as typed, a list entry by its text, a check as
// "0" or "1"; a secret as "********" (or empty when it is empty).
QString ShownValue(const UnitParameters& p, ParameterField field);
// How a secret is shown: "********", or empty when it is empty.
QString Masked(const QString& secret);
// The value as stored, unmasked, for comparing.
QString PlainValue(const UnitParameters& p, ParameterField field);

struct FieldComparison {
    ParameterField field;
    QString caption;
    QString mine;   // shown value on this side (the window, the file)
    QString theirs; // shown value in the unit; "não lido" when not read back
    bool readBack = true;
    bool differs = false;
};

// Every compared field; a field the unit's firmware does not read back is
// marked and never differs.  A text the unit's answer held is compared byte
// for byte with what a write sends for mine, and shown as the unit holds it.
QList<FieldComparison> CompareParameters(const UnitParameters& mine, const UnitParameters& unit,
                                         const QSet<ParameterField>& readBack,
                                         const HeldTexts& held = {});
// The text fields, in the order compared, whose text in shown is not what the
// unit holds: writing it back would change the unit's value.
QList<ParameterField> TextsNotShownInFull(const UnitParameters& shown, const HeldTexts& held);
// What the operator is told once after a read about those fields; empty when there are none.
QString TextsNotShownMessage(const QList<ParameterField>& fields);
inline const QString kNotRead = QStringLiteral("não lido");
