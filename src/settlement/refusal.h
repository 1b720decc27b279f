#pragma once

#include "errors.h"

#include <QString>
#include <stdexcept>

// A save refused for a business reason: shown as a message, nothing written.
class SaveRefusal : public std::runtime_error {
public:
    explicit SaveRefusal(const QString &message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The steps of a save and of a cancellation, by which a failure says where
// it arose; whoever reports it names the step in its own words.
enum class SaveStep {
    Save, // the save as a whole: its lock, checks, stamp, history, audit and commit
    Header, // the new settlement's header and id
    Numbering, // the new settlement's number
    SettledAmounts, // the invoices' settled amounts
    DetailRows,
    Cancel, // the cancellation as a whole
    GiveBack // the cancelled settlement's amounts given back to its invoices
};

// A run-time error in a save or a cancellation, with the step it arose in.
class SaveFailure : public RuntimeError {
public:
    SaveFailure(SaveStep step, const RuntimeError &cause)
        : RuntimeError(cause)
        , m_step(step)
    {
    }
    SaveStep step() const { return m_step; }

private:
    SaveStep m_step;
};

// Runs one step of a save or a cancellation: a run-time error leaves it
// named after the step; a lost connection passes untouched, to be told plainly.
template <typename F> void inStep(SaveStep step, F &&body)
{
    try {
        body();
    } catch (const SaveFailure &) {
        throw;
    } catch (const ConnectionLost &) {
        throw;
    } catch (const RuntimeError &e) {
        throw SaveFailure(step, e);
    } catch (const std::overflow_error &) {
        throw SaveFailure(step, RuntimeError::standard(6));
    }
}
