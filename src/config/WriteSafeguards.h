#pragma once

// The safeguards around the writes, kept in the program's settings, section
// "Gravar": "CompararAntes" shows the comparison with the unit before
// "Gravar" and asks; "VerificarDepois" reads the unit back after a write and
// reports any field that did not take; both are off unless stored as "1".
// "CopiaAntes" keeps what the unit held in the unit history before a write;
// it is on unless stored as "0".
enum class WriteSafeguard { CompareBefore, VerifyAfter, BackupBefore };

bool SafeguardOn(WriteSafeguard safeguard);
// Throws Failure when the store cannot be written.
void SetSafeguard(WriteSafeguard safeguard, bool on);
