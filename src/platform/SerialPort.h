#pragma once
#include <QObject>
#include <QString>

class QSerialPort;

// A serial port as the windows use it: a COM number 1 … 16, a line-settings
// text such as "9600,n,8,1", binary or text input, and counts of waiting bytes.
// On Linux "COMn" is the device path stored in section "Ports", key "COMn",
// or /dev/ttyS(n-1) when none is stored.  A stable name (/dev/serial/by-id/…)
// is opened as the tty it leads to, so lock files name the real device.
class SerialPort : public QObject {
    Q_OBJECT
public:
    enum class InputMode { Binary, Text };

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    int commPort() const { return m_commPort; }
    void setCommPort(int number); // Failure when not 1 … 16
    // Speed, parity letter (always read back in lower case), data bits, stop bits.
    QString settings() const;
    void setSettings(const QString& text); // Failure when the text is not valid
    int handshaking() const { return m_handshaking; }
    void setHandshaking(int mode); // only 0 (none) is offered

    // The rules of the three setters, for values kept away from any port:
    // Failure where the setter fails; the settings text as a port reads it back.
    static void CheckCommPort(int number);
    static QString CheckedSettings(const QString& text);
    static void CheckHandshaking(int mode);
    InputMode inputMode() const { return m_inputMode; }
    void setInputMode(InputMode mode) { m_inputMode = mode; }
    // Received 0x00 bytes are always delivered; the switch is kept for the callers that set it.
    void setNullDiscard(bool discard) { m_nullDiscard = discard; }

    bool isOpen() const;
    void open(); // Failure with a text that says what to do
    void close();

    void write(const QByteArray& bytes);
    void write(const QString& text); // sent in the unit's code page
    QByteArray readAll();
    QString readAllText();
    void clearInput();
    int inBufferCount() const;
    int outBufferCount() const;

    // The path this object opens: the one set here, else the COM number's.
    QString devicePath() const;
    void setDevicePath(const QString& path) { m_devicePath = path; }
    static QString DevicePathFor(int commPort);
    // The real device behind a path (a /dev/serial/by-id/ link resolved), or
    // the path itself when it leads nowhere.
    static QString RealDevice(const QString& path);
    // The name that stays with the device across a replug or a reboot: its
    // link under /dev/serial/by-id (else by-path), else the real device.
    static QString StableDevicePath(const QString& path);
    // "COMn (path)", or "COMn (path → device)" when the path is a link.
    static QString PortName(int commPort, const QString& path);
    // A device given by its path, as messages name it: the path, and the real
    // device when the path is a link.
    static QString DeviceName(const QString& path);

signals:
    void received();
    // The device went away while open (adapter pulled, far end closed): the
    // port has been closed.  Told once, with "A porta COMn (device) foi desconectada."
    void lineFailed(const QString& description);

private:
    struct LineSettings {
        int speed;
        char parity;
        int dataBits;
        QString stopBits;
    };
    static LineSettings ParseSettings(const QString& text);
    static QString SettingsText(const LineSettings& s);

    void applyLineSettings();
    void onError();

    QSerialPort* m_port;
    QString m_openedName; // "COMn (device)" as it was opened
    QString m_devicePath;
    int m_commPort = 1;
    int m_speed = 9600;
    char m_parity = 'n';
    int m_dataBits = 8;
    QString m_stopBits = QStringLiteral("1");
    int m_handshaking = 0;
    InputMode m_inputMode = InputMode::Binary;
    bool m_nullDiscard = false;
};
