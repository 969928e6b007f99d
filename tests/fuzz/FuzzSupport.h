#pragma once
#include <QByteArray>

#include <cstddef>
#include <cstdint>

class frmTerminal;

// What every fuzz target shares.  Reports go nowhere: the error log's sink is
// replaced and message boxes are answered (and forgotten) by the prompt
// script, so a run neither blocks nor appends to a file on every failure.
namespace fuzz {

// Call first in each input; cheap after the first time.
void QuietReports();
// The main window the decoders write into, made once with an offscreen application.
frmTerminal& Window();
QByteArray Bytes(const std::uint8_t* data, std::size_t size);

} // namespace fuzz
