/*
 * Adapts a QIODevice to Endpoint: reparenting makes the endpoint own it, each readyRead batch is
 * emitted as received, and writes after close are dropped.
 */
#include "DeviceEndpoint.h"

namespace sim {

DeviceEndpoint::DeviceEndpoint(QIODevice* device, QObject* parent)
    : Endpoint(parent), m_device(device) {
    device->setParent(this);
    connect(device, &QIODevice::readyRead, this, [this] { emit received(m_device->readAll()); });
}

void DeviceEndpoint::close() {
    m_device->close();
}

void DeviceEndpoint::writeNow(const QByteArray& bytes) {
    if (m_device->isOpen())
        m_device->write(bytes);
}

} // namespace sim
