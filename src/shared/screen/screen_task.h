#pragma once
// The coroutine of a screen (or dialog, drawer, any QObject of the UI).
//
// A member function of a QObject that returns ScreenTask is started at once
// and runs on by itself (nobody awaits it). Its lifetime guard is built in:
// after every co_await it checks that its object still exists, and that a
// LoadTicket among its parameters is still the latest of its slot; if not,
// the coroutine ends right there, quietly, and its locals are destroyed as
// on a return (no exception reaches its try blocks). An exception that
// escapes it is logged as "[ClassName] ❌ <technical text>"; a screen that
// wants to show a failure catches it (`catch (const std::exception&)` or
// `catch (...)`) and shows the German text of the error mapping.
//
//     ScreenTask StaffSelectionScreen::selectMember(StaffMember member)
//     {
//         const BusyHold busy = m_busy.hold();    // one step at a time
//         if (!busy)
//             co_return;                          // a tap while busy does nothing
//         if (!co_await StaffPinDialog::show(this, pin, member.fullName()))
//             co_return;                          // (this screen is alive here)
//         try {
//             co_await auth->selectStaff(member.id);
//         } catch (...) {
//             showErrorToast(this, std::current_exception());
//             co_return;                          // busy ends with `busy`, on every exit
//         }
//         router->go(routes::map(branchKey));
//     }
//
//     ScreenTask TableMapScreen::load(LoadTicket ticket)   // load(m_loads.next())
//     {
//         auto data = co_await service->getMapData(m_branchId);
//         render(data);   // only the latest load gets here, and only while the screen exists
//     }
//
// Awaits inside a plain QCoro::Task helper are not guarded: keep `this` out
// of such helpers, or write the step inline in the ScreenTask.
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace vpos {

// Ends a screen's coroutine at an await that completed at once after its
// object went away or its load was superseded (an await that suspended ends
// the coroutine without it). Not a std::exception: `catch (const
// std::exception&)` in a screen's coroutine lets it through. Never shown,
// never logged.
struct TaskCancelled {};

// The loads of one kind on a screen; next() supersedes every earlier ticket.
class LoadTicket;
class LoadSlot {
public:
    LoadTicket next();
    // Supersedes every ticket without starting a new load.
    void cancel() { ++*m_generation; }

private:
    std::shared_ptr<quint64> m_generation = std::make_shared<quint64>(0);
};

class LoadTicket {
public:
    LoadTicket() = default;
    bool isCurrent() const
    {
        const auto generation = m_generation.lock();
        return generation && *generation == m_mine;
    }

private:
    friend class LoadSlot;
    LoadTicket(std::weak_ptr<quint64> generation, quint64 mine) : m_generation(std::move(generation)), m_mine(mine) {}
    std::weak_ptr<quint64> m_generation;
    quint64 m_mine = 0;
};

inline LoadTicket LoadSlot::next() { return LoadTicket(m_generation, ++*m_generation); }

// A screen's "busy" state: one step at a time. A hold keeps it busy until the
// hold is destroyed, which a coroutine's local does on every way out (return,
// exception, the screen going away).
class BusyHold;
class BusyFlag {
public:
    // `onChange` renders the state (a spinner, disabled buttons); it is not
    // called once the flag is gone.
    explicit BusyFlag(std::function<void(bool busy)> onChange = {});
    ~BusyFlag();
    BusyFlag(const BusyFlag&) = delete;
    BusyFlag& operator=(const BusyFlag&) = delete;

    bool isBusy() const { return m_state->busy; }
    // Busy from now until the hold ends; an empty hold when busy already.
    [[nodiscard]] BusyHold hold();

private:
    friend class BusyHold;
    struct State {
        bool busy = false;
        bool alive = true;
        std::function<void(bool)> onChange;
    };
    std::shared_ptr<State> m_state;
};

class BusyHold {
public:
    BusyHold() = default;
    BusyHold(BusyHold&& other) noexcept : m_state(std::move(other.m_state)) {}
    BusyHold& operator=(BusyHold&& other) noexcept;
    ~BusyHold() { release(); }
    explicit operator bool() const { return m_state != nullptr; }
    // Ends the hold early (before a navigation that should see the page free).
    void release();

private:
    friend class BusyFlag;
    explicit BusyHold(std::shared_ptr<BusyFlag::State> state) : m_state(std::move(state)) {}
    std::shared_ptr<BusyFlag::State> m_state;
};

class ScreenTask {
public:
    class promise_type;

private:
    template <class T>
    static constexpr bool kIsQObjectPointer =
        std::is_pointer_v<std::remove_cvref_t<T>> && std::is_base_of_v<QObject, std::remove_pointer_t<std::remove_cvref_t<T>>>;
    template <class T>
    static constexpr bool kIsQObject = std::is_base_of_v<QObject, std::remove_cvref_t<T>>;

public:
    class promise_type {
    public:
        // A member coroutine gets its object first; a free one takes its
        // owner as the first parameter.
        template <class First, class... Rest>
        explicit promise_type(First& first, Rest&... rest)
        {
            if constexpr (kIsQObject<First>)
                bind(&first);
            else if constexpr (kIsQObjectPointer<First>)
                bind(first);
            else
                static_assert(kIsQObject<First> || kIsQObjectPointer<First>,
                              "a ScreenTask is a member function of a QObject, or takes its owner QObject* first");
            (scan(rest), ...);
        }

        ScreenTask get_return_object() noexcept { return {}; }
        std::suspend_never initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept;

        // Whether the coroutine may go on after an await.
        bool mayContinue() const { return m_owner && (!m_ticket || m_ticket->isCurrent()); }

        template <class A>
        auto await_transform(A&& awaitable)
        {
            using Inner = decltype(awaiterOf(std::forward<A>(awaitable)));
            return Guarded<Inner>{awaiterOf(std::forward<A>(awaitable)), this};
        }

    private:
        void bind(QObject* owner);
        void scan(LoadTicket& ticket) { m_ticket = &ticket; }
        template <class T>
        void scan(T&)
        {
        }

        // The awaiter behind what is awaited: a Task's, an object's own
        // operator co_await, QCoro's awaiter for Qt types, or the awaiter itself.
        template <class A>
        static decltype(auto) awaiterOf(A&& a)
        {
            using Plain = std::remove_cvref_t<A>;
            if constexpr (requires { std::forward<A>(a).operator co_await(); })
                return std::forward<A>(a).operator co_await();
            else if constexpr (requires { operator co_await(std::forward<A>(a)); })
                return operator co_await(std::forward<A>(a));
            else if constexpr (requires { typename QCoro::detail::awaiter_type_t<Plain>; })
                return QCoro::detail::awaiter_type_t<Plain>{a};
            else if constexpr (std::is_lvalue_reference_v<A>)
                return static_cast<A>(a);
            else
                return Plain(std::forward<A>(a));
        }

        // Resumed by what the coroutine awaits, in the coroutine's place: it
        // lets the coroutine go on, or destroys it at the await (its locals
        // are destroyed as on a return) when its object or load is gone.
        struct Gate {
            struct promise_type {
                Gate get_return_object() noexcept { return {std::coroutine_handle<promise_type>::from_promise(*this)}; }
                std::suspend_always initial_suspend() const noexcept { return {}; }
                std::suspend_never final_suspend() const noexcept { return {}; }
                void return_void() noexcept {}
                void unhandled_exception() noexcept { std::terminate(); }
            };
            std::coroutine_handle<promise_type> handle;
        };
        static Gate gate(std::coroutine_handle<> coroutine, const promise_type* guard)
        {
            if (guard->mayContinue())
                coroutine.resume();
            else
                coroutine.destroy();
            co_return;
        }

        template <class Inner>
        struct Guarded {
            Inner inner;
            promise_type* promise;

            bool await_ready() { return inner.await_ready(); }
            template <class Promise>
            auto await_suspend(std::coroutine_handle<Promise> coroutine)
            {
                const auto resume = gate(coroutine, promise).handle;
                using R = decltype(inner.await_suspend(resume));
                if constexpr (std::is_void_v<R>) {
                    inner.await_suspend(resume);
                } else {
                    static_assert(std::is_same_v<R, bool>, "awaiters that hand over to another coroutine are not supported");
                    if (!inner.await_suspend(resume)) {
                        resume.destroy();  // not suspended after all: the gate is not needed
                        return false;
                    }
                    return true;
                }
            }
            decltype(auto) await_resume()
            {
                // Past the gate the object was alive; an await that was ready at
                // once is checked here.
                if (!promise->mayContinue())
                    throw TaskCancelled();
                return inner.await_resume();
            }
        };

        QPointer<QObject> m_owner;
        QString m_component;
        const LoadTicket* m_ticket = nullptr;
    };
};

}  // namespace vpos
