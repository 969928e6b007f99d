#pragma once
#include <cstdint>

// The codes the tool puts in, and expects back in, the code byte of a link
// frame.  Parameter numbers, which the writes also send as codes, belong to
// the parameter tables and are not repeated here.

namespace Reply {
// Acknowledgment and answer: the first payload byte is the command answered,
// a query's data follow it.
inline constexpr std::uint8_t kAck = 254;
// A second positive reply, taken as success like the acknowledgment.
inline constexpr std::uint8_t kAlternative = 58;
// Ends the synchronous exchange's reply search without success.
inline constexpr std::uint8_t kRefused = 255;
} // namespace Reply

namespace Command {
// Login and run control
inline constexpr std::uint8_t kDebugMode = 10;     // 1 turns debug output on, 0 off
inline constexpr std::uint8_t kResetCpu = 11;      // restarts the unit
inline constexpr std::uint8_t kLogin = 12;         // the password digits
inline constexpr std::uint8_t kLogout = 13;        // ends the session
inline constexpr std::uint8_t kRunStop = 17;       // 1 runs the unit's application, 0 stops it
inline constexpr std::uint8_t kResetWatchdog = 64; // restarts into programming mode

// Parameters
inline constexpr std::uint8_t kMemoryWrite = 3;     // address, count, data bytes
inline constexpr std::uint8_t kFirmwareVersion = 9; // answers with the version bytes
// Reads one parameter or one memory part.  The status command takes the same
// byte as its payload to ask for the report, so it is one "read" code.
inline constexpr std::uint8_t kRead = 63;

// Diagnostics
inline constexpr std::uint8_t kRadioText = 15;    // a text command for the radio module
inline constexpr std::uint8_t kSms = 20;          // a test SMS to the given number
inline constexpr std::uint8_t kStatus = 65;       // payload kRead or kCounterReset
inline constexpr std::uint8_t kCounterReset = 33; // status payload: zero the counters
inline constexpr std::uint8_t kSwitchSim = 81;    // changes to the other SIM card
inline constexpr std::uint8_t kReadSim = 82;      // answers with the active SIM card
inline constexpr std::uint8_t kSignalLevel = 83;  // newer firmware's own signal query

// I/O
inline constexpr std::uint8_t kReadIo = 68;     // answers with input and output masks
inline constexpr std::uint8_t kSetOutputs = 69; // 1, output mask, 0
inline constexpr std::uint8_t kReadAnalog = 92; // answers with the input's value

// Firmware
inline constexpr std::uint8_t kFirmwareFlag =
    59; // marks a new firmware, laid out as a memory write
} // namespace Command
