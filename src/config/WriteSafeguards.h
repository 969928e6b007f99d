#pragma once

// The two safeguards around the writes, kept in the program's settings,
// section "Gravar": "CompararAntes" shows the comparison with the unit before
// "Gravar" and asks; "VerificarDepois" reads the unit back after a write and
// reports any field that did not take.  Both are off unless stored as "1".
enum class WriteSafeguard { CompareBefore, VerifyAfter };

bool SafeguardOn(WriteSafeguard safeguard);
// Throws Failure when the store cannot be written.
void SetSafeguard(WriteSafeguard safeguard, bool on);
