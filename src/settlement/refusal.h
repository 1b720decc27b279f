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

// A run-time error in a save, with the routine it arose in.
class SaveFailure : public RuntimeError {
public:
    SaveFailure(QString routine, const RuntimeError &cause)
        : RuntimeError(cause)
        , m_routine(std::move(routine))
    {
    }
    const QString &routine() const { return m_routine; }

private:
    QString m_routine;
};

// Runs one step of a save or a cancellation: a run-time error leaves it
// named after the step's routine, as the error reporter shows it; a lost
// connection passes untouched, to be told plainly.
template <typename F> void inRoutine(const char *routine, F &&body)
{
    try {
        body();
    } catch (const SaveFailure &) {
        throw;
    } catch (const ConnectionLost &) {
        throw;
    } catch (const RuntimeError &e) {
        throw SaveFailure(QLatin1String(routine), e);
    } catch (const std::overflow_error &) {
        throw SaveFailure(QLatin1String(routine), RuntimeError::standard(6));
    }
}
