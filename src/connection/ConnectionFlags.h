#pragma once

// The window's connection flags that live outside the settings dialog, loaded
// from and saved to the store with the other connection settings.  A command
// gets them through its ConnectionSettings, never from here.
struct ConnectionFlags {
    // The store's "IgnoreAnswer", handed to the synchronous exchange.  Not the
    // dialog's "Ignora resposta do hardware" box.
    bool ignoreAnswer = false;
    // Always false; only carried to and from the store.
    bool echo = false;
};

ConnectionFlags& Flags();
