#pragma once
// A run's way back to the screen that started it (see core/utils/app_runs.h).
//
// The link holds the screen weakly. A call reaches the screen only while it
// exists, and takes it as its first argument: the function captures nothing
// (checked when it compiles), so no work that outlives a screen can hold the
// screen's raw `this`.
//
//     QCoro::Task<> createClosing(std::shared_ptr<ClosingService> service, Request request,
//                                 ScreenLink<ClosingScreen> screen)
//     {
//         const auto closing = co_await service->create(request);    // runs on when the screen goes
//         screen.notify({QStringLiteral("Tagesabschluss erstellt"), NoticeKind::success});
//         screen.with([](ClosingScreen& s, const Closing& c) { s.showCreated(c); }, closing);
//     }
//
// notify() shows the message on the screen's window while the screen is
// shown, and hands it to the window-level notice once it has gone.
//
// A screen's controller without widgets (it lives and goes with its screen)
// may be the end of a link too: it shows a notice with its own
// `void notice(const Notice&)`.
#include "core/utils/app_runs.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <type_traits>
#include <utility>

namespace vpos {

// Shows `notice` over `context`'s window: a toast, or a dialog that must be
// acknowledged when the notice has a title.
void showNotice(QWidget* context, const Notice& notice);

template <class Screen>
class ScreenLink {
    static_assert(std::is_base_of_v<QObject, Screen>, "a ScreenLink leads to a screen or its controller");

public:
    ScreenLink() = default;
    ScreenLink(Screen* screen, std::shared_ptr<AppRuns> runs) : m_screen(screen), m_runs(std::move(runs)) {}

    bool isAlive() const { return !m_screen.isNull(); }

    // Calls `f(screen, args...)` while the screen exists; false once it has gone.
    template <class F, class... Args>
    bool with(F f, Args&&... args) const
    {
        static_assert(std::is_convertible_v<F, void (*)(Screen&, std::decay_t<Args>...)> ||
                          std::is_convertible_v<F, void (*)(Screen&, const std::decay_t<Args>&...)>,
                      "a ScreenLink call captures nothing: the screen comes as its first argument");
        if (!m_screen)
            return false;
        f(*m_screen, std::forward<Args>(args)...);
        return true;
    }

    // Tells the cashier: on the screen's window while it is shown, else at
    // window level.
    void notify(const Notice& notice) const
    {
        if (m_screen) {
            if constexpr (std::is_base_of_v<QWidget, Screen>)
                showNotice(m_screen, notice);
            else
                m_screen->notice(notice);
        } else if (m_runs)
            m_runs->post(notice);
    }

private:
    QPointer<Screen> m_screen;
    std::shared_ptr<AppRuns> m_runs;
};

}  // namespace vpos
