/*
 * Keeps content, loading and failure widgets in one stacked layout and shows one at a time.
 * showLoading() and showError() build their widget on first use and reuse it afterwards; like
 * showContent(), they end in setFace(), which switches the stack and announces the change. The
 * free functions at the end let a page tell whether it still waits for data.
 */
#include "shared/screen/async_view.h"

#include "shared/widgets/error_widget.h"
#include "shared/widgets/loading_indicator.h"

#include <QStackedLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace vpos {

// The first widget added to a stacked layout becomes current, so a new view already shows its
// content, matching the initial Face::Content.
AsyncView::AsyncView(QWidget* content, QWidget* parent) : QWidget(parent), m_content(content)
{
    setObjectName(QStringLiteral("asyncView"));
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_content);
}

void AsyncView::setErrorActions(std::function<void()> onRetry, QString contextLabel, QString actionLabel,
                                std::function<void()> onAction)
{
    m_onRetry = std::move(onRetry);
    m_contextLabel = std::move(contextLabel);
    m_actionLabel = std::move(actionLabel);
    m_onAction = std::move(onAction);
}

// Must come before the first showLoading(): once m_loading exists, the factory is not consulted
// again.
void AsyncView::setLoadingFace(std::function<QWidget*()> make) { m_makeLoading = std::move(make); }

void AsyncView::setErrorFace(std::function<QWidget*()> make, std::function<void(const std::exception_ptr&)> render)
{
    m_makeError = std::move(make);
    m_renderError = std::move(render);
}

void AsyncView::showLoading()
{
    if (!m_loading) {
        if (m_makeLoading) {
            m_loading = m_makeLoading();
        } else {
            m_loading = new QWidget;
            m_loading->setObjectName(QStringLiteral("asyncLoading"));
            auto* v = new QVBoxLayout(m_loading);
            v->addWidget(new LoadingIndicator(m_loading), 0, Qt::AlignCenter);
        }
        m_stack->addWidget(m_loading);
    }
    setFace(Face::Loading, m_loading);
}

void AsyncView::showError(const std::exception_ptr& error)
{
    if (!m_error) {
        if (m_makeError) {
            m_error = m_makeError();
        } else {
            // Reads m_onRetry when invoked, so a callback set after this face was built still
            // takes effect; the two labels are handed over only at construction.
            auto retry = [this] {
                if (m_onRetry)
                    m_onRetry();
            };
            auto action = [this] {
                if (m_onAction)
                    m_onAction();
            };
            auto* view = new AppErrorWidget(error, retry, m_contextLabel, m_actionLabel, action);
            m_renderError = [view](const std::exception_ptr& e) { view->setError(e); };
            m_error = view;
        }
        m_stack->addWidget(m_error);
    }
    // A custom face gets even its first failure here, because its factory takes no error.
    if (m_renderError)
        m_renderError(error);
    setFace(Face::Error, m_error);
}

void AsyncView::showContent() { setFace(Face::Content, m_content); }

void AsyncView::setFace(Face face, QWidget* widget)
{
    if (m_stack->currentWidget() != widget)
        m_stack->setCurrentWidget(widget);
    // Signals only a real change, after the stack has switched. showContent() on a fresh view
    // therefore emits nothing.
    if (m_face != face) {
        m_face = face;
        Q_EMIT faceChanged(face);
    }
}

void markAwaitingData(QWidget* page, bool waiting)
{
    // An unset property reads as false, so clearing a page that was never marked does not create
    // the property.
    if (page->property(kAwaitingDataProperty).toBool() != waiting)
        page->setProperty(kAwaitingDataProperty, waiting);
}

bool awaitsData(const QWidget* page)
{
    if (page->property(kAwaitingDataProperty).toBool())
        return true;
    const QList<AsyncView*> views = page->findChildren<AsyncView*>();
    // Visibility is judged relative to the page, so this works before the page itself is shown,
    // and a loading view inside a hidden section does not count.
    return std::any_of(views.begin(), views.end(), [page](const AsyncView* view) {
        return view->face() == AsyncView::Face::Loading && view->isVisibleTo(page);
    });
}

}  // namespace vpos
