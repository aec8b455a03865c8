#pragma once

#include "StoreFault.h"

#include <QString>

#include <optional>
#include <utility>

// The value of an operation that hands back nothing but that it was done.
struct Done { };

// What became of an operation of the store: its value, or why there is none. The reason is a fault
// of the store (a lost connection, a full disk, a file that cannot be written), a refusal by the
// login's rights (StoreFault::Denied), or the statement's refusal of its values
// (StoreFault::Rejected: a text with a single quote, a constraint). FaultWording words each, by the
// command that met it.
template <typename T = Done> class StoreResult {
public:
    StoreResult(T value)
        : m_value(std::move(value))
    {
    }
    // No value, for fault (never StoreFault::None); file names the file of the store that could
    // not be written, when the user is to be told which (a lookup list's).
    static StoreResult failed(StoreFault fault, const QString &file = QString())
    {
        Q_ASSERT(fault != StoreFault::None);
        StoreResult result;
        result.m_fault = fault;
        result.m_file = file;
        return result;
    }

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }
    // The value; only when ok().
    const T &value() const { return *m_value; }
    const T &operator*() const { return *m_value; }
    const T *operator->() const { return &*m_value; }
    T valueOr(T otherwise) const { return m_value ? *m_value : std::move(otherwise); }

    // Why there is no value; None when there is one.
    StoreFault fault() const { return m_fault; }
    // Whether the login's rights refused the operation.
    bool refused() const { return m_fault == StoreFault::Denied; }
    const QString &file() const { return m_file; }

private:
    StoreResult() = default;

    std::optional<T> m_value;
    StoreFault m_fault = StoreFault::None;
    QString m_file;
};
