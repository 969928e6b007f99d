#pragma once

class SerialPort;

// Puts the connection settings' port (cboPort) and line settings (cboSpeed,
// the parity letter of cboParity, 8 data bits, 1 stop bit) on a serial port.
void ApplyPortSettings(SerialPort& port);
