#pragma once

#include "Endpoint.h"

#include <QIODevice>

namespace sim {

// A line over a QIODevice (a QTcpSocket or a QSerialPort), which it owns.
class DeviceEndpoint : public Endpoint {
    Q_OBJECT
public:
    DeviceEndpoint(QIODevice* device, QObject* parent = nullptr);

    void close() override;
    QIODevice* device() const { return m_device; }

protected:
    void writeNow(const QByteArray& bytes) override;

private:
    QIODevice* m_device;
};

} // namespace sim
