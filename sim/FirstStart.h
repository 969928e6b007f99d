#pragma once

#include <QByteArray>
#include <QMap>
#include <QtGlobal>

namespace sim {

// The parameters a unit holds before anyone has configured it: the values the
// tool itself starts with, plus a sample access point and server, so that a
// first read shows a plausible unit. Keyed by parameter number, each value as
// the write command for that parameter carries it.
QMap<quint8, QByteArray> firstStartParameters();

} // namespace sim
