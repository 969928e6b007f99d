/*
 * Defines the fixed speed and parity lists, the captions the reports use, the two serial-port
 * rules that tie parity and stop bits together, and the lookup from a field to its text member.
 * The lookup searches a table of pointers to members. As a result, text() hands back the very
 * QString inside the object, which callers can read or, through the non-const overload, assign.
 * Fields without a row in that table are the list, check and signal fields, and for them text()
 * returns nullptr.
 */
#include "UnitParameters.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

using Text = QString UnitParameters::*;

// One row per text field, the same 21 fields as kTextFields. Speed, Parity, StopBit, Criptografia,
// EnableDutyCicle and Sinal have no row, and that absence is what makes text() return nullptr for
// them. A new text field needs a row here, the array size raised to match, and an entry in
// kTextFields.
constexpr std::array<std::pair<ParameterField, Text>, 21> kTexts = {{
    {ParameterField::HwPassword, &UnitParameters::hwPassword},
    {ParameterField::PIN, &UnitParameters::pin},
    {ParameterField::Id, &UnitParameters::id},
    {ParameterField::NewId, &UnitParameters::newId},
    {ParameterField::IP, &UnitParameters::ip},
    {ParameterField::Port, &UnitParameters::port},
    {ParameterField::IP2, &UnitParameters::ip2},
    {ParameterField::Port2, &UnitParameters::port2},
    {ParameterField::TmpAutentica, &UnitParameters::tmpAutentica},
    {ParameterField::APN, &UnitParameters::apn},
    {ParameterField::Username, &UnitParameters::username},
    {ParameterField::Password, &UnitParameters::password},
    {ParameterField::APN2, &UnitParameters::apn2},
    {ParameterField::Username2, &UnitParameters::username2},
    {ParameterField::Password2, &UnitParameters::password2},
    {ParameterField::Fone1, &UnitParameters::fone1},
    {ParameterField::Fone2, &UnitParameters::fone2},
    {ParameterField::Delay, &UnitParameters::delay},
    {ParameterField::Key, &UnitParameters::key},
    {ParameterField::DutyCicleOn, &UnitParameters::dutyCicleOn},
    {ParameterField::DutyCicleTotal, &UnitParameters::dutyCicleTotal},
}};

// A linear search over 21 rows. It returns the first row with a matching field, or nullptr when
// there is none.
Text textMember(ParameterField field) {
    const auto* found = std::find_if(kTexts.begin(), kTexts.end(),
                                     [field](const auto& row) { return row.first == field; });
    return found != kTexts.end() ? found->second : nullptr;
}

} // namespace

// UnitParameters::speed indexes this list. Index 9 is an empty string, not a rate, so it reads as
// no speed.
const QStringList& SpeedEntries() {
    static const QStringList entries = {QStringLiteral("600"),    QStringLiteral("1200"),
                                        QStringLiteral("2400"),   QStringLiteral("4800"),
                                        QStringLiteral("9600"),   QStringLiteral("19200"),
                                        QStringLiteral("38400"),  QStringLiteral("57600"),
                                        QStringLiteral("115200"), QString()};
    return entries;
}

// Index 0, "None", must stay first, because kParityNone is 0 and setParity and setStopBit rely on
// it.
const QStringList& ParityEntries() {
    static const QStringList entries = {QStringLiteral("None"), QStringLiteral("Even"),
                                        QStringLiteral("Odd")};
    return entries;
}

// The connection prefixes keep apart captions that recur. Without them, the unit password and both
// APN passwords would all read "Senha", and both APNs and both users would share captions too.
QString FieldCaption(ParameterField field) {
    const QString sim1 = QStringLiteral("Parâmetros da Conexão 1 - ");
    const QString sim2 = QStringLiteral("Parâmetros da Conexão 2 - ");
    switch (field) {
    case ParameterField::HwPassword:
        return QStringLiteral("Senha");
    case ParameterField::PIN:
        return QStringLiteral("PIN Number");
    case ParameterField::Id:
        return QStringLiteral("Id NORVA");
    case ParameterField::NewId:
        return QStringLiteral("Id a ser gravado");
    case ParameterField::IP:
        return QStringLiteral("IP 1");
    case ParameterField::Port:
        return QStringLiteral("Porta 1");
    case ParameterField::IP2:
        return QStringLiteral("IP 2");
    case ParameterField::Port2:
        return QStringLiteral("Porta 2");
    case ParameterField::TmpAutentica:
        return QStringLiteral("Tempo autenticação (min)");
    case ParameterField::APN:
        return sim1 + QStringLiteral("APN (Access Point Name)");
    case ParameterField::Username:
        return sim1 + QStringLiteral("Usuário");
    case ParameterField::Password:
        return sim1 + QStringLiteral("Senha");
    case ParameterField::APN2:
        return sim2 + QStringLiteral("APN (Access Point Name)");
    case ParameterField::Username2:
        return sim2 + QStringLiteral("Usuário");
    case ParameterField::Password2:
        return sim2 + QStringLiteral("Senha");
    case ParameterField::Fone1:
        return QStringLiteral("Telefone 1");
    case ParameterField::Fone2:
        return QStringLiteral("Telefone 2");
    case ParameterField::Speed:
        return QStringLiteral("Velocidade");
    case ParameterField::Parity:
        return QStringLiteral("Paridade");
    case ParameterField::StopBit:
        return QStringLiteral("2 Stop Bits");
    case ParameterField::Delay:
        return QStringLiteral("Tempo entre bytes (ms)");
    case ParameterField::Criptografia:
        return QStringLiteral("Habilitar Criptografia");
    case ParameterField::Key:
        return QStringLiteral("Chave");
    case ParameterField::EnableDutyCicle:
        return QStringLiteral("Habilita Duty Cicle");
    case ParameterField::DutyCicleOn:
        return QStringLiteral("Tempo On");
    case ParameterField::DutyCicleTotal:
        return QStringLiteral("Tempo Total");
    case ParameterField::Sinal:
        return QStringLiteral("Sinal");
    }
    // Every enumerator has a case above, so this is reached only for a value outside the
    // enumeration.
    return {};
}

// An unchanged index returns at once, so re-selecting the current parity leaves the stop bits
// alone. Example: parity 0 with stopBit true, then setParity(1), gives Even with stopBit false.
// setParity(0) keeps stopBit as it was. The members are written directly rather than through
// setStopBit, so the two rules never trigger each other.
void UnitParameters::setParity(int index) {
    if (index == m_parity)
        return;
    m_parity = index;
    if (index != kParityNone)
        m_stopBit = false;
}

// Any change, on or off, selects parity None. Example: parity 2 with stopBit false, then
// setStopBit(true), gives parity 0 with stopBit true. Turning the stop bits off also leaves parity
// at None.
void UnitParameters::setStopBit(bool on) {
    if (on == m_stopBit)
        return;
    m_stopBit = on;
    m_parity = kParityNone;
}

// Applies the table's member pointer to this object. The returned pointer stays valid only as long
// as the object does.
QString* UnitParameters::text(ParameterField field) {
    const Text member = textMember(field);
    return member ? &(this->*member) : nullptr;
}

const QString* UnitParameters::text(ParameterField field) const {
    const Text member = textMember(field);
    return member ? &(this->*member) : nullptr;
}
