#pragma once
// The router: every screen is reached through it by path. It runs the
// redirect guard before every navigation, builds the screen of the matched
// route and keeps the stack of pages (push, pop, go). A router is immutable
// in what the guard sees; appRouterProvider builds a new one on every change
// of the sign-in or of the server configuration, and the old pages go with
// the old router.
#include "core/routing/route_guard.h"
#include "core/routing/route_match.h"
#include "core/routing/routes.h"
#include "core/state/provider.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QStackedLayout;

namespace vpos {

class AppRouter;

// The widget that shows the router's top page; the root window holds it.
class RouterView : public QWidget {
    Q_OBJECT
public:
    explicit RouterView(AppRouter* router, QWidget* parent = nullptr);
    AppRouter* router() const { return m_router; }

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    friend class AppRouter;
    QPointer<AppRouter> m_router;
};

class AppRouter : public QObject {
    Q_OBJECT
public:
    // Makes a route's screen as a child of `parent` (the router's view): a
    // page made in place is styled once, where one moved into the view
    // afterwards would be styled again, subtree and all.
    using ScreenFactory = std::function<QWidget*(const RouteMatch&, QWidget* parent)>;

    explicit AppRouter(GuardInput guard, QString initialLocation = routes::serverSetup());
    ~AppRouter() override;

    // The router that shows `widget` (walks up to its RouterView).
    static AppRouter* of(const QWidget* widget);

    // The view; made on first use and owned by whoever takes it (the root window).
    RouterView* view();
    // Builds the first page. The root window calls it once the view is in place.
    void start();

    void go(const QString& location);             // replaces the stack
    void push(const QString& location);           // on top of the current page
    // A page made by the caller, on top of the current page without a route
    // of its own (the location stays); pop() returns from it.
    void pushPage(QWidget* page);
    void pushNamed(const QString& name, const QHash<QString, QString>& params);
    void replaceNamed(const QString& name, const QHash<QString, QString>& params);
    void pop();
    bool canPop() const { return m_pages.size() > 1; }
    // Shows the top page, which the router leaves to the window's own show
    // while the window has not been shown yet. In such a window this lays the
    // page out at once, so that the show finds that work done.
    void layOutTop();

    // After retire() every navigation is ignored (the router was replaced).
    void retire() { m_retired = true; }
    bool isRetired() const { return m_retired; }

    QString location() const;
    QWidget* currentPage() const;
    int depth() const { return int(m_pages.size()); }
    const GuardInput& guardInput() const { return m_guard; }

    // Screens by route name (installed by the UI's route table; tests may set their own).
    static void setScreenFactories(QHash<QString, ScreenFactory> factories);

Q_SIGNALS:
    void locationChanged(const QString& location);

private:
    friend class RouterView;
    struct Page {
        QString key;
        QString location;
        QString routeName;
        QPointer<QWidget> widget;
    };
    // The location after the guard (at most a few redirects).
    QString resolve(const QString& location) const;
    Page makePage(const QString& location);
    void showTop(bool animateIn);
    void dropPage(Page page, bool animateOut);
    void layoutPages();

    GuardInput m_guard;
    QString m_initial;
    QPointer<RouterView> m_view;
    std::vector<Page> m_pages;
    bool m_started = false;
    bool m_retired = false;
};

// A new router for every new sign-in state and every change of the server flag.
extern const state::Provider<std::shared_ptr<AppRouter>> appRouterProvider;

// The error page of a location that no route matches.
QWidget* makeNavigationErrorPage(const QString& error);
// Shown in place of a screen that failed to build.
QWidget* makeBuildErrorView(const std::exception& error);
// The view in force for a screen that failed to build: makeBuildErrorView
// until a screen installs its own with setBuildErrorView (for the rest of
// the run).
QWidget* buildErrorView(const std::exception& error);
void setBuildErrorView(std::function<QWidget*(const std::exception&)> make);

}  // namespace vpos
