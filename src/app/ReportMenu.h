#pragma once
class frmTerminal;

// "Relatório de serviço": reads the unit when logged in, then saves the
// report where the operator chooses.
void mnuRelatorio_Click(frmTerminal& w);
