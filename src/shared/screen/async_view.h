#pragma once
// Loading, failure or content of one asynchronous value, in one place. The
// screen builds its content once and hands it over; the view switches faces
// and calls the screen's render function with the data, which sets the
// content's properties. A reload that keeps its data keeps the content on
// screen (no flicker, no lost scroll position).
//
//     m_view = new AsyncView(buildStaffCard(), this);
//     m_view->setErrorActions([this] { retry(); }, QStringLiteral("Mitarbeiter laden"),
//                             QStringLiteral("Server wechseln"), [this] { changeServer(); });
//     m_view->watch(staffProvider(branchId), [this](const std::vector<StaffMember>& staff) { m_grid->setStaff(staff); });
//
// The faces for loading and failure are made on first use and kept; a screen
// may give factories of its own (setLoadingFace, setErrorFace), called at
// most once, when the face is first shown.
#include "core/state/async_value.h"
#include "core/state/provider.h"

#include <QWidget>

#include <exception>
#include <functional>

class QStackedLayout;

namespace vpos {

class AppErrorWidget;

class AsyncView : public QWidget {
    Q_OBJECT
public:
    enum class Face { Loading, Error, Content };

    explicit AsyncView(QWidget* content, QWidget* parent = nullptr);
    QWidget* content() const { return m_content; }
    Face face() const { return m_face; }

    // The default failure face (the error view) and what its buttons do.
    void setErrorActions(std::function<void()> onRetry, QString contextLabel, QString actionLabel,
                         std::function<void()> onAction);
    // Faces of the screen's own instead of the defaults; `render` shows a
    // failure on the error face.
    void setLoadingFace(std::function<QWidget*()> make);
    void setErrorFace(std::function<QWidget*()> make, std::function<void(const std::exception_ptr&)> render);

    // Shows the value: its failure once a load has failed and no new one
    // runs; its data (rendered by `render`) while there is some, also during
    // a reload; else the loading face.
    template <class T, class Render>
    void show(const state::AsyncValue<T>& value, Render&& render)
    {
        if (value.hasError() && !value.isLoading()) {
            showError(value.error());
        } else if (const T* data = value.valueOrNull()) {
            render(*data);
            showContent();
        } else {
            showLoading();
        }
    }

    // Shows `provider` for as long as the view lives.
    template <class P, class Render>
    state::Subscription watch(const P& provider, Render render)
    {
        return state::container().watch(provider, this, [this, render](const typename P::Value& value) { show(value, render); });
    }

    void showLoading();
    void showError(const std::exception_ptr& error);
    void showContent();

Q_SIGNALS:
    void faceChanged(vpos::AsyncView::Face face);

private:
    void setFace(Face face, QWidget* widget);

    QStackedLayout* m_stack;
    QWidget* m_content;
    QWidget* m_loading = nullptr;
    QWidget* m_error = nullptr;
    std::function<QWidget*()> m_makeLoading;
    std::function<QWidget*()> m_makeError;
    std::function<void(const std::exception_ptr&)> m_renderError;
    std::function<void()> m_onRetry;
    std::function<void()> m_onAction;
    QString m_contextLabel;
    QString m_actionLabel;
    Face m_face = Face::Content;
};

// A page's first frame is complete once none of its shown async views waits
// for a first value and the page has not marked itself as waiting for data
// outside them (a header's name, say). The root window shows the first page
// of a start once it is complete, so that no half-drawn page is flashed.
void markAwaitingData(QWidget* page, bool waiting);
bool awaitsData(const QWidget* page);
// The property markAwaitingData() sets on the page (a change of it reaches
// the page as a QDynamicPropertyChangeEvent).
inline constexpr char kAwaitingDataProperty[] = "vposAwaitingData";

}  // namespace vpos
