#pragma once
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

namespace vpos::state {

// The state of an asynchronous provider: loading, data or error. A reload
// keeps the last data (and the last error) until its own result arrives, so
// a screen can keep showing what it had.
template <class T>
class AsyncValue {
public:
    AsyncValue() = default;  // loading, nothing yet

    static AsyncValue data(T value)
    {
        AsyncValue v;
        v.m_value = std::make_shared<const T>(std::move(value));
        v.m_loading = false;
        return v;
    }
    static AsyncValue error(std::exception_ptr e)
    {
        AsyncValue v;
        v.m_error = std::move(e);
        v.m_loading = false;
        return v;
    }
    // A new load started: keeps what was there.
    AsyncValue reloading() const
    {
        AsyncValue v = *this;
        v.m_loading = true;
        return v;
    }

    // A failed load keeps the data of the load before (hasValue stays true).
    AsyncValue keepingValueOf(const AsyncValue& previous) const
    {
        AsyncValue v = *this;
        if (!v.m_value)
            v.m_value = previous.m_value;
        return v;
    }

    // A load that brought the same data as the one before keeps the object
    // of before: whoever holds it (a screen with an index built on it) holds
    // the provider's own, and the new copy goes at once.
    AsyncValue keepingEqualValueOf(const AsyncValue& previous) const
    {
        AsyncValue v = *this;
        if (v.m_value && previous.m_value && v.m_value != previous.m_value && *v.m_value == *previous.m_value)
            v.m_value = previous.m_value;
        return v;
    }

    bool isLoading() const { return m_loading; }
    bool hasValue() const { return m_value != nullptr; }
    bool hasError() const { return m_error != nullptr; }
    // Reloading while there is data to show.
    bool isRefreshing() const { return m_loading && (m_value || m_error); }

    const T& value() const
    {
        if (!m_value)
            throw std::logic_error("AsyncValue has no data");
        return *m_value;
    }
    const T* valueOrNull() const { return m_value.get(); }
    // The data itself, shared (no copy): for a screen that keeps a large
    // value while the provider may move on.
    std::shared_ptr<const T> sharedValue() const { return m_value; }
    std::exception_ptr error() const { return m_error; }

    // What a screen shows: the error of a settled failed load; the data while
    // there is some (also during a reload); else a loading indicator (first
    // load, or a retry after an error).
    template <class OnData, class OnError, class OnLoading>
    auto when(OnData&& onData, OnError&& onError, OnLoading&& onLoading) const
    {
        if (m_error && !m_loading)
            return onError(m_error);
        if (m_value)
            return onData(*m_value);
        return onLoading();
    }

private:
    std::shared_ptr<const T> m_value;
    std::exception_ptr m_error;
    bool m_loading = true;
};

}  // namespace vpos::state
