#pragma once
#include "StoredParameters.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The configuration file of one unit (extension "k57"): 29 lines in the
// unit's code page, each ended by CR LF (CR or LF alone are read too), one
// value per line.

inline constexpr int kConfigFileLines = 29;

// The file's bytes for a stored set.
QByteArray ConfigFileBytes(const StoredParameters& s);

// Writes the file beside the old one and replaces it only when every byte is
// written, so a failed write leaves the previous file as it was.  The file is
// made owner-only.  The reason when it could not be written.
std::optional<QString> WriteConfigFile(const QString& fileName, const StoredParameters& s);

enum class LoadResult { Loaded, NotAConfigurationFile };

// Fills s from the file, line by line.  The first failure (no such file,
// fewer lines, a value that cannot be taken) ends the load silently: values
// already given stay, the rest keep their old values, and the result is still
// Loaded.  A file larger than 64 KiB or holding a NUL byte is no
// configuration file: said so, s is not changed.
LoadResult CarregaArquivo(const QString& fileName, StoredParameters& s);

// The command line's strict load: why the file cannot be taken whole — not
// readable, not a configuration file, a line missing or a value that cannot
// be taken, named by its line and its name — or none, and s then holds the
// file's values.  Nothing is shown.
std::optional<QString> ConfigFileFault(const QString& fileName, StoredParameters& s);
// The same for a file's bytes kept elsewhere (the unit history), named fileName in its messages.
std::optional<QString> ConfigBytesFault(const QString& fileName, const QByteArray& bytes,
                                        StoredParameters& s);
// SHA-256 of the configuration file as read (hexadecimal), empty when it
// cannot be read as one.
QString ConfigFileDigest(const QString& fileName);

// The text cut before its first ".k57" (any case): the file's name without
// its extension.  Without ".k57" the cut fails: reported, and the whole text is the result.
QString RetiraExtensao(const QString& text);

// What "&Novo" empties: the unit's texts but the phones and the duty-cycle
// times, the speed and parity selections (the stop bits go with the parity),
// encryption and the key.
void ClearForNewFile(UnitParameters& p);
