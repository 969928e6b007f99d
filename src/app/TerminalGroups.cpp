/*
 * Builds the parameter page of the main window. Each group function makes one titled QGroupBox
 * through the Group helper and stores its edits, labels, check boxes and write buttons in
 * frmTerminal's members. BuildParameterGroups places the nine groups in three columns. The widgets
 * are made without a parent and become owned by the page once the layouts are installed. The
 * window members are set only when BuildParameterGroups runs, so code that reaches them must run
 * after it.
 */
#include "TerminalGroups.h"

#include "frmTerminal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// One titled group laid out as caption/field rows.
class Group {
public:
    // The form layout is installed on the box at once, so every widget added later is parented to
    // the box.
    explicit Group(const QString& title) : box(new QGroupBox(title)), form(new QFormLayout(box)) {
        form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    }

    // The caption becomes the edit's buddy. When label is given it receives the caption, so a
    // caller can set its tooltip or enable and disable it with the field.
    QLineEdit* text(const QString& caption, QLabel** label = nullptr) {
        auto* edit = new QLineEdit;
        auto* captionLabel = new QLabel(caption);
        captionLabel->setBuddy(edit);
        form->addRow(captionLabel, edit);
        if (label)
            *label = captionLabel;
        return edit;
    }

    // Shown as "*" for each character, whatever the style's own mask character.
    QLineEdit* masked(const QString& caption, QLabel** label = nullptr) {
        QLineEdit* edit = text(caption, label);
        edit->setEchoMode(QLineEdit::Password);
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
        return edit;
    }

    // The caption is added as a plain string row here, so no label pointer is handed back.
    QComboBox* list(const QString& caption) {
        auto* combo = new QComboBox;
        form->addRow(caption, combo);
        return combo;
    }

    // The check box carries its own caption and spans the whole row.
    QCheckBox* check(const QString& caption) {
        auto* box = new QCheckBox(caption);
        form->addRow(box);
        return box;
    }

    // The group's write button, at the right under its fields.
    QPushButton* writeButton(const QString& tooltip) {
        auto* button = new QPushButton(QStringLiteral("Gravar"));
        button->setToolTip(tooltip);
        auto* row = new QHBoxLayout;
        // The stretch before the button pushes it to the right edge of its row.
        row->addStretch();
        row->addWidget(button);
        form->addRow(row);
        return button;
    }

    QGroupBox* box;
    QFormLayout* form;
};

QGroupBox* hardware(frmTerminal& w) {
    Group g(QStringLiteral("Hardware "));
    w.txtHwPassword = g.masked(QStringLiteral("Senha:"));
    w.txtPIN = g.text(QStringLiteral("PIN Number:"));
    QLabel* idLabel = nullptr;
    w.txtId = g.text(QStringLiteral("Id NORVA:"), &idLabel);
    // The same tooltip goes on the field and its caption, so hovering either shows it.
    const QString tip = QStringLiteral("ID para ser acessado remotamente.");
    w.txtId->setToolTip(tip);
    idLabel->setToolTip(tip);
    return g.box;
}

QGroupBox* newId(frmTerminal& w) {
    Group g(QStringLiteral("Id a ser gravado"));
    // This field has no caption row, so its accessible name takes the caption's place.
    w.txtNewId = new QLineEdit;
    w.txtNewId->setAccessibleName(QStringLiteral("Id a ser gravado"));
    g.form->addRow(w.txtNewId);
    w.Command2 = g.writeButton(QStringLiteral("Grava apenas o ID"));
    return g.box;
}

QGroupBox* servers(frmTerminal& w) {
    Group g(QStringLiteral("Parâmetros da Unidade Remota "));
    w.txtIP = g.text(QStringLiteral("IP 1:"));
    w.txtPort = g.text(QStringLiteral("Porta 1:"));
    w.txtIP2 = g.text(QStringLiteral("IP 2:"));
    w.txtPort2 = g.text(QStringLiteral("Porta 2:"));
    w.txtTmpAutentica = g.text(QStringLiteral("Tempo autenticação (min):"));
    w.Command1 =
        g.writeButton(QStringLiteral("Grava apenas IP, Porta do Servidor e tempo de autenticação"));
    return g.box;
}

QGroupBox* connection1(frmTerminal& w) {
    Group g(QStringLiteral("Parâmetros da Conexão 1 "));
    w.txtAPN = g.text(QStringLiteral("APN (Access Point Name):"));
    w.txtUsername = g.text(QStringLiteral("Usuário:"));
    w.txtPassword = g.masked(QStringLiteral("Senha:"));
    w.Command3 = g.writeButton(QStringLiteral("Grava apenas APN, usuario e senha do SIMCARD 1"));
    return g.box;
}

QGroupBox* connection2(frmTerminal& w) {
    Group g(QStringLiteral("Parâmetros da Conexão 2 "));
    // The box and its labels are kept in the window, unlike most groups, so that other code can
    // reach them and not just the fields.
    w.frameConexao2 = g.box;
    w.txtAPN2 = g.text(QStringLiteral("APN (Access Point Name):"), &w.lblAPN2);
    w.txtUsername2 = g.text(QStringLiteral("Usuário:"), &w.lblUsername2);
    w.txtPassword2 = g.masked(QStringLiteral("Senha:"), &w.lblPassword2);
    w.Command4 = g.writeButton(QStringLiteral("Grava apenas APN, usuario e senha do SIMCARD 2"));
    return g.box;
}

QGroupBox* phones(frmTerminal& w) {
    Group g(QStringLiteral("Lista de Telefones "));
    w.txtFone1 = g.text(QStringLiteral("Telefone 1:"));
    w.txtFone2 = g.text(QStringLiteral("Telefone 2:"));
    return g.box;
}

QGroupBox* serialPort(frmTerminal& w) {
    Group g(QStringLiteral("Configurações Porta Serial do Hardware "));
    // Both combo boxes are left empty here.
    w.cboSpeed = g.list(QStringLiteral("Velocidade:"));
    w.cboParity = g.list(QStringLiteral("Paridade:"));
    w.ckStopBit = g.check(QStringLiteral("2 Stop Bits"));
    w.txtDelay = g.text(QStringLiteral("Tempo entre bytes (ms):"));
    w.Command5 = g.writeButton(QStringLiteral("Grava apenas parametros da porta serial"));
    return g.box;
}

QGroupBox* security(frmTerminal& w) {
    Group g(QStringLiteral("Segurança"));
    // Only the box, the key label and the fields are kept; the check box has no label of its own.
    w.frameSeguranca = g.box;
    w.ckCriptografia = g.check(QStringLiteral("Habilitar Criptografia"));
    w.txtKey = g.text(QStringLiteral("Chave:"), &w.lblKey);
    return g.box;
}

QGroupBox* dutyCycle(frmTerminal& w) {
    Group g(QStringLiteral("Duty Cicle "));
    // The labels are kept with the times so that they can be enabled together with them.
    w.frameDutyCicle = g.box;
    w.ckEnableDutyCicle = g.check(QStringLiteral("Habilita Duty Cicle"));
    w.txtDutyCicleOn = g.text(QStringLiteral("Tempo On:"), &w.lblDutyCicleOn);
    w.txtDutyCicleTotal = g.text(QStringLiteral("Tempo Total:"), &w.lblDutyCicleTotal);
    return g.box;
}

QVBoxLayout* column(std::initializer_list<QGroupBox*> groups) {
    auto* layout = new QVBoxLayout;
    for (QGroupBox* g : groups)
        layout->addWidget(g);
    // The stretch after the groups keeps them at the top when the column is taller than its
    // contents.
    layout->addStretch();
    return layout;
}

} // namespace

QWidget* BuildParameterGroups(frmTerminal& w) {
    auto* page = new QWidget;
    auto* columns = new QHBoxLayout(page);
    // No margin around the page, so the columns use its full width.
    columns->setContentsMargins(0, 0, 0, 0);
    // Three columns, so that a 1366x768 laptop shows every group without scrolling.
    columns->addLayout(column({hardware(w), newId(w), servers(w)}));
    columns->addLayout(column({connection1(w), connection2(w), phones(w)}));
    columns->addLayout(column({serialPort(w), security(w), dutyCycle(w)}));
    return page;
}
