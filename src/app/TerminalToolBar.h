#pragma once
class QAction;
class QString;
class frmTerminal;

// The toolbar tbToolBar: 17 positions, each button keyed by its text.
void BuildToolBar(frmTerminal& w);
// The menu item whose command a toolbar key runs; nullptr for an unknown key.
QAction* ToolbarCommand(const frmTerminal& w, const QString& key);
