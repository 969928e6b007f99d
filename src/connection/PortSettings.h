#pragma once

class SerialPort;
struct ConnectionSettings;

// Puts the command's port number and line settings on a serial port.
void ApplyPortSettings(SerialPort& port, const ConnectionSettings& settings);
