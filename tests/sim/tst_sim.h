#pragma once

#include <QObject>

#include <functional>

class QTestData;

// The unit simulator on its own: its codec against known bytes, then every
// behaviour over a real pty and real loopback TCP, then the program itself.
class SimTest : public QObject {
    Q_OBJECT
private slots:
    // SimCodecTests.cpp
    void crcCheckValue();
    void encodeVectors_data();
    void encodeVectors();
    void receiver_data();
    void receiver();

    // SimLineTests.cpp
    void replies_data();
    void replies();
    void queryReplies_data();
    void queryReplies();
    void unitFlags();
    void memoryWrite();
    void identifierChange_data();
    void identifierChange();
    void restartAfterReset_data();
    void restartAfterReset();
    void debugTrace_data();
    void debugTrace();
    void traceFollowsNewTcpClient();
    void modemDialogue_data();
    void modemDialogue();
    void modemEscape_data();
    void modemEscape();
    void modemDropsCarrier();
    void ptyReopened();
    void newTcpClientReplacesOld();

    // SimFaultTests.cpp
    void faults_data();
    void faults();
    void badCrcReply_data();
    void badCrcReply();
    void dropConnection_data();
    void dropConnection();
    void replyGoesToRequester();
    void ignoredWrite_data();
    void ignoredWrite();

    // SimProgramTests.cpp
    void program_data();
    void program();
    void programLogsFrames();
    void programRejects_data();
    void programRejects();
};

// Adds one column "transport" row per line kind, named "<kind>: <name>".
void addTransportRows(const char* name, const std::function<void(QTestData&)>& fill);

QByteArray hex(const char* text);
