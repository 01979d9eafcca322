#pragma once
// The kitchen monitor of one branch: every table whose order went to the
// kitchen and still holds lines the kitchen has not made, one card per
// table, oldest first; tabs for the kitchen and the bar with their counts; a
// chime when new work arrives; and "Erledigt", which completes a table.
//
// It keeps no data of its own: the carts come from the branch's map data
// (mapDataProvider), read again every 5 seconds while the auto refresh is
// on. A completion is the application's run (AppRuns, one per cart): it
// finishes when the monitor is left, and its result reaches the monitor
// while it is shown, the window-level notice after. A branch set to
// tickets only ("printer-only") shows a notice instead.
#include "core/models/map_data.h"
#include "core/platform/sound.h"
#include "core/state/async_value.h"
#include "features/monitor/models/monitor_rules.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace vpos {

class AppRuns;
class AsyncView;
class MonitorCardGrid;
class MonitorFilterTab;
namespace platform {
class Timer;
}

class KitchenMonitorScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRefreshSeconds = 5;
    // The ages on the cards move on without a refresh too.
    static constexpr int kAgeTickSeconds = 30;
    static constexpr const char* kSoundAsset = ":/assets/sounds/ping.wav";

    explicit KitchenMonitorScreen(const QString& branchId, QWidget* parent = nullptr);
    ~KitchenMonitorScreen() override;
    const QString& branchId() const { return m_branchId; }

    // State, for tests.
    monitor::MonitorFilter filter() const { return m_filter; }
    bool autoRefresh() const { return m_autoRefresh; }
    bool soundEnabled() const { return m_soundEnabled; }
    bool isRefreshTimerActive() const;
    const QSet<QString>& completingCartIds() const { return m_completingCartIds; }
    MonitorCardGrid* grid() const { return m_grid; }
    bool printerOnly() const { return m_printerOnly; }
    // How often the body was rendered with map data.
    int renders() const { return m_renders; }

    void setFilter(monitor::MonitorFilter filter);
    // "Erledigt" on a card.
    void handleCompleteOrder(const QString& cartId);

    // The key of a cart's completion among the application's runs.
    static QString completionKey(const QString& cartId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildHeader();
    QWidget* buildTabs();
    QWidget* buildStatusBar();
    QWidget* buildPrinterOnlyFace();
    QWidget* buildErrorFace();
    QWidget* buildEmptyFace();

    void onMapData(const state::AsyncValue<MapData>& map);
    void renderMode();
    void renderBody(const MapData& map);
    void rerender();
    void renderHeader();
    void startAutoRefresh();
    void refreshNow();
    void goBack();
    void playNotificationSound();

    // The way back from a completion run.
    void completionSucceeded(const QString& cartId);
    void completionFailed(const QString& cartId);
    void completionEnded(const QString& cartId);

    QString m_branchId;

    // State.
    monitor::MonitorFilter m_filter = monitor::MonitorFilter::all;
    bool m_autoRefresh = true;
    bool m_soundEnabled = true;
    QSet<QString> m_completingCartIds;
    // Completed carts that stay off the grid until the map data read after
    // their completion arrives (it no longer has their lines pending).
    QSet<QString> m_releaseOnNextData;
    // Completions this screen started (their results reach it directly).
    QSet<QString> m_ownCompletions;
    std::shared_ptr<AppRuns> m_runs;
    monitor::ChimeMemory m_chime;
    state::AsyncValue<MapData> m_map;
    bool m_printerOnly = false;
    int m_renders = 0;

    std::unique_ptr<platform::AudioPlayer> m_audioPlayer;
    platform::Timer* m_refreshTimer = nullptr;
    platform::Timer* m_ageTimer = nullptr;

    // Widgets.
    QToolButton* m_soundButton = nullptr;
    QToolButton* m_autoRefreshButton = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_printerOnlyFace = nullptr;
    AsyncView* m_view = nullptr;
    QLabel* m_errorText = nullptr;
    QHash<int, MonitorFilterTab*> m_tabs;
    QStackedWidget* m_bodyStack = nullptr;
    QScrollArea* m_gridScroll = nullptr;
    MonitorCardGrid* m_grid = nullptr;
    QWidget* m_emptyFace = nullptr;
    QLabel* m_emptyDetail = nullptr;
    QLabel* m_queueCount = nullptr;
    QLabel* m_kitchenCount = nullptr;
    QLabel* m_barCount = nullptr;
    QLabel* m_autoRefreshBadge = nullptr;
};

}  // namespace vpos
