#include "ReadCommand.h"

#include "ParameterForm.h"
#include "config/ReadParameters.h"

void mnuLer_Click(frmTerminal& w) {
    TerminalView view(w);
    UnitParameters p = FormParameters(w);
    ReadParameters(p, view);
    ShowParameters(w, p);
}
