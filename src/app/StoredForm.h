#pragma once
#include "config/StoredParameters.h"

class frmTerminal;

// The edge where what the store and the configuration file keep becomes a
// value and back: the main window's controls (through FormParameters and
// ShowParameters), its serial-port object, the connection dialog's fields and
// the program-wide connection flags.
StoredParameters FormStored(const frmTerminal& w);
// The same, as the start of a load.  A connection dialog made only to be read
// is let go again, so that it is made when the loaded values are shown, after
// the serial-port object has taken them: it fills its port and speed from there.
StoredParameters FormStoredForLoading(const frmTerminal& w);
// Shows s.  The connection values go in the order the store lists them, so
// the dialog's own rules between its check boxes act as they would key by key.
void ShowStored(frmTerminal& w, const StoredParameters& s);
