#pragma once
#include <QByteArray>
#include <QString>

class frmTerminal;

// The configuration file of one unit (extension "k57"): 29 lines in the
// unit's code page, each ended by CR LF, one value per line.

inline constexpr int kConfigFileLines = 29;

// The file's bytes for the current parameter set.
QByteArray ConfigFileBytes(const frmTerminal& w);

// Fills the parameter set from the file, line by line.  The first failure (no
// such file, fewer lines, a value that cannot be applied) ends the load
// silently: values already given stay, the rest keep their old values.
// A file larger than 64 KiB or holding a NUL byte is no configuration file:
// said so, nothing is changed, and the result is false.
bool CarregaArquivo(frmTerminal& w, const QString& fileName);

// The text cut before its first ".k57" (any case), made the current file name.
// Without ".k57" the cut fails: reported, and the whole text is used.
QString RetiraExtensao(frmTerminal& w, const QString& text);

// While the parameter set has unsaved changes, asks whether to go on anyway.
bool ConfirmDiscardUnsaved(frmTerminal& w);

// "&Novo", "&Abrir", "&Salvar".
void mnuNew_Click(frmTerminal& w);
void mnuOpen_Click(frmTerminal& w);
void mnuSave_Click(frmTerminal& w);
