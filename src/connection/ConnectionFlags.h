#pragma once

// Program-wide connection flags that live outside the settings dialog.
struct ConnectionFlags {
    // Loaded from the store's "IgnoreAnswer"; read by the synchronous exchange.
    // Not the dialog's "Ignora resposta do hardware" box.
    bool ignoreAnswer = false;
    // Always false; only carried to and from the store.
    bool echo = false;
};

ConnectionFlags& Flags();
