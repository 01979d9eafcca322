/*
 * Turns locations into pages and keeps them as a stack of which the top one is shown. go, push and
 * replaceNamed first pass the location through resolve, then makePage builds the widget from the
 * installed factories or puts an error page in its place. showTop brings the new top forward
 * before dropPage removes what it replaces, so the view is not left empty in between.
 * locationChanged comes last, when the stack is settled. Pages and replaced routers are deleted
 * through the event loop, since the code that navigates often runs inside them, and a retired
 * router ignores further navigation.
 */
#include "shared/routing/app_router.h"

#include "core/auth/auth_provider.h"
#include "core/providers/server_config_provider.h"
#include "core/error/exceptions.h"
#include "core/platform/heap.h"
#include "core/platform/platform.h"
#include "core/utils/log.h"
#include "shared/theme/theme.h"
#include "shared/theme/material_icons.h"
#include "shared/theme/shown_text.h"
#include "shared/widgets/material_button.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vpos {

namespace {
constexpr LogCategory lcRouter("Router");

// The screens behind the routes, installed at start (and by tests).
struct ScreenFactories {
    QHash<QString, AppRouter::ScreenFactory> byName;
};
// Returns a reference, so setScreenFactories can replace the table in place. makePage looks it up
// for each page it builds: a new table affects later pages, not those already on the stack.
QHash<QString, AppRouter::ScreenFactory>& factories() { return platform::caches().get<ScreenFactories>().byName; }

// The view that stands in for a screen that failed to build, once a screen replaced the default.
struct BuildErrorViews {
    std::function<QWidget*(const std::exception&)> make;
};

// The same answer decides both directions: go and push slide such a page in, and pop slides it out
// again.
bool slidesIn(const QString& routeName)
{
    return routeName == QLatin1String(routes::names::order) || routeName == QLatin1String(routes::names::directSale);
}

// Deleter for the provider's shared_ptr. The router lives on until the event loop runs, so it is
// retired first; otherwise a late call from one of its pages could still navigate.
struct LaterDelete {
    void operator()(AppRouter* r) const
    {
        if (r) {
            r->retire();
            r->deleteLater();
        }
    }
};
}  // namespace

const state::Provider<std::shared_ptr<AppRouter>> appRouterProvider(
    [](state::Ref& ref) {
        const auto& auth = ref.watch(authStateProvider);
        const bool configured = ref.watch(serverConfiguredProvider);
        GuardInput input;
        // While the sign-in is loading or has no value, input.auth stays as GuardInput constructs
        // it.
        if (auth.hasValue() && !auth.isLoading())
            input.auth = auth.value();
        input.serverConfigured = configured;
        // Deleted through the event loop: the change that replaces a router
        // usually starts inside one of its own pages.
        return std::shared_ptr<AppRouter>(new AppRouter(input), LaterDelete());
    },
    "appRouterProvider");

// Replaces the whole table; earlier entries are not merged in.
void AppRouter::setScreenFactories(QHash<QString, ScreenFactory> f) { factories() = std::move(f); }

// --- RouterView ---

RouterView::RouterView(AppRouter* router, QWidget* parent) : QWidget(parent), m_router(router)
{
    setObjectName(QStringLiteral("routerView"));
}

void RouterView::resizeEvent(QResizeEvent*)
{
    // The view belongs to the window and can outlive its router; the QPointer is null by then.
    if (m_router)
        m_router->layoutPages();
}

// --- AppRouter ---

AppRouter::AppRouter(GuardInput guard, QString initialLocation) : m_guard(std::move(guard)), m_initial(std::move(initialLocation)) {}

// Pages are scheduled for deletion even when the view stays with its window. The view itself is
// deleted here only if nobody took it as a child; otherwise its parent owns it.
AppRouter::~AppRouter()
{
    for (auto& page : m_pages)
        if (page.widget)
            page.widget->deleteLater();
    if (m_view && !m_view->parentWidget())
        m_view->deleteLater();
}

AppRouter* AppRouter::of(const QWidget* widget)
{
    // Starts with the widget itself and follows parents across window borders, so a dialog whose
    // parent sits inside the view finds the router too. The result is null without a RouterView
    // above, or when that view's router is gone.
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (const auto* view = qobject_cast<const RouterView*>(w))
            return view->router();
    return nullptr;
}

RouterView* AppRouter::view()
{
    // Made without a parent. m_view is a QPointer, so if the window has deleted the view, the next
    // call makes a new one.
    if (!m_view)
        m_view = new RouterView(this);
    return m_view;
}

void AppRouter::start()
{
    if (m_started || m_retired)
        return;
    // Set before go(), so a start() called while the first page is being built does nothing.
    m_started = true;
    go(m_initial);
}

QString AppRouter::resolve(const QString& location) const
{
    QString current = location;
    // The limit ends a circle of redirects: after five hops the location reached by then is taken
    // as it is.
    for (int hop = 0; hop < 5; ++hop) {
        const qsizetype q = current.indexOf(QLatin1Char('?'));
        // The guard sees the path without its query: for "/x?id=7", q is 2 and it gets "/x".
        // Without a redirect the full location, query included, is returned; a redirect replaces
        // all of it.
        const auto next = redirectFor(m_guard, q < 0 ? current : current.left(q));
        if (!next)
            return current;
        current = *next;
    }
    return current;
}

// Builds the page but does not put it on the stack. An unmatched location, a route without a
// factory and a factory throwing a std::exception each yield a visible error widget, so navigation
// goes on.
AppRouter::Page AppRouter::makePage(const QString& location)
{
    Page page;
    page.location = location;
    const auto match = matchRoute(location);
    if (!match) {
        const QString error = QStringLiteral("no routes for location: ") + location;
        lcRouter(QStringLiteral("Navigation error: ") + error);
        // go() forms the same key for an unmatched location; the two must agree, or going there
        // again would rebuild the error page.
        page.key = QStringLiteral("error:") + location;
        page.widget = makeNavigationErrorPage(error);
        return page;
    }
    page.key = pageKey(*match);
    page.routeName = match->name;
    const auto& f = factories();
    auto it = f.find(match->name);
    try {
        page.widget = it != f.end() ? it.value()(*match, view()) : makeNavigationErrorPage(QStringLiteral("no screen for ") + match->name);
    } catch (const std::exception& e) {
        // A screen that fails to build shows the error in its place.
        page.widget = buildErrorView(e);
    }
    return page;
}

void AppRouter::go(const QString& location)
{
    if (m_retired)
        return;
    const QString target = resolve(location);
    const auto match = matchRoute(target);
    const QString key = match ? pageKey(*match) : QStringLiteral("error:") + target;
    // Going to the page that is shown keeps it (and its state).
    if (m_pages.size() == 1 && m_pages.front().key == key && m_pages.front().widget) {
        // The key can be equal while the location differs, so the new location is stored and
        // announced although the widget stays.
        m_pages.front().location = target;
        Q_EMIT locationChanged(target);
        return;
    }
    // The old pages are held aside until the new one is built and shown. The clear() gives the
    // moved-from vector a defined, empty state.
    auto old = std::move(m_pages);
    m_pages.clear();
    m_pages.push_back(makePage(target));
    showTop(slidesIn(m_pages.back().routeName));
    for (auto& page : old)
        dropPage(std::move(page), false);
    Q_EMIT locationChanged(target);
}

void AppRouter::push(const QString& location)
{
    if (m_retired)
        return;
    const QString target = resolve(location);
    m_pages.push_back(makePage(target));
    // The stack position makes the key distinct: pushing a route with key K onto one page gives
    // "K#2", even if the page below is K itself.
    m_pages.back().key += QStringLiteral("#") + QString::number(m_pages.size());
    showTop(slidesIn(m_pages.back().routeName));
    Q_EMIT locationChanged(target);
}

void AppRouter::pushPage(QWidget* page)
{
    if (m_retired || !page) {
        // The caller has handed the page over, so it is deleted here when it cannot be shown.
        delete page;
        return;
    }
    Page entry;
    // Read before the entry is added, so it is the location of the page below. The entry's
    // routeName stays empty, and pop() therefore removes it without a slide.
    entry.location = location();
    entry.key = QStringLiteral("page#") + QString::number(m_pages.size() + 1);
    entry.widget = page;
    m_pages.push_back(std::move(entry));
    showTop(false);
    Q_EMIT locationChanged(location());
}

void AppRouter::pushNamed(const QString& name, const QHash<QString, QString>& params)
{
    push(pathForRoute(name, params));
}

void AppRouter::replaceNamed(const QString& name, const QHash<QString, QString>& params)
{
    if (m_retired)
        return;
    const QString target = resolve(pathForRoute(name, params));
    // There is no top page to replace yet, and back() on an empty vector is undefined, so this
    // becomes a plain go().
    if (m_pages.empty()) {
        go(target);
        return;
    }
    Page old = std::move(m_pages.back());
    m_pages.back() = makePage(target);
    showTop(false);
    dropPage(std::move(old), false);
    Q_EMIT locationChanged(target);
}

void AppRouter::pop()
{
    // The last page stays: pop() never empties the stack.
    if (m_retired || m_pages.size() <= 1)
        return;
    Page top = std::move(m_pages.back());
    m_pages.pop_back();
    // The page below is made visible first, so that it is already there while the old top slides
    // away over it.
    showTop(false);
    const bool slide = slidesIn(top.routeName);
    dropPage(std::move(top), slide);
    Q_EMIT locationChanged(location());
}

QString AppRouter::location() const { return m_pages.empty() ? QString() : m_pages.back().location; }

QWidget* AppRouter::currentPage() const { return m_pages.empty() ? nullptr : m_pages.back().widget.data(); }

void AppRouter::layoutPages()
{
    if (!m_view)
        return;
    // Covered pages are resized as well, so they already fit when a pop() uncovers them.
    for (auto& page : m_pages)
        if (page.widget)
            page.widget->setGeometry(0, 0, m_view->width(), m_view->height());
}

void AppRouter::showTop(bool animateIn)
{
    RouterView* v = view();
    for (size_t i = 0; i < m_pages.size(); ++i) {
        QWidget* w = m_pages[i].widget;
        if (!w)
            continue;
        // Pages made by a factory in the view already have this parent. Error pages and those
        // given to pushPage arrive without one and are moved in here.
        if (w->parentWidget() != v)
            w->setParent(v);
        w->setGeometry(0, 0, v->width(), v->height());
        // With three pages, only i = 2 is the top. The isHidden() test below matters for a page
        // that was covered before: it was hidden explicitly, would not come up with the window,
        // and so still gets setVisible(true).
        const bool top = i + 1 == m_pages.size();
        // In a window not shown yet (the till starting), the top page comes up
        // with the window. Shown now, it would be laid out at once, and the
        // answers it has just asked for would wait behind that work.
        if (top && !w->isHidden() && !v->window()->isVisible())
            continue;
        // Covered pages keep their state but are not shown.
        w->setVisible(top);
    }
    // Null when the stack is empty, a factory returned null or the widget was deleted elsewhere.
    QWidget* top = currentPage();
    if (!top)
        return;
    top->raise();
    top->setFocus();
    if (animateIn && v->isVisible() && v->width() > 0) {
        // Enters from the left: in a view 800 wide, x runs from -800 to 0 in 300 ms. The animation
        // is a child of the page, so it goes if the page is deleted midway.
        auto* slide = new QPropertyAnimation(top, "pos", top);
        slide->setStartValue(QPoint(-v->width(), 0));
        slide->setEndValue(QPoint(0, 0));
        slide->setDuration(300);
        slide->setEasingCurve(QEasingCurve::InOutCubic);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void AppRouter::layOutTop()
{
    if (QWidget* top = currentPage())
        top->setVisible(true);
}

// The page must already be off m_pages, as showTop and layoutPages act on whatever is still listed
// there.
void AppRouter::dropPage(Page page, bool animateOut)
{
    QWidget* w = page.widget;
    if (!w)
        return;
    // A screen that goes leaves much freed heap behind (its widgets, its share
    // of the catalogue, decoded pictures): it goes back once the till is idle.
    connect(w, &QObject::destroyed, this, [this] { platform::releaseFreedHeapWhenQuiet(this); });
    if (animateOut && m_view && m_view->isVisible()) {
        w->show();
        // showTop has just raised the page that stays, so the leaving one must be raised again to
        // be seen sliding.
        w->raise();
        auto* slide = new QPropertyAnimation(w, "pos", w);
        slide->setStartValue(QPoint(0, 0));
        slide->setEndValue(QPoint(-m_view->width(), 0));
        slide->setDuration(300);
        slide->setEasingCurve(QEasingCurve::InOutCubic);
        // The widget has to last until the slide ends, so its deletion hangs on finished instead
        // of being posted now.
        connect(slide, &QAbstractAnimation::finished, w, &QObject::deleteLater);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
        return;
    }
    // Pages are dropped through the event loop: the navigation usually
    // starts inside the page that goes away.
    w->hide();
    w->deleteLater();
}

QWidget* makeBuildErrorView(const std::exception& error)
{
    logLine(QStringLiteral("❌ Widget Build Error: ") + errorText(error));
    auto* box = new QScrollArea;
    box->setObjectName(QStringLiteral("buildErrorView"));
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("buildErrorContent"));  // dark red in both themes: app_style.qss
    // A plain QWidget paints a style sheet background only with this attribute.
    content->setAttribute(Qt::WA_StyledBackground);
    auto* v = new QVBoxLayout(content);
    v->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    v->setContentsMargins(24, 24, 24, 24);
    auto* icon = new QLabel(icons::glyph("error"));
    icon->setFont(icons::font(48));
    v->addWidget(icon);
    auto add = [v](const QString& text, int px, bool bold, const char* name) {
        auto* l = new QLabel;
        l->setObjectName(QString::fromLatin1(name));
        l->setWordWrap(true);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // The font is completed before the text is set, because drawableText works on the text for
        // this very font.
        QFont f = l->font();
        f.setPixelSize(px);
        f.setBold(bold);
        l->setFont(f);
        l->setText(drawableText(text, f));  // the icon above stands for a sign no font has
        v->addWidget(l);
    };
    add(QStringLiteral("❌ Widget Build Error"), 24, true, "buildErrorTitle");
    add(errorText(error), 14, false, "buildErrorText");
    add(QStringLiteral("Stack Trace:"), 16, true, "buildErrorStackTitle");
    // This is the name of the exception's dynamic type, which typeid finds through the reference;
    // its spelling depends on the compiler.
    add(QString::fromUtf8(typeid(error).name()), 12, false, "buildErrorStack");
    // The scroll area takes ownership of the content.
    box->setWidget(content);
    return box;
}

QWidget* buildErrorView(const std::exception& error)
{
    // A copy: the view may install another one while it is made.
    const auto make = platform::caches().get<BuildErrorViews>().make;
    // An empty function means that none is installed, so setBuildErrorView with an empty one
    // brings back the default view.
    return make ? make(error) : makeBuildErrorView(error);
}

void setBuildErrorView(std::function<QWidget*(const std::exception&)> make)
{
    platform::caches().get<BuildErrorViews>().make = std::move(make);
}

// Returned without a parent; showTop moves it into the view.
QWidget* makeNavigationErrorPage(const QString& error)
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("navigationErrorPage"));
    page->setAutoFillBackground(true);
    auto* v = new QVBoxLayout(page);
    v->setAlignment(Qt::AlignCenter);
    auto* icon = new QLabel(icons::glyph("error_outline"));
    icon->setObjectName(QStringLiteral("navigationErrorIcon"));
    icon->setFont(icons::font(64));
    icon->setAlignment(Qt::AlignCenter);
    v->addWidget(icon, 0, Qt::AlignHCenter);
    v->addSpacing(16);
    auto* text = new QLabel(QStringLiteral("Navigation Error: ") + error);
    text->setObjectName(QStringLiteral("navigationErrorText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    v->addWidget(text);
    v->addSpacing(16);
    auto* back = new MaterialButton(QStringLiteral("Zurück zum Start"));
    back->setObjectName(QStringLiteral("backToStartButton"));
    back->setColorRole(ColorRole::Primary);
    // The router is looked up at the click, since the page is not inside a RouterView while it is
    // being built. go() may drop this very page, which is why dropPage leaves the deletion to the
    // event loop.
    QObject::connect(back, &QAbstractButton::clicked, page, [page] {
        if (auto* router = AppRouter::of(page))
            router->go(routes::serverSetup());
    });
    v->addWidget(back, 0, Qt::AlignHCenter);
    return page;
}

}  // namespace vpos
