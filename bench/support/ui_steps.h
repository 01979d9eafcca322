#pragma once
// Timing one step of a screen as the event loop runs it (the step, the
// layouts it asks for, the repaint), and the figures every side-by-side
// benchmark reports: the till's and the reference's medians, the till's
// worst step and their ratio.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <vector>

namespace vpos::bench {

// A step is charged with all it sets off: the posted layouts, the zero-time
// timers item views defer their layout to, and the repaint of what is dirty
// then. Whatever an earlier step (of the till or the reference, which run
// in turn) left behind is run before the clock starts, so neither pays for
// the other.
inline qint64 timeStep(QWidget* viewport, const std::function<void()>& step)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QElapsedTimer t;
    t.start();
    step();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    viewport->repaint();
    QCoreApplication::processEvents();
    return t.nsecsElapsed();
}

inline double medianMs(std::vector<qint64> ns)
{
    std::sort(ns.begin(), ns.end());
    return ns.empty() ? 0 : double(ns[ns.size() / 2]) / 1e6;
}

inline void reportSideBySide(benchmark::State& state, const std::vector<qint64>& till, const std::vector<qint64>& reference)
{
    const double tillMs = medianMs(till), referenceMs = medianMs(reference);
    state.counters["till_ms"] = tillMs;
    state.counters["reference_ms"] = referenceMs;
    state.counters["worst_ms"] = till.empty() ? 0 : double(*std::max_element(till.begin(), till.end())) / 1e6;
    state.counters["ratio"] = referenceMs > 0 ? tillMs / referenceMs : 0;
}

}  // namespace vpos::bench
