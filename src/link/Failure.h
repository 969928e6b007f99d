#pragma once
#include <QString>

#include <exception>

// The numbers a run-time failure is reported with.
enum class FailureNumber : int {
    InvalidCall = 5,
    Overflow = 6,
    SubscriptOutOfRange = 9,
    TypeMismatch = 13,
    FileNotFound = 53,
    PathFileAccess = 75,
    InvalidPropertyValue = 380,
    InvalidPortNumber = 8002,
    PortAlreadyOpen = 8005,
    PortNotAvailable = 8012,
};

// A run-time failure of one statement: a number and a description.  Thrown
// where a step fails; caught by the procedure's report helper (Report.h).
class Failure : public std::exception {
public:
    Failure(FailureNumber number, QString description)
        : m_number(static_cast<int>(number)), m_description(std::move(description)) {}
    Failure(int number, QString description)
        : m_number(number), m_description(std::move(description)) {}

    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return "Failure"; }

    // The standard failures, with their usual descriptions.
    static Failure overflow() { return {FailureNumber::Overflow, QStringLiteral("Overflow")}; }
    static Failure subscript() {
        return {FailureNumber::SubscriptOutOfRange, QStringLiteral("Subscript out of range")};
    }
    static Failure typeMismatch() {
        return {FailureNumber::TypeMismatch, QStringLiteral("Type mismatch")};
    }
    static Failure invalidCall() {
        return {FailureNumber::InvalidCall, QStringLiteral("Invalid procedure call or argument")};
    }
    static Failure invalidProperty() {
        return {FailureNumber::InvalidPropertyValue, QStringLiteral("Invalid property value")};
    }

private:
    int m_number;
    QString m_description;
};
