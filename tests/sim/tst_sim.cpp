/*
 * Shared helpers for the simulator tests, and the entry point that runs SimTest.
 */
#include "tst_sim.h"

#include <QTest>

void addTransportRows(const char* name, const std::function<void(QTestData&)>& fill) {
    // The pty row comes first, then the tcp row, each starting with its transport value.
    for (const char* transport : {"pty", "tcp"})
        fill(QTest::addRow("%s: %s", transport, name) << QString::fromLatin1(transport));
}

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

QTEST_GUILESS_MAIN(SimTest)
