#pragma once
#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// The unit's serial-port lists, in their fixed order: ten speeds ("600" …
// "115200" and an empty tenth entry) and three parities ("None", "Even", "Odd").
const QStringList& SpeedEntries();
const QStringList& ParityEntries();
inline constexpr int kParityNone = 0;

// One field of the parameter set, as checks, reports and bindings name it.
// Sinal is no parameter: it is the signal caption a memory read also sets,
// named here so that a read can report it as left unchanged.
enum class ParameterField {
    HwPassword,
    PIN,
    Id,
    NewId,
    IP,
    Port,
    IP2,
    Port2,
    TmpAutentica,
    APN,
    Username,
    Password,
    APN2,
    Username2,
    Password2,
    Fone1,
    Fone2,
    Speed,
    Parity,
    StopBit,
    Delay,
    Criptografia,
    Key,
    EnableDutyCicle,
    DutyCicleOn,
    DutyCicleTotal,
    Sinal,
};

// How a read report names a field: its caption in the main window, with the
// group where the same caption stands in two groups.
QString FieldCaption(ParameterField field);

// The text fields as the unit holds them, byte for byte (Windows-1252), where
// a read took them from the unit's answers.  A read shows only part of some
// texts (its display rule drops spaces and more), so whatever judges what the
// unit keeps takes these, not the shown texts.
using HeldTexts = QMap<ParameterField, QByteArray>;

// Which controls the reads enabled or disabled for the unit's firmware.  At
// start everything is enabled; the duty-cycle times are not listed because
// they follow the "Habilita Duty Cicle" check.
struct ParameterAvailability {
    bool secondProfileGroup = true;  // the SIM card 2 group and its labels
    bool secondProfileFields = true; // the SIM card 2 APN, user and password
    bool encryptionBox = true;       // "Habilitar Criptografia"
    bool securityGroup = true;       // the "Segurança" group
    bool dutyCycleBox = true;        // "Habilita Duty Cicle"

    bool operator==(const ParameterAvailability&) const = default;
};

// The configuration of one unit as the operator edits it: texts as typed,
// check states, list indexes (-1 for none).  Numbers stay text and are
// interpreted only when used.  The two serial-port rules of the window hold
// here too: a change of the stop bits selects parity "None"; a change of the
// parity to anything but "None" clears the stop bits; neither sets off the other.
class UnitParameters {
public:
    QString hwPassword;
    QString pin;
    QString id;
    QString newId;
    QString ip;
    QString port;
    QString ip2;
    QString port2;
    QString tmpAutentica;
    QString apn;
    QString username;
    QString password;
    QString apn2;
    QString username2;
    QString password2;
    QString fone1;
    QString fone2;
    QString delay;
    QString key; // never sent, stored or loaded; only New clears it
    QString dutyCicleOn;
    QString dutyCicleTotal;
    int speed = -1;
    bool criptografia = false;
    bool enableDutyCicle = false;
    ParameterAvailability availability;

    int parity() const { return m_parity; }
    bool stopBit() const { return m_stopBit; }
    void setParity(int index);
    void setStopBit(bool on);

    // The text field's value; nullptr for a field that is no text.
    QString* text(ParameterField field);
    const QString* text(ParameterField field) const;

    bool operator==(const UnitParameters&) const = default;

private:
    int m_parity = -1;
    bool m_stopBit = false;
};

// The 21 text fields, in the order the window shows them.
inline constexpr ParameterField kTextFields[] = {
    ParameterField::HwPassword, ParameterField::PIN,         ParameterField::Id,
    ParameterField::NewId,      ParameterField::IP,          ParameterField::Port,
    ParameterField::IP2,        ParameterField::Port2,       ParameterField::TmpAutentica,
    ParameterField::APN,        ParameterField::Username,    ParameterField::Password,
    ParameterField::APN2,       ParameterField::Username2,   ParameterField::Password2,
    ParameterField::Fone1,      ParameterField::Fone2,       ParameterField::Delay,
    ParameterField::Key,        ParameterField::DutyCicleOn, ParameterField::DutyCicleTotal,
};
